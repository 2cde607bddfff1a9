#pragma once
#include <QHash>
#include <QString>

// How the simulated server misbehaves. A scenario name is a comma-separated
// list of knobs, e.g. "delay=200,cut=3"; "normal" sets none.
struct TSimScenario final
{
    int ReplyDelayMs = 0;          // every reply waits this long
    QHash<quint16, int> CodeDelayMs; // per trading code, overrides ReplyDelayMs
    bool DropReplies = false;      // requests are read but never answered
    int CutPieceBytes = 0;         // frames go out in pieces of this size...
    int CutGapMs = 1;              // ...this far apart
    bool Coalesce = false;         // frames are held and written together
    int CoalesceMs = 20;
    int CloseAfterMessages = 0;    // the link is closed after this many requests

    int DelayFor(quint16 code) const { return CodeDelayMs.value(code, ReplyDelayMs); }

    // False (Out unchanged) for an unknown knob or a bad number.
    static bool Parse(const QString& names, TSimScenario& out);
};
