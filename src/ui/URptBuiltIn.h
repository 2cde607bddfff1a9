#pragma once
// The statement layout used while no template file has been loaded: the
// activity statement's for its report name, the customer statement's for
// any other.

#include "URptTemplate.h"

TRptTemplate RptBuiltInStatement(const QString& ReportName);
