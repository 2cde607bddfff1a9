#pragma once
#include "TestLog.h"
// Helpers of the domain tests: hand-built wire bytes and ticks, and a
// captured debug log.

#include "UTickRec.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <cstring>

// Little-endian wire bytes built field by field.
class TWireBytes {
public:
    TWireBytes& I32(int32_t v)
    {
        char b[4];
        const uint32_t u = uint32_t(v);
        for (int i = 0; i < 4; ++i)
            b[i] = char((u >> (8 * i)) & 0xFF);
        FBytes.append(b, 4);
        return *this;
    }
    TWireBytes& F64(double v)
    {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        char b[8];
        for (int i = 0; i < 8; ++i)
            b[i] = char((u >> (8 * i)) & 0xFF);
        FBytes.append(b, 8);
        return *this;
    }
    TWireBytes& Str(const QByteArray& s)
    {
        I32(int32_t(s.size()));
        FBytes.append(s);
        return *this;
    }
    const QByteArray& Bytes() const { return FBytes; }

private:
    QByteArray FBytes;
};

// The 45 bytes of one tick as the quote server sends them.
inline QByteArray TickBytes(const QByteArray& Symbol, double Bid, double Ask, uint32_t Time = 1700000000, int8_t Dir = 1)
{
    QByteArray sym = Symbol.left(8);
    sym.append(QByteArray(8 - sym.size(), '\0'));
    TWireBytes w;
    QByteArray out = sym;
    w.F64(Bid).F64(Ask).F64(Ask + 0.01).F64(Bid - 0.01);
    out.append(w.Bytes());
    TWireBytes t;
    t.I32(int32_t(Time));
    out.append(t.Bytes());
    out.append(char(Dir));
    return out;
}

inline TTickRec MakeTick(const QByteArray& Symbol, double Bid, double Ask)
{
    const QByteArray b = TickBytes(Symbol, Bid, Ask);
    TTickRec t {};
    DecodeTickRec(b.constData(), b.size(), t);
    return t;
}

