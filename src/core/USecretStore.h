#pragma once
#include <QByteArray>
#include <QString>

// Protects stored passwords with AES-256-GCM under a random key kept in a
// per-user key file (mode 0600, folder 0700) that is created on first use. A
// protected value is the marker followed by base64 of nonce, ciphertext and
// tag, so a plain value from an older settings file can still be told apart
// and read. A key file or folder open to others is tightened; a key file that
// does not hold a key is renamed aside (never deleted) and, when a value is to
// be protected, a new one is made. Nothing here logs a secret.
class TSecretStore final {
public:
    static constexpr const char* Marker = "{vqs1}";
    static constexpr int KeySize = 32;

    // Default key file: "secret.key" in the user's config folder of this program.
    TSecretStore();
    explicit TSecretStore(const QString& KeyFileName);

    static QString DefaultKeyFileName();
    const QString& KeyFileName() const { return FKeyFileName; }

    static bool IsProtected(const QString& Stored);

    // Empty text stays empty. Empty result when the key cannot be had.
    // Context names the setting, so one value cannot stand in for another.
    QString Protect(const QString& Plain, const QByteArray& Context);
    // A plain value is returned as it stands; a protected one that does not
    // decrypt (tampered, other key, no key) gives empty text and Ok false.
    QString Reveal(const QString& Stored, const QByteArray& Context, bool* Ok = nullptr);

private:
    bool LoadKey(bool CreateIfMissing);
    bool ReadKeyFile();
    bool CreateKeyFile();
    void SetAside();
    void TightenPermissions() const;

    QString FKeyFileName;
    QByteArray FKey;
};
