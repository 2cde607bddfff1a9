#pragma once
#include <QString>

class TCustomerItem;

// What the login needs of the network: a timed probe of one host, a connect
// of the session to the addresses now in the user settings, and the
// customer login on it. The data module has its own; tests put in theirs.
class ILoginLink {
public:
    virtual ~ILoginLink() = default;
    // True when Host answers; ElapsedMs is the time of the answer.
    virtual bool ProbeHost(const QString& host, int port, quint32& elapsedMs) = 0;
    // Connects the session (Reconnect: drops a live link first); true when connected.
    virtual bool Connect(bool reconnect) = 0;
    virtual bool CustomerLogin(TCustomerItem& customer, int& errorCode) = 0;
};
