/*
 * Checks detached CMS signatures of files against one certificate that is read and held in memory
 * when the object is made. Construction parses the optional fingerprint, then decodes the
 * certificate, and sets FCert once both have passed; otherwise FCertError keeps the reason, and
 * each later Verify fails with it. Verify decodes the signature, streams the file through OpenSSL,
 * and then compares the signers with the pinned certificate. The unnamed namespace holds the
 * owning pointers and the PEM or DER decoding that both paths share.
 */
#include "UCodeSignature.h"

#include "UIniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/bio.h>
#include <openssl/pem.h> // before cms.h: it declares the CMS PEM routines
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace {

struct TBioFree { void operator()(BIO* p) const { BIO_free(p); } };
struct TX509Free { void operator()(X509* p) const { X509_free(p); } };
struct TCmsFree { void operator()(CMS_ContentInfo* p) const { CMS_ContentInfo_free(p); } };
// Frees the stack but not the certificates in it. Both stacks made here hold borrowed pointers:
// one borrows from the CMS object, the other from FCert, so freeing the elements would release
// them twice.
struct TX509StackFree { void operator()(STACK_OF(X509)* p) const { sk_X509_free(p); } };
using TBioPtr = std::unique_ptr<BIO, TBioFree>;
using TX509Ptr = std::unique_ptr<X509, TX509Free>;
using TCmsPtr = std::unique_ptr<CMS_ContentInfo, TCmsFree>;
using TX509StackPtr = std::unique_ptr<STACK_OF(X509), TX509StackFree>;

bool IsPem(const QByteArray& bytes) { return bytes.trimmed().startsWith("-----BEGIN"); }

// A size cap keeps a hostile file from being read whole into memory.
constexpr qint64 MaxSmallFileSize = 1 << 20;

bool ReadSmallFile(const QString& fileName, QByteArray& bytes)
{
    QFile f(fileName);
    // The size is tested before anything is read. A file of exactly 1048576 bytes still passes;
    // one byte more is refused.
    if (!f.open(QIODevice::ReadOnly) || f.size() > MaxSmallFileSize)
        return false;
    bytes = f.readAll();
    // An empty file counts as a failed read, so the decoders get at least one byte.
    return !bytes.isEmpty();
}

// The BIO reads the array's own memory without copying it, so bytes must outlive the BIO. The int
// conversion fits because both callers pass what ReadSmallFile capped.
TBioPtr MemBio(const QByteArray& bytes) { return TBioPtr(BIO_new_mem_buf(bytes.constData(), int(bytes.size()))); }

TX509Ptr DecodeCertificate(const QByteArray& bytes)
{
    TBioPtr bio = MemBio(bytes);
    if (!bio)
        return {};
    // Of a PEM file with several certificates the first is read, so that is the one pinned.
    if (IsPem(bytes))
        return TX509Ptr(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    return TX509Ptr(d2i_X509_bio(bio.get(), nullptr));
}

TCmsPtr LoadSignature(const QByteArray& bytes)
{
    TBioPtr bio = MemBio(bytes);
    if (!bio)
        return {};
    if (IsPem(bytes))
        return TCmsPtr(PEM_read_bio_CMS(bio.get(), nullptr, nullptr, nullptr));
    return TCmsPtr(d2i_CMS_bio(bio.get(), nullptr));
}

// Hashes the DER encoding, so a PEM and a DER file of one certificate give the same digest. The
// empty result on failure cannot equal a 32-byte fingerprint, so LoadCertificate refuses the
// certificate.
QByteArray CertificateDigest(X509* cert)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (X509_digest(cert, EVP_sha256(), md, &len) != 1)
        return {};
    return QByteArray(reinterpret_cast<const char*>(md), int(len));
}

bool Fail(QString* why, const QString& text)
{
    if (why)
        *why = text;
    // OpenSSL's error queue belongs to the thread; entries left there could be taken for errors of
    // a later, unrelated call.
    ERR_clear_error();
    return false;
}

// Every signer must be the pinned certificate.
bool SignersAreOnly(CMS_ContentInfo* cms, X509* cert)
{
    TX509StackPtr signers(CMS_get0_signers(cms));
    if (!signers || sk_X509_num(signers.get()) == 0)
        return false;
    for (int i = 0; i < sk_X509_num(signers.get()); ++i)
        if (X509_cmp(sk_X509_value(signers.get(), i), cert) != 0)
            return false;
    return true;
}

} // namespace

