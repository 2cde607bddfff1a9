#pragma once
// The chart-history request: 148 bytes, little-endian, echoed at the head of
// the server's answer. Bytes not named here stay zero.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

constexpr int32_t MsgChartHistory = 100;

class TChartHistoryRequest final
{
public:
    static constexpr qsizetype Size = 148;
    static constexpr qsizetype SymbolOffset = 68;
    static constexpr qsizetype SymbolBytes = 12;    // NUL-terminated, so 11 usable
    static constexpr qsizetype PeriodOffset = 80;
    static constexpr qsizetype DigitsOffset = 84;
    static constexpr qsizetype TimeZoneOffset = 88;
    static constexpr qsizetype ClearedOffset = 96;  // cleared again before sending
    static constexpr qsizetype ClearedBytes = 8;
    static constexpr qsizetype BodySize = 4 + Size; // code, then the request

    TChartHistoryRequest();
    // A request with its four fields set and every other byte zero.
    static TChartHistoryRequest For(const QString& code, int32_t period, int32_t digits, int32_t timeZone);

    // The product's data code, cut to 11 characters that fit 11 bytes.
    void SetSymbolCode(const QString& code);
    // The characters before the first NUL of the 12 bytes.
    QString SymbolCode() const;
    void SetPeriod(int32_t period) { Store(PeriodOffset, period); }
    int32_t Period() const { return Load(PeriodOffset); }
    void SetDigits(int32_t digits) { Store(DigitsOffset, digits); }
    int32_t Digits() const { return Load(DigitsOffset); }
    void SetTimeZone(int32_t zone) { Store(TimeZoneOffset, zone); }
    int32_t TimeZone() const { return Load(TimeZoneOffset); }

    const QByteArray& Bytes() const { return FBytes; }
    // False (nothing changed) when fewer than 148 bytes are given.
    bool Assign(QByteArrayView bytes);
    // The message as it goes out: code 100, then the request with the
    // cleared bytes zero.
    QByteArray Message() const;
    // True when an echo names the same symbol (ignoring case) and period.
    bool SameQuery(const TChartHistoryRequest& other) const;

    bool operator==(const TChartHistoryRequest& other) const { return FBytes == other.FBytes; }

private:
    void Store(qsizetype offset, int32_t value);
    int32_t Load(qsizetype offset) const;

    QByteArray FBytes;
};
