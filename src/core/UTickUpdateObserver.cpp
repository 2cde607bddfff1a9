#include "UTickUpdateObserver.h"

TTickUpdateObserver::TTickUpdateObserver() : TQMCollection() {}

void TTickUpdateObserver::UpdateTick(const TTickRec& Tick, bool& Changed)
{
    // Our own copy: the handler may outlive the feed's buffer.
    const TTickRec copy = Tick;
    TQMCollection::UpdateTick(copy, Changed);
    Lock();
    // A handler may clear or replace the event (a dialog stopping its tick
    // updates): call a copy, not the one being reassigned.
    const TTickUpdateEvent handler = OnTickUpdate;
    if (handler)
        handler(this, &copy);
    Unlock();
}
