#include "UTickUpdateObserver.h"

TTickUpdateObserver::TTickUpdateObserver() : TQMCollection() {}

void TTickUpdateObserver::UpdateTick(const TTickRec& Tick, bool& Changed)
{
    // Our own copy: the handler may outlive the feed's buffer.
    const TTickRec copy = Tick;
    TQMCollection::UpdateTick(copy, Changed);
    Lock();
    if (OnTickUpdate)
        OnTickUpdate(this, &copy);
    Unlock();
}