TCodeSignature::TCodeSignature(QString certFile, QString fingerprint)
    : FCertFile(std::move(certFile))
{
    const QString hex = fingerprint.remove(QLatin1Char(':')).trimmed();
    if (!hex.isEmpty()) {
        FFingerprint = QByteArray::fromHex(hex.toLatin1());
        // fromHex skips characters that are not hex digits, so the size alone proves little. With
        // 64 digits and a stray "g" it still gives 32 bytes, but toHex then yields 64 characters
        // against 65 and the setting is refused.
        if (FFingerprint.size() != 32 || FFingerprint.toHex() != hex.toLower().toLatin1()) {
            FCertError = QStringLiteral("malformed certificate fingerprint setting");
            return;
        }
    }
    LoadCertificate();
    ERR_clear_error();
}

void TCodeSignature::LoadCertificate()
{
    QByteArray bytes;
    if (!ReadSmallFile(FCertFile, bytes)) {
        FCertError = QStringLiteral("certificate file missing or unreadable");
        return;
    }
    TX509Ptr cert = DecodeCertificate(bytes);
    if (!cert) {
        FCertError = QStringLiteral("certificate does not decode");
        return;
    }
    if (!FFingerprint.isEmpty() && CertificateDigest(cert.get()) != FFingerprint) {
        FCertError = QStringLiteral("certificate fingerprint differs");
        return;
    }
    // Reached after all checks, so a non-null FCert means the certificate is accepted. The shared
    // pointer takes over ownership and frees with X509_free.
    FCert = std::shared_ptr<X509>(cert.release(), X509_free);
}

TCodeSignature TCodeSignature::ForInstallation(const QString& appDir, const QString& certFile, const QString& fingerprint)
{
    QString name = certFile.trimmed().isEmpty() ? QString::fromLatin1(DefaultCertFileName) : certFile.trimmed();
    // A relative name is resolved against the program folder, not the working directory, which
    // depends on how the program was started.
    if (QFileInfo(name).isRelative())
        name = QDir(appDir).filePath(name);
    return TCodeSignature(name, fingerprint);
}

TCodeSignature TCodeSignature::FromSettings(const QString& appDir)
{
    const TIniFile ini(QDir(appDir).filePath(QString::fromLatin1(SettingsFileName)));
    const QString section = QStringLiteral("CodeSign");
    return ForInstallation(appDir, ini.ReadString(section, QStringLiteral("Certificate"), QString()),
        ini.ReadString(section, QStringLiteral("Fingerprint"), QString()));
}

bool TCodeSignature::Verify(const QString& fileName, QString* why) const
{
    return Verify(fileName, SignatureFileName(fileName), why);
}

bool TCodeSignature::Verify(const QString& fileName, const QString& signatureFileName, QString* why) const
{
    if (!FCert)
        return Fail(why, FCertError);
    X509* cert = FCert.get();

    QByteArray sigBytes;
    if (!ReadSmallFile(signatureFileName, sigBytes))
        return Fail(why, QStringLiteral("signature file missing or unreadable"));
    TCmsPtr cms = LoadSignature(sigBytes);
    if (!cms)
        return Fail(why, QStringLiteral("signature does not decode"));
    if (CMS_is_detached(cms.get()) != 1)
        return Fail(why, QStringLiteral("signature is not detached"));

    TBioPtr content(BIO_new_file(QFile::encodeName(fileName).constData(), "rb"));
    if (!content)
        return Fail(why, QStringLiteral("file missing or unreadable"));
    TX509StackPtr certs(sk_X509_new_null());
    if (!certs || !sk_X509_push(certs.get(), cert))
        return Fail(why, QStringLiteral("out of memory"));
    // NOINTERN: the signer is looked up only among the pinned certificate;
    // NO_SIGNER_CERT_VERIFY: pinning replaces chain building.
    const unsigned flags = CMS_BINARY | CMS_NOINTERN | CMS_NO_SIGNER_CERT_VERIFY;
    if (CMS_verify(cms.get(), certs.get(), nullptr, content.get(), nullptr, flags) != 1)
        return Fail(why, QStringLiteral("signature does not verify"));
    // Must follow a successful CMS_verify, since that call attaches the signer certificates that
    // CMS_get0_signers returns.
    if (!SignersAreOnly(cms.get(), cert))
        return Fail(why, QStringLiteral("signed by another certificate"));
    return true;
}
