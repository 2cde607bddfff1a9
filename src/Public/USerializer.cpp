/*
 * Turns records into packed little-endian bytes and back by walking their property tables.
 * WriteObject sends each value through a virtual write slot that appends to FData; ReadObject
 * mirrors it with read slots that draw bytes through Take, which checks them against the view held
 * in FBuf, FLen and FPos. Nothing in the bytes tells one value from the next, so both sides must
 * use the same property order, kinds and widths. A view has to be set before reading, and the
 * buffer and stream wrappers turn exceptions into false.
 */
#include "USerializer.h"

#include "UCollectionEx.h"
#include "UTextCodec.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

template <class T> T LoadLE(const char* p)
{
    T v;
    // Values sit at arbitrary offsets, so the bytes are copied out; a cast pointer could be
    // misaligned.
    std::memcpy(&v, p, sizeof v);
    return qFromLittleEndian(v);
}

template <class T> void StoreLE(QByteArray& out, T v)
{
    // T alone decides how many bytes are appended, which is why callers cast to an exact width
    // first.
    v = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

void StoreDouble(QByteArray& out, double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof d);
    StoreLE(out, bits);
}

double LoadDouble(const char* p)
{
    const uint64_t bits = LoadLE<uint64_t>(p);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Comp and currency are 64-bit integers; a value with no such integer is the
// x87 "integer indefinite", as the original's FPU stored it.
int64_t RoundToInt64(double v)
{
    const double r = std::nearbyint(v);
    // The test is negated so that NaN, which fails both comparisons, also takes this branch. The
    // upper bound is exclusive because 2^63 itself doesn't fit in int64_t.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
        return std::numeric_limits<int64_t>::min();
    return int64_t(r);
}

bool IsAscii(const char* p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    return true;
}

// GBK is a superset of ASCII, so plain ASCII skips the code-page converter.
QString DecodeBytes(const char* p, qsizetype n)
{
    return IsAscii(p, n) ? QString::fromLatin1(p, n) : DecodeAnsi(p, n);
}

QByteArray EncodeText(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x80)
            return EncodeAnsi(s);
    return s.toLatin1();
}

int64_t SignExtend(TOrdType t, int64_t raw)
{
    // The stored bytes don't record signedness, so the type restores it: 0xFF reads as -1 for
    // SByte and 255 for UByte.
    switch (t) {
    case TOrdType::SByte: return int8_t(raw);
    case TOrdType::UByte: return uint8_t(raw);
    case TOrdType::SWord: return int16_t(raw);
    case TOrdType::UWord: return uint16_t(raw);
    case TOrdType::SLong: return int32_t(raw);
    case TOrdType::ULong: return uint32_t(raw);
    }
    return raw;
}

} // namespace

void DoubleToExtended(double Value, unsigned char Out[10])
{
    uint64_t bits;
    std::memcpy(&bits, &Value, sizeof bits);
    const uint16_t sign = uint16_t((bits >> 63) << 15);
    const int exp = int((bits >> 52) & 0x7FF);
    const uint64_t frac = bits & ((uint64_t(1) << 52) - 1);
    // Zero matches none of the branches below, leaving mantissa and exponent at 0; only the sign
    // is added, so -0.0 survives.
    uint64_t mant = 0;
    uint16_t e = 0;
    if (exp == 0x7FF) {
        e = 0x7FFF;
        mant = (uint64_t(1) << 63) | (frac << 11);
    } else if (exp != 0) {
        // The exponent moves from bias 1023 to 16383. Extended stores the leading 1 explicitly in
        // bit 63, and the 52 fraction bits shift up 11 to sit below it. For 1.0, exp 1023 gives e
        // = 16383 and mant = 2^63.
        e = uint16_t(exp - 1023 + 16383);
        mant = (uint64_t(1) << 63) | (frac << 11);
    } else if (frac != 0) {
        // Denormal double: normalise, the extended range holds it.
        const int msb = 63 - __builtin_clzll(frac);
        // The highest set bit moves to bit 63 and the exponent makes up for it. The smallest
        // denormal, frac = 1, has msb 0 and becomes mant = 2^63 with e = 15309, which is 2^-1074.
        mant = frac << (63 - msb);
        e = uint16_t(msb - 1074 + 16383);
    }
    e |= sign;
    for (int i = 0; i < 8; ++i)
        Out[i] = static_cast<unsigned char>(mant >> (8 * i));
    Out[8] = static_cast<unsigned char>(e);
    Out[9] = static_cast<unsigned char>(e >> 8);
}

