#pragma once
// Events the chart frames and the chart area raise towards the main window.

#include "UTypes.h"

#include <QObject>
#include <QString>

#include <functional>

// The same alias as the quote board's, so both headers can meet.
using TOnSymbolTradeEvent = std::function<void(QObject* Sender, const QString& Symbol, TTradeType TradeType)>;
// A bar the user inspected; Dt is a date-time (days since 1899-12-30).
using TOnSymbolShowKLineEvent = std::function<void(QObject* Sender, const QString& Symbol, double iOpen,
                                                   double iHigh, double iLow, double iClose, double dt)>;
// The active chart changed: its display name and bar period.
using TOnChartActiveEvent = std::function<void(const QString& Symbol, int Perion)>;
