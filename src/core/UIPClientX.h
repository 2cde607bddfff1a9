#pragma once
#include "UIPClientBase.h"

// The quote connection's client: every message starts with a 5-byte header
// whose first u16 is the command.
class TIPClientX final : public TIPClientBase
{
    Q_OBJECT
public:
    static constexpr int HeaderLen = 5;
    // Quote messages are a few ticks each.
    static constexpr qsizetype QuoteMaxPlainLength = 1024 * 1024;

    explicit TIPClientX(QObject* owner = nullptr) : TIPClientBase(owner) { MaxPlainLength = QuoteMaxPlainLength; }

Q_SIGNALS:
    void OnRecvDataX(TIPClientX* sender, const QString& remoteHost, const QByteArray& payload, quint16 command,
                     int remotePort);

protected:
    void DoClientRevData(const QByteArray& data) override;
};
