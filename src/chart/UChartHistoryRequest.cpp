/*
 * Holds a history query directly as its wire bytes: setters write into one buffer and getters read
 * from it, so there is no second copy of the fields to keep in step. The constructor and Assign
 * leave the buffer at Size bytes, which the fixed offsets rely on. Assign takes in the head of an
 * answer, and SameQuery then matches it to a request.
 */
#include "UChartHistoryRequest.h"

#include "UTextCodec.h"

#include <QtEndian>

#include <cstring>

TChartHistoryRequest::TChartHistoryRequest() : FBytes(Size, '\0') {}

TChartHistoryRequest TChartHistoryRequest::For(const QString& code, int32_t period, int32_t digits, int32_t timeZone)
{
    TChartHistoryRequest r;
    r.SetSymbolCode(code);
    r.SetPeriod(period);
    r.SetDigits(digits);
    r.SetTimeZone(timeZone);
    return r;
}

void TChartHistoryRequest::SetSymbolCode(const QString& code)
{
    // Eleven double-byte characters encode to 22 bytes, so the loop chops down to 5 characters in
    // 10 bytes.
    QString text = code.left(SymbolBytes - 1);
    QByteArray bytes = EncodeAnsi(text);
    // A double-byte character must not be cut in half.
    while (bytes.size() > SymbolBytes - 1) {
        text.chop(1);
        bytes = EncodeAnsi(text);
    }
    char* p = FBytes.data() + SymbolOffset;
    // Clears the rest of a longer earlier code and leaves the closing NUL.
    std::memset(p, 0, SymbolBytes);
    std::memcpy(p, bytes.constData(), size_t(bytes.size()));
}

QString TChartHistoryRequest::SymbolCode() const
{
    const char* p = FBytes.constData() + SymbolOffset;
    qsizetype n = 0;
    while (n < SymbolBytes && p[n] != '\0')
        ++n;
    return DecodeAnsi(p, n);
}

bool TChartHistoryRequest::Assign(QByteArrayView bytes)
{
    if (bytes.size() < Size)
        return false;
    FBytes = bytes.first(Size).toByteArray();
    return true;
}

QByteArray TChartHistoryRequest::Message() const
{
    QByteArray msg(4, Qt::Uninitialized);
    qToLittleEndian<qint32>(MsgChartHistory, msg.data());
    msg.append(FBytes);
    // Works on the outgoing copy; FBytes keeps its values.
    std::memset(msg.data() + 4 + ClearedOffset, 0, ClearedBytes);
    return msg;
}

bool TChartHistoryRequest::SameQuery(const TChartHistoryRequest& other) const
{
    // Digits and time zone are not compared.
    return Period() == other.Period() && SymbolCode().compare(other.SymbolCode(), Qt::CaseInsensitive) == 0;
}

void TChartHistoryRequest::Store(qsizetype offset, int32_t value)
{
    qToLittleEndian<qint32>(value, FBytes.data() + offset);
}

int32_t TChartHistoryRequest::Load(qsizetype offset) const
{
    return qFromLittleEndian<qint32>(FBytes.constData() + offset);
}
