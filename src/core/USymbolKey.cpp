/*
 * Packs symbols of up to eight ASCII characters into a 64-bit number, ignoring case, so that text
 * and fixed-size fields holding the same symbol give the same value.
 */
#include "USymbolKey.h"

#include "UTextCodec.h"

namespace {

inline ushort AsciiUpper(ushort c) { return (c >= 'a' && c <= 'z') ? ushort(c - 32) : c; }

// A field of eight characters has no terminator, so the scan must also stop at the array's end.
int FieldLength(const char (&field)[8])
{
    int n = 0;
    while (n < 8 && field[n] != '\0')
        ++n;
    return n;
}

} // namespace

// Only the letters a to z are folded; all other characters must match exactly.
bool SameText(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    const QChar* pa = a.constData();
    const QChar* pb = b.constData();
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (AsciiUpper(pa[i].unicode()) != AsciiUpper(pb[i].unicode()))
            return false;
    }
    return true;
}

TSymbolKey TSymbolKey::FromText(const QString& symbol)
{
    TSymbolKey k;
    if (symbol.size() > 8)
        return k;
    uint64_t v = 0;
    for (qsizetype i = 0; i < symbol.size(); ++i) {
        const ushort c = symbol[i].unicode();
        if (c == 0 || c > 0x7F)
            return k;
        // Character i goes into byte i, lowest first: "ab" becomes 0x4241. Empty text gives 0 and
        // is still marked valid.
        v |= uint64_t(AsciiUpper(c)) << (8 * i);
    }
    k.FValue = v;
    k.FValid = true;
    return k;
}

TSymbolKey TSymbolKey::FromField(const char (&field)[8])
{
    TSymbolKey k;
    const int n = FieldLength(field);
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(field[i]);
        // One non-ASCII byte ends the packing, and the key keeps its initial state.
        if (c > 0x7F)
            return k;
        v |= uint64_t(AsciiUpper(c)) << (8 * i);
    }
    k.FValue = v;
    k.FValid = true;
    return k;
}

QString TickSymbolText(const char (&field)[8])
{
    return DecodeAnsi(field, FieldLength(field));
}
