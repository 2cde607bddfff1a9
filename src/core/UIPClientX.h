#pragma once
#include "UIPClientBase.h"

// The quote connection's client: every message starts with a 5-byte header
// whose first u16 is the command.
class TIPClientX final : public TIPClientBase
{
    Q_OBJECT
public:
    static constexpr int HeaderLen = 5;
    using TIPClientBase::TIPClientBase;

Q_SIGNALS:
    void OnRecvDataX(TIPClientX* sender, const QString& remoteHost, const QByteArray& payload, quint16 command,
                     int remotePort);

protected:
    void DoClientRevData(const QByteArray& data) override;
};
