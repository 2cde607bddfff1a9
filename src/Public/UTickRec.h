#pragma once
// The quote server's tick record: 45 bytes, packed, little-endian.

#include "UTextCodec.h"

#include <QString>
#include <QtEndian>

#include <cstdint>
#include <cstring>

#pragma pack(push, 1)
struct TTickRec {
    char Symbol[8];    // NUL-padded; all 8 count when there is no NUL
    double Bid;
    double Ask;
    double High;       // the day's high
    double Low;        // the day's low
    uint32_t Time;     // seconds since 1970-01-01
    int8_t Direction;  // 1 up, -1 down, 0 unchanged
};
#pragma pack(pop)

static_assert(sizeof(TTickRec) == 45, "the tick record is 45 bytes on the wire");

constexpr qsizetype TickRecSize = 45;

namespace tickdetail {

inline double LoadDouble(const char* p)
{
    uint64_t bits;
    std::memcpy(&bits, p, 8);
    bits = qFromLittleEndian(bits);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

inline void StoreDouble(char* p, double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    bits = qToLittleEndian(bits);
    std::memcpy(p, &bits, 8);
}

} // namespace tickdetail

// Decodes one record from Len bytes at Data; false when fewer than 45.
inline bool DecodeTickRec(const char* Data, qsizetype Len, TTickRec& Tick)
{
    if (!Data || Len < TickRecSize)
        return false;
    std::memcpy(Tick.Symbol, Data, 8);
    Tick.Bid = tickdetail::LoadDouble(Data + 8);
    Tick.Ask = tickdetail::LoadDouble(Data + 16);
    Tick.High = tickdetail::LoadDouble(Data + 24);
    Tick.Low = tickdetail::LoadDouble(Data + 32);
    uint32_t t;
    std::memcpy(&t, Data + 40, 4);
    Tick.Time = qFromLittleEndian(t);
    Tick.Direction = int8_t(Data[44]);
    return true;
}

// Writes the 45 bytes of Tick to Out.
inline void EncodeTickRec(const TTickRec& Tick, char* Out)
{
    std::memcpy(Out, Tick.Symbol, 8);
    tickdetail::StoreDouble(Out + 8, Tick.Bid);
    tickdetail::StoreDouble(Out + 16, Tick.Ask);
    tickdetail::StoreDouble(Out + 24, Tick.High);
    tickdetail::StoreDouble(Out + 32, Tick.Low);
    const uint32_t t = qToLittleEndian(Tick.Time);
    std::memcpy(Out + 40, &t, 4);
    Out[44] = char(Tick.Direction);
}

// The characters before the first NUL (all 8 when there is none).
inline QString TickSymbol(const TTickRec& Tick)
{
    qsizetype n = 0;
    bool ascii = true;
    for (; n < 8 && Tick.Symbol[n] != '\0'; ++n)
        ascii = ascii && static_cast<unsigned char>(Tick.Symbol[n]) < 0x80;
    return ascii ? QString::fromLatin1(Tick.Symbol, n) : DecodeAnsi(Tick.Symbol, n);
}

// Sets the symbol, NUL-padded and cut to 8 characters.
inline void SetTickSymbol(TTickRec& Tick, const QString& Symbol)
{
    const QByteArray b = EncodeAnsi(Symbol).left(8);
    std::memset(Tick.Symbol, 0, 8);
    std::memcpy(Tick.Symbol, b.constData(), size_t(b.size()));
}
