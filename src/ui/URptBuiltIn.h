#pragma once
// The statement layout used while no template file has been loaded.

#include "URptTemplate.h"

TRptTemplate RptBuiltInStatement(const QString& ReportName);
