#pragma once
// Symbol keys for the per-tick lookups.
//
// Symbols are matched ASCII case-insensitively (as the platform's SameText
// did). A symbol of at most 8 ASCII bytes, the width of a tick's symbol
// field, packs into one 64-bit key, so the hot paths compare integers and
// allocate nothing. Longer or non-ASCII symbols have no key and take the
// slow path.

#include <QString>

#include <cstdint>

// ASCII case-insensitive equality of two texts.
bool SameText(const QString& a, const QString& b);

class TSymbolKey final {
public:
    // Key of a symbol text; Valid() is false for one that cannot be packed.
    static TSymbolKey FromText(const QString& symbol);
    // Key of a tick's 8-byte symbol field (the bytes before the first NUL).
    static TSymbolKey FromField(const char (&field)[8]);

    bool Valid() const { return FValid; }
    uint64_t Value() const { return FValue; }
    bool operator==(const TSymbolKey& o) const { return FValid && o.FValid && FValue == o.FValue; }

private:
    uint64_t FValue = 0;
    bool FValid = false;
};

// The text of a tick's symbol field: the bytes before the first NUL, all 8
// when there is none, decoded from the 8-bit code page.
QString TickSymbolText(const char (&field)[8]);
