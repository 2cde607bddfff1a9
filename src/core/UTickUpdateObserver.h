#pragma once
// A tick observer that hands each tick to a callback: the main window and
// the tick-aware dialogs follow the quotes through one of these.

#include "UQMCollection.h"
#include "UTickRec.h"

#include <functional>

class TTickUpdateObserver;
using TTickUpdateEvent = std::function<void(TTickUpdateObserver* Sender, const TTickRec* Tick)>;

class TTickUpdateObserver final : public TQMCollection {
public:
    QString ClassName() const override { return QStringLiteral("TTickUpdateObserver"); }
    TTickUpdateObserver();

    TTickUpdateEvent OnTickUpdate;

    void UpdateTick(const TTickRec& Tick, bool& Changed) override;
};
