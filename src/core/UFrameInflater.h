#pragma once
#include <QByteArray>

struct z_stream_s;

// Expands packed frame bodies (u32 little-endian plain length, then a zlib
// stream) with one inflate state reused for every message of a connection;
// setting a state up per message costs more than expanding a small quote.
class TFrameInflater final
{
public:
    TFrameInflater();
    ~TFrameInflater();
    TFrameInflater(const TFrameInflater&) = delete;
    TFrameInflater& operator=(const TFrameInflater&) = delete;

    // False (Body unchanged) when Body is shorter than the length field,
    // announces more than MaxPlain bytes, or does not inflate to exactly the
    // announced length.
    bool Expand(QByteArray& body, qsizetype maxPlain);

private:
    z_stream_s* FStream;
    bool FReady;
};