double ExtendedToDouble(const unsigned char In[10])
{
    uint64_t mant = 0;
    for (int i = 0; i < 8; ++i)
        mant |= uint64_t(In[i]) << (8 * i);
    const uint16_t se = uint16_t(In[8] | (In[9] << 8));
    const bool neg = (se & 0x8000) != 0;
    const int exp = se & 0x7FFF;
    // Shifting mant left drops the explicit leading bit, so infinity is recognised by an empty
    // fraction. Finite values treat mant as an integer 2^63 times too large, hence the extra -63:
    // for 1.0, 2^63 is scaled by 2^-63. The conversion to double rounds 64 mantissa bits to 53.
    double v;
    if (exp == 0x7FFF)
        v = (mant << 1) == 0 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
    else if (mant == 0)
        v = 0.0;
    else
        v = std::ldexp(double(mant), exp - 16383 - 63);
    return neg ? -v : v;
}

// ---- write slots ----------------------------------------------------------

void TSerializer::WriteInteger(const QString&, TOrdType OrdType, int64_t Value)
{
    // Signed and unsigned types of one width produce identical bytes; SignExtend tells them apart
    // again on reading.
    switch (OrdType) {
    case TOrdType::SByte:
    case TOrdType::UByte: StoreLE(FData, uint8_t(Value)); break;
    case TOrdType::SWord:
    case TOrdType::UWord: StoreLE(FData, uint16_t(Value)); break;
    case TOrdType::SLong:
    case TOrdType::ULong: StoreLE(FData, uint32_t(Value)); break;
    }
}

void TSerializer::WriteInt64(const QString&, int64_t Value)
{
    StoreLE(FData, Value);
}

void TSerializer::WriteEnum(const QString&, const TPropInfo*, int64_t Value)
{
    // Only the low byte of the value is kept, then padded with zeros to four bytes.
    StoreLE(FData, uint32_t(uint8_t(Value)));
}

void TSerializer::WriteWideString(const QString&, const QString& Value)
{
    // The prefix counts UTF-16 units, not bytes, so a character outside the basic plane counts as
    // two.
    StoreLE(FData, int32_t(Value.size()));
    for (QChar c : Value)
        StoreLE(FData, uint16_t(c.unicode()));
}

void TSerializer::WriteString(const QString&, const QString& Value)
{
    // The prefix is the encoded byte count, which can differ from the character count, so encoding
    // has to come first.
    const QByteArray bytes = EncodeText(Value);
    StoreLE(FData, int32_t(bytes.size()));
    FData.append(bytes);
}

void TSerializer::WriteDateTime(const QString& Name, double Value)
{
    // This goes through the virtual slot, so a subclass that overrides WriteFloat changes
    // date-times too.
    WriteFloat(Name, TFloatType::Double, Value);
}

void TSerializer::WriteFloat(const QString&, TFloatType FloatType, double Value)
{
    switch (FloatType) {
    case TFloatType::Single: {
        const float f = float(Value);
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        StoreLE(FData, bits);
        break;
    }
    case TFloatType::Double: StoreDouble(FData, Value); break;
    case TFloatType::Extended: {
        unsigned char ext[10];
        DoubleToExtended(Value, ext);
        Put(ext, 10);
        break;
    }
    case TFloatType::Comp: StoreLE(FData, RoundToInt64(Value)); break;
    // Currency is stored in ten-thousandths: 1.25 becomes 12500.
    case TFloatType::Currency: StoreLE(FData, RoundToInt64(Value * 10000.0)); break;
    }
}

// ---- read slots -----------------------------------------------------------

void TSerializer::SetReadView(const char* Buf, qsizetype Len)
{
    // The view only borrows the bytes, so Buf must outlive the reads. A null Buf gives an empty
    // view, in which a read of one or more bytes raises an error.
    FBuf = Buf;
    FLen = Buf ? Len : 0;
    FPos = 0;
}

void TSerializer::ThrowReadError()
{
    throw ESerializerError(QStringLiteral("Stream read error"));
}

void TSerializer::ReadInteger(const QString&, TOrdType OrdType, int64_t& Value)
{
    switch (OrdType) {
    case TOrdType::SByte:
    case TOrdType::UByte: Value = SignExtend(OrdType, uint8_t(*Take(1))); break;
    case TOrdType::SWord:
    case TOrdType::UWord: Value = SignExtend(OrdType, LoadLE<uint16_t>(Take(2))); break;
    case TOrdType::SLong:
    case TOrdType::ULong: Value = SignExtend(OrdType, LoadLE<uint32_t>(Take(4))); break;
    }
}

void TSerializer::ReadInt64(const QString&, int64_t& Value)
{
    Value = LoadLE<int64_t>(Take(8));
}

