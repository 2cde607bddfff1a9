#pragma once
#include <QByteArray>
#include <QString>

#include <cstdint>

// Payload of the password change: 41 bytes, packed, zero-padded.
struct TChangePasswordRec {
    static constexpr int Size = 41;

    QString CustId;       // at most 19 bytes, cut between characters
    uint8_t Kind = 0;
    QString PasswordHash; // the new password's 16-character hash

    QByteArray ToBytes() const;
};
