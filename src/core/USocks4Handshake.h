#pragma once
#include <QByteArray>
#include <QString>

// The SOCKS4 connect request, and SOCKS4a when the target is a host name
// (the proxy then resolves it).
class TSocks4Handshake final
{
public:
    static constexpr int ReplyLen = 8;
    enum class TResult { Incomplete, Granted, Refused };

    static QByteArray Request(const QString& host, quint16 port, const QString& user);
    // Reads the 8-byte reply from the front of Data.
    static TResult ParseReply(const QByteArray& data);
};
