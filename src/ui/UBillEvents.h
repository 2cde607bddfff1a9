#pragma once
// Events the order grids raise about the order in a row.

#include "UTypes.h"

#include <QObject>
#include <QString>

#include <functional>

using TOnBillEvent = std::function<void(QObject* Sender, const QString& BillId)>;
using TOnBillStopLimit = std::function<void(QObject* Sender, const QString& BillId, TTradePendType Atptype)>;
using TOnBillSelectedEvent = std::function<void(QObject* Sender, const QString& BillId, const QString& sType)>;
