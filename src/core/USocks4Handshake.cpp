/*
 * Builds the bytes of a connect request and judges the proxy's reply; it does no network traffic
 * itself, so the caller sends and receives.
 */
#include "USocks4Handshake.h"

#include "UTextCodec.h"

#include <QHostAddress>
#include <QtEndian>

QByteArray TSocks4Handshake::Request(const QString& host, quint16 port, const QString& user)
{
    QByteArray req;
    req.append(char(4)).append(char(1));
    char be[4];
    // Network byte order: port 1080 goes out as 04 38.
    qToBigEndian<quint16>(port, be);
    req.append(be, 2);
    QHostAddress addr;
    const bool literal = addr.setAddress(host) && addr.protocol() == QAbstractSocket::IPv4Protocol;
    // 0.0.0.1 asks the proxy to resolve the name that follows the user id.
    qToBigEndian<quint32>(literal ? addr.toIPv4Address() : 1u, be);
    req.append(be, 4);
    QByteArray id = EncodeAnsi(user);
    // A zero byte ends the user id, so the id is cut at its first one; the rest would otherwise be
    // taken for the host name.
    id.truncate(id.indexOf('\0') < 0 ? id.size() : id.indexOf('\0'));
    req.append(id).append('\0');
    if (!literal)
        req.append(host.toUtf8()).append('\0');
    return req;
}

TSocks4Handshake::TResult TSocks4Handshake::ParseReply(const QByteArray& data)
{
    if (data.size() < ReplyLen)
        return TResult::Incomplete;
    // Version byte 0, status 90 = request granted.
    return data.at(0) == 0 && static_cast<quint8>(data.at(1)) == 90 ? TResult::Granted : TResult::Refused;
}
