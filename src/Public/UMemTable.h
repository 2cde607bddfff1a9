#pragma once
// TMemTable lives with the data-set interface it implements.
#include "UDataSet.h"