void TSerializer::ReadEnum(const QString&, const TPropInfo*, int64_t& Value)
{
    Value = uint8_t(LoadLE<uint32_t>(Take(4)));
}

// Length n, then n units; false for n <= 0 (an empty string). The byte count
// is 64-bit, so 2n cannot wrap for a hostile n.
bool TSerializer::ReadStringLength(int MaxLen, bool Wide, qsizetype& Bytes)
{
    const int32_t n = LoadLE<int32_t>(Take(4));
    // A negative MaxLen means no limit; ReadObject passes -1.
    if (MaxLen >= 0 && n > MaxLen)
        ThrowReadError();
    Bytes = Wide ? qsizetype(n) * 2 : qsizetype(n);
    // This compares with the whole view, not with what is left of it; the caller's Take checks the
    // remainder. In a 100-byte view, a wide length of 60 needs 120 bytes and fails here.
    if (Bytes > FLen)
        throw ESerializerError(QStringLiteral("Stream read error: Invalid string length \"%1").arg(n));
    return n > 0;
}

void TSerializer::ReadWideString(const QString&, QString& Value, int MaxLen)
{
    qsizetype bytes = 0;
    if (!ReadStringLength(MaxLen, true, bytes)) {
        Value.clear();
        return;
    }
    // Take comes before the resize, so short input throws without allocating for the claimed
    // length or touching Value.
    const char* p = Take(bytes);
    Value.resize(bytes / 2);
    QChar* out = Value.data();
    for (qsizetype i = 0; i < bytes / 2; ++i)
        out[i] = QChar(LoadLE<uint16_t>(p + 2 * i));
}

void TSerializer::ReadString(const QString&, QString& Value, int MaxLen)
{
    qsizetype bytes = 0;
    if (!ReadStringLength(MaxLen, false, bytes)) {
        Value.clear();
        return;
    }
    const char* p = Take(bytes);
    Value = DecodeBytes(p, bytes);
}

void TSerializer::ReadDateTime(const QString& Name, double& Value)
{
    ReadFloat(Name, TFloatType::Double, Value);
}

void TSerializer::ReadFloat(const QString&, TFloatType FloatType, double& Value)
{
    switch (FloatType) {
    case TFloatType::Single: {
        const uint32_t bits = LoadLE<uint32_t>(Take(4));
        float f;
        std::memcpy(&f, &bits, sizeof f);
        Value = f;
        break;
    }
    case TFloatType::Double: Value = LoadDouble(Take(8)); break;
    case TFloatType::Extended:
        Value = ExtendedToDouble(reinterpret_cast<const unsigned char*>(Take(10)));
        break;
    case TFloatType::Comp: Value = double(LoadLE<int64_t>(Take(8))); break;
    // Undoes the scaling of WriteFloat: 12500 reads back as 1.25.
    case TFloatType::Currency: Value = double(LoadLE<int64_t>(Take(8))) / 10000.0; break;
    }
}

// ---- records ----------------------------------------------------------------

void TSerializer::WriteObject(const TRecord& Obj)
{
    // Table order is byte order, and a property of kind Other adds no bytes. ReadObject needs the
    // same case for each kind, or later values would be read from the wrong offset.
    for (const TPropInfo& p : Obj.Props()) {
        switch (p.Kind) {
        case TTypeKind::Integer: WriteInteger(p.Name, p.OrdType, p.GetInt(Obj)); break;
        case TTypeKind::Int64: WriteInt64(p.Name, p.GetInt(Obj)); break;
        case TTypeKind::Enumeration: WriteEnum(p.Name, &p, p.GetInt(Obj)); break;
        case TTypeKind::Float: WriteFloat(p.Name, p.FloatType, p.GetFloat(Obj)); break;
        case TTypeKind::DateTime: WriteDateTime(p.Name, p.GetFloat(Obj)); break;
        case TTypeKind::String: WriteString(p.Name, p.GetStr(Obj)); break;
        case TTypeKind::WideString: WriteWideString(p.Name, p.GetStr(Obj)); break;
        case TTypeKind::Other: break;
        }
    }
}

