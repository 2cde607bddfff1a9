/*
 * Splits a raw quote message into its command number and payload and emits both as a signal; a
 * message shorter than the header is dropped silently.
 */
#include "UIPClientX.h"

#include "USysDebugLog.h"

#include <QtEndian>

void TIPClientX::DoClientRevData(const QByteArray& data)
{
    if (data.size() < HeaderLen)
        return;
    const quint16 command = qFromLittleEndian<quint16>(data.constData());
    // One bad quote message must not disturb the connection.
    try {
        // A message of exactly HeaderLen bytes still goes out, with an empty payload.
        Q_EMIT OnRecvDataX(this, RemoteHost, data.sliced(HeaderLen), command, RemotePort);
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("TIPClientX.DoClientRevData Failed ") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        DebugLog(QStringLiteral("TIPClientX.DoClientRevData Failed "));
    }
}
