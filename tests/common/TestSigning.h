/*
 * Builds OpenSSL keys, certificates and signatures in memory and writes them to files. MakeSigner
 * yields the key and certificate pair that the signing and certificate functions take; encoded
 * output collects in a memory BIO, is copied out by BioBytes and stored by WriteBytes. A failure
 * to generate, sign, open or write throws std::runtime_error, which ends the test at the cause.
 */
#pragma once
// Throw-away signing identities for tests: a fresh P-256 key with a
// self-signed certificate, and detached CMS signatures of files.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <openssl/bio.h>
#include <openssl/buffer.h>
#include <openssl/pem.h> // before cms.h: it declares the CMS PEM routines
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <stdexcept>

namespace testsign {

struct TSigner {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> Key { nullptr, &EVP_PKEY_free };
    std::unique_ptr<X509, decltype(&X509_free)> Cert { nullptr, &X509_free };
};

inline TSigner MakeSigner(const char* commonName = "Test Operator")
{
    TSigner s;
    s.Key.reset(EVP_EC_gen("P-256"));
    s.Cert.reset(X509_new());
    if (!s.Key || !s.Cert)
        throw std::runtime_error("key generation failed");
    X509* c = s.Cert.get();
    // The field counts from zero, so 2 means X.509 version 3.
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), 1);
    // Validity starts an hour back, so a clock slightly behind still accepts the certificate; it
    // ends 3600 * 24 * 365 = 31,536,000 seconds from now.
    X509_gmtime_adj(X509_getm_notBefore(c), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c), 3600L * 24 * 365);
    X509_set_pubkey(c, s.Key.get());
    X509_NAME* name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // Issuer equals subject because the certificate is self-signed. The fields must be complete
    // before X509_sign, as the signature covers them.
    X509_set_issuer_name(c, name);
    if (X509_sign(c, s.Key.get(), EVP_sha256()) <= 0)
        throw std::runtime_error("certificate signing failed");
    return s;
}

inline QByteArray BioBytes(BIO* bio)
{
    BUF_MEM* mem = nullptr;
    BIO_get_mem_ptr(bio, &mem);
    // The buffer still belongs to the BIO; QByteArray copies it, so the result outlives the BIO.
    return QByteArray(mem->data, int(mem->length));
}

inline void WriteBytes(const QString& fileName, const QByteArray& bytes)
{
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
}

inline QByteArray CertBytes(const TSigner& s, bool pem)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (pem)
        PEM_write_bio_X509(bio.get(), s.Cert.get());
    else
        i2d_X509_bio(bio.get(), s.Cert.get());
    return BioBytes(bio.get());
}

inline void WriteCert(const QString& fileName, const TSigner& s, bool pem = true) { WriteBytes(fileName, CertBytes(s, pem)); }

// SHA-256 of the certificate's DER form, as lower-case hex.
inline QString CertFingerprint(const TSigner& s)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    X509_digest(s.Cert.get(), EVP_sha256(), md, &len);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(md), int(len)).toHex());
}

// Signs the bytes of FileName into FileName + ".p7s".
inline void SignFile(const QString& fileName, const TSigner& s, bool pem = false)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read file to sign");
    const QByteArray data = f.readAll();
    // This BIO reads data in place without a copy, so data must stay alive and unchanged until
    // signing is done.
    std::unique_ptr<BIO, decltype(&BIO_free)> in(BIO_new_mem_buf(data.constData(), int(data.size())), &BIO_free);
    // Detached leaves the content out of the signature. Binary signs the bytes as they are;
    // otherwise line ends would be converted to CRLF first.
    std::unique_ptr<CMS_ContentInfo, decltype(&CMS_ContentInfo_free)> cms(
        CMS_sign(s.Cert.get(), s.Key.get(), nullptr, in.get(), CMS_DETACHED | CMS_BINARY), &CMS_ContentInfo_free);
    if (!cms)
        throw std::runtime_error("CMS signing failed");
    std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), &BIO_free);
    if (pem)
        PEM_write_bio_CMS(out.get(), cms.get());
    else
        i2d_CMS_bio(out.get(), cms.get());
    WriteBytes(fileName + QStringLiteral(".p7s"), BioBytes(out.get()));
}

} // namespace testsign