void TSerializer::ReadObject(TRecord& Obj)
{
    int64_t i = 0;
    double d = 0;
    QString s;
    // A value is set only after its slot has succeeded. If one throws, the properties before it
    // already hold new data and the rest keep their old values.
    for (const TPropInfo& p : Obj.Props()) {
        switch (p.Kind) {
        case TTypeKind::Integer: ReadInteger(p.Name, p.OrdType, i); p.SetInt(Obj, i); break;
        case TTypeKind::Int64: ReadInt64(p.Name, i); p.SetInt(Obj, i); break;
        case TTypeKind::Enumeration: ReadEnum(p.Name, &p, i); p.SetInt(Obj, i); break;
        case TTypeKind::Float: ReadFloat(p.Name, p.FloatType, d); p.SetFloat(Obj, d); break;
        case TTypeKind::DateTime: ReadDateTime(p.Name, d); p.SetFloat(Obj, d); break;
        case TTypeKind::String: ReadString(p.Name, s, -1); p.SetStr(Obj, s); break;
        case TTypeKind::WideString: ReadWideString(p.Name, s, -1); p.SetStr(Obj, s); break;
        case TTypeKind::Other: break;
        }
    }
}

bool TSerializer::ReadObjectFromBuffer(TRecord& Obj, const char* Buf, qsizetype Len, qsizetype& Used)
{
    SetReadView(Buf, Len);
    Used = 0;
    try {
        ReadObject(Obj);
    } catch (const std::exception&) {
        // Take doesn't advance when it fails, so Used marks where the failing read began, or the
        // end of a string's length prefix if its body was short.
        Used = FPos;
        return false;
    }
    Used = FPos;
    return true;
}

bool TSerializer::WriteObjectToBuffer(const TRecord& Obj, char* Buf, qsizetype MaxLen, qsizetype& Len)
{
    ClearData();
    Len = 0;
    try {
        WriteObject(Obj);
    } catch (const std::exception&) {
        return false;
    }
    // The record is built completely in FData first, so one that doesn't fit leaves Buf untouched
    // and Len at 0.
    if (FData.size() > MaxLen)
        return false;
    // A record without bytes succeeds without touching Buf.
    if (!FData.isEmpty())
        std::memcpy(Buf, FData.constData(), size_t(FData.size()));
    Len = FData.size();
    return true;
}

bool TSerializer::WriteObjectToStream(const TRecord& Obj, QIODevice& Stream)
{
    ClearData();
    bool ok = true;
    try {
        WriteObject(Obj);
        // A device may accept fewer bytes than offered, and that counts as failure. Part of the
        // record may then already be in the stream.
        ok = Stream.write(FData) == FData.size();
    } catch (const std::exception&) {
        ok = false;
    }
    ClearData();
    return ok;
}

void TSerializer::SetData(const QByteArray& Bytes)
{
    FData = Bytes;
    // The view must be taken after the assignment, since it points into FData's own storage. Later
    // writes to FData can move that storage, so set the view again before reading on.
    SetReadView(FData.constData(), FData.size());
}

void TSerializer::ClearData()
{
    FData.clear();
    SetReadView(nullptr, 0);
}

// ---- lists ------------------------------------------------------------------

bool TSerializer::LoadCollectionFromFile(TCollectionEx& List, const QString& FileName)
{
    QFile f(FileName);
    if (!f.exists())
        return false;
    if (!f.open(QIODevice::ReadOnly))
        throw ESerializerError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, f.errorString()));
    // A cut file is a failure, not a success with fewer records.
    return LoadCollectionFromStream(List, f);
}

bool TSerializer::LoadCollectionFromStream(TCollectionEx& List, QIODevice& Stream)
{
    // Sequential devices such as sockets can't seek, so they are read from wherever they stand.
    if (!Stream.isSequential())
        Stream.seek(0);
    SetData(Stream.readAll());
    int added = 0;
    while (FPos < FLen) {
        // Checked before the item is added: with MaxReadItems at 2, a third record returns false
        // and the two already read stay in the list.
        if (++added > List.MaxReadItems)
            return false;
        const qsizetype before = FPos;
        TCollectionItemEx* item = List.Add();
        if (!item)
            return false;
        bool ok = true;
        try {
            ReadObject(*item);
        } catch (const std::exception&) {
            ok = false;
        }
        // A record that consumes nothing would add items without end.
        if (!ok || FPos == before) {
            // The item joined the list before its data was read, so a failed record has to be
            // undone here.
            delete item;
            return false;
        }
    }
    return true;
}

bool TSerializer::SaveCollectionToFile(TCollectionEx& List, const QString& FileName)
{
    ClearData();
    // All records are serialized before the file is opened, so an exception from a write slot
    // leaves an existing file as it was.
    for (int i = 0; i < List.Count(); ++i)
        WriteObject(*List.Items(i));
    QSaveFile f(FileName);
    // The order matters: commit, which replaces the target, runs only after a successful open and
    // a full write. Otherwise QSaveFile discards its temporary data and the old file remains.
    if (!f.open(QIODevice::WriteOnly) || f.write(FData) != FData.size() || !f.commit())
        throw ESerializerError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, f.errorString()));
    return true;
}
