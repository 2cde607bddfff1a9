/*
 * Builds a distribution record in memory and gives the MD5 text of a byte block. One walk over a
 * fixed list of names makes the record: the name alone decides which map a value comes from and
 * how it is written. Integers and string lengths go through the same 4-byte writer.
 */
#pragma once
// Files of an installation written by hand for the updater tests.

#include "UTextCodec.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

#include <cstdint>
#include <map>

namespace updtest {

// Lowest byte first, so 258 becomes 02 01 00 00. The cast to unsigned keeps the shifts well
// defined for negative values: -1 gives four FF bytes.
inline QByteArray Le32(int32_t v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((uint32_t(v) >> (8 * i)) & 0xFF);
    return b;
}

// "Distribution.dst" by hand: the 51 properties in the record's name order
// (strings as length and GBK bytes, integers as 4 bytes), then two empty
// picture blocks.
inline QByteArray DistributionBytes(const std::map<QString, QString>& strings, const std::map<QString, int>& ints)
{
    static const char* const order[] = { "AdminUpdateFile", "ClientUpdateFile", "CompanyName", "CompHomepage",
        "CompShortName", "CustPayType", "CustPayUrl", "DataHost", "DataHost2", "DataPort", "DataPort2",
        "ImgCompTitleClassName", "ImgSoftTitleClassName", "ManageUpdateFile", "SoftHelpUrl", "SoftName",
        "SoftStatement", "TickHPort", "TickHPort2", "TickHPort3", "TickHPort4", "TickHPort5", "TickPort", "TickPort2",
        "TickPort3", "TickPort4", "TickPort5", "TradeHost", "TradeHost2", "TradeHost2B", "TradeHost3", "TradeHost3B",
        "TradeHost4", "TradeHost4B", "TradeHost5", "TradeHost5B", "TradeHostB", "TradeHostName", "TradeHostName2",
        "TradeHostName3", "TradeHostName4", "TradeHostName5", "TradePort", "TradePort2", "TradePort3", "TradePort4",
        "TradePort5", "UpdateHost", "UpdatePort", "UserRegType", "UserRegUrl" };
    QByteArray out;
    for (const char* n : order) {
        const QString name = QString::fromLatin1(n);
        // "Port" may stand anywhere because of names such as TickHPort2; "Type" has to end the
        // name.
        const bool isInt = name.contains(QLatin1String("Port")) || name.endsWith(QLatin1String("Type"));
        if (isInt) {
            // A name missing from its map still takes its place, as 0 or as a zero length, so the
            // later fields do not shift. Keys outside the list are ignored.
            const auto it = ints.find(name);
            out += Le32(it == ints.end() ? 0 : it->second);
        } else {
            const auto it = strings.find(name);
            const QByteArray bytes = it == strings.end() ? QByteArray() : EncodeAnsi(it->second);
            out += Le32(int32_t(bytes.size())) + bytes;
        }
    }
    return out + Le32(0) + Le32(0);
}

inline QString Md5(const QByteArray& b)
{
    return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Md5).toHex());
}

} // namespace updtest
