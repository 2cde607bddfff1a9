#pragma once
#include <QByteArray>
#include <QString>

#include <memory>

typedef struct x509_st X509;

// Code signature of a program file: a detached CMS signature "<file>.p7s"
// (DER or PEM) made with the operator's signing certificate. The check pins
// that one certificate (the signer must be it); no trust chain is consulted,
// so an installation needs nothing but the certificate file.
//
// The certificate is read once, when the object is made, and every check
// uses that copy: a certificate file that changes afterwards (an update
// writing it, say) cannot change what this object trusts.
class TCodeSignature final {
public:
    // Default certificate file name, looked up in the program folder.
    static constexpr const char* DefaultCertFileName = "operator.crt";
    // The installation's setting, read by both programs: in this ini file of
    // the program folder, section "CodeSign", keys "Certificate" (default
    // DefaultCertFileName) and "Fingerprint" (default none).
    static constexpr const char* SettingsFileName = "velsync.ini";

    // CertFile: path of the operator's certificate (PEM or DER), read here.
    // Fingerprint: optional SHA-256 of the certificate's DER bytes as hex,
    // colons and case ignored; when given, a certificate with another digest
    // is not trusted.
    explicit TCodeSignature(QString certFile, QString fingerprint = {});

    // The certificate as configured for an installation: a relative CertFile
    // (or an empty one: DefaultCertFileName) lies in AppDir.
    static TCodeSignature ForInstallation(const QString& appDir, const QString& certFile, const QString& fingerprint);
    // The same from the installation's setting (SettingsFileName in AppDir).
    static TCodeSignature FromSettings(const QString& appDir);

    static QString SignatureFileName(const QString& fileName) { return fileName + QStringLiteral(".p7s"); }

    // True only when the certificate loaded (and matched the fingerprint),
    // the signature file exists, is detached, verifies over the file's bytes
    // and was made by that certificate. Why receives a short reason on
    // failure.
    bool Verify(const QString& fileName, QString* why = nullptr) const;
    // The same with the signature in a file of another name.
    bool Verify(const QString& fileName, const QString& signatureFileName, QString* why) const;

    const QString& CertFile() const { return FCertFile; }
    const QByteArray& Fingerprint() const { return FFingerprint; }
    // Why the certificate is not trusted; empty when it is.
    const QString& CertError() const { return FCertError; }

private:
    void LoadCertificate();

    QString FCertFile;
    QByteArray FFingerprint; // 32 bytes or empty
    std::shared_ptr<X509> FCert; // shared by copies, never changed
    QString FCertError;
};
