#include "USecretStore.h"

#include "USysDebugLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

#include <unistd.h>

namespace {

constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherCtx NewCtx()
{
    return CipherCtx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
}

const unsigned char* U(const QByteArray& b)
{
    return reinterpret_cast<const unsigned char*>(b.constData());
}

unsigned char* U(QByteArray& b)
{
    return reinterpret_cast<unsigned char*>(b.data());
}

// Returns nonce + ciphertext + tag, or empty on failure.
QByteArray Seal(const QByteArray& key, const QByteArray& plain, const QByteArray& aad)
{
    QByteArray out(kNonceSize + plain.size() + kTagSize, '\0');
    if (RAND_bytes(U(out), kNonceSize) != 1)
        return {};
    CipherCtx ctx = NewCtx();
    int len = 0;
    unsigned char* ct = U(out) + kNonceSize;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, U(key), U(out)) != 1
        || EVP_EncryptUpdate(ctx.get(), nullptr, &len, U(aad), int(aad.size())) != 1
        || EVP_EncryptUpdate(ctx.get(), ct, &len, U(plain), int(plain.size())) != 1
        || EVP_EncryptFinal_ex(ctx.get(), ct + len, &len) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, ct + plain.size()) != 1)
        return {};
    return out;
}

bool Open(const QByteArray& key, const QByteArray& sealed, const QByteArray& aad, QByteArray& plain)
{
    if (sealed.size() < kNonceSize + kTagSize)
        return false;
    const int ctLen = int(sealed.size()) - kNonceSize - kTagSize;
    plain = QByteArray(ctLen, '\0');
    QByteArray tag = sealed.right(kTagSize);
    CipherCtx ctx = NewCtx();
    int len = 0;
    int total = 0;
    const bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, U(key), U(sealed)) == 1
        && EVP_DecryptUpdate(ctx.get(), nullptr, &len, U(aad), int(aad.size())) == 1
        && EVP_DecryptUpdate(ctx.get(), U(plain), &len, U(sealed) + kNonceSize, ctLen) == 1
        && (total = len, EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, U(tag)) == 1)
        && EVP_DecryptFinal_ex(ctx.get(), U(plain) + total, &len) > 0;
    if (!ok) {
        OPENSSL_cleanse(plain.data(), size_t(plain.size()));
        plain.clear();
    }
    return ok;
}

} // namespace

TSecretStore::TSecretStore()
    : TSecretStore(DefaultKeyFileName())
{
}

TSecretStore::TSecretStore(const QString& KeyFileName)
    : FKeyFileName(KeyFileName)
{
}

QString TSecretStore::DefaultKeyFileName()
{
    // A fixed folder: the application name may follow the branding, and a
    // moved key would turn every stored password into an empty one.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/velquor/secret.key");
}

bool TSecretStore::IsProtected(const QString& Stored)
{
    return Stored.startsWith(QLatin1String(Marker));
}

bool TSecretStore::CreateKeyFile()
{
    const QFileInfo fi(FKeyFileName);
    const QString dir = fi.absolutePath();
    if (!QDir(dir).exists()) {
        if (!QDir().mkpath(dir))
            return false;
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // A temporary file is created with mode 0600; it is moved into place only
    // when complete, and never over a key another process made meanwhile.
    QTemporaryFile tmp(dir + QStringLiteral("/.secret-XXXXXX"));
    if (!tmp.open())
        return false;
    QByteArray key(KeySize, '\0');
    const bool written = RAND_bytes(U(key), KeySize) == 1 && tmp.write(key) == KeySize && tmp.flush()
        && ::fsync(tmp.handle()) == 0;
    OPENSSL_cleanse(key.data(), size_t(key.size()));
    if (!written)
        return false;
    tmp.close();
    tmp.setAutoRemove(false);
    if (tmp.rename(FKeyFileName))
        return true;
    tmp.remove();
    return QFileInfo::exists(FKeyFileName);
}

bool TSecretStore::LoadKey(bool CreateIfMissing)
{
    if (FKey.size() == KeySize)
        return true;
    if (FKeyFileName.isEmpty())
        return false;
    if (!QFileInfo::exists(FKeyFileName) && !(CreateIfMissing && CreateKeyFile())) {
        if (CreateIfMissing)
            DebugLog(QStringLiteral("Secret key file cannot be created: %1").arg(FKeyFileName));
        return false;
    }
    QFile f(FKeyFileName);
    if (!f.open(QIODevice::ReadOnly) || f.size() != KeySize) {
        DebugLog(QStringLiteral("Secret key file unusable: %1").arg(FKeyFileName));
        return false;
    }
    FKey = f.readAll();
    return FKey.size() == KeySize;
}

QString TSecretStore::Protect(const QString& Plain, const QByteArray& Context)
{
    if (Plain.isEmpty())
        return QString();
    if (!LoadKey(true))
        return QString();
    QByteArray plain = Plain.toUtf8();
    const QByteArray sealed = Seal(FKey, plain, Context);
    OPENSSL_cleanse(plain.data(), size_t(plain.size()));
    if (sealed.isEmpty()) {
        DebugLog(QStringLiteral("Secret cannot be protected (%1)").arg(QString::fromLatin1(Context)));
        return QString();
    }
    return QLatin1String(Marker) + QString::fromLatin1(sealed.toBase64());
}

QString TSecretStore::Reveal(const QString& Stored, const QByteArray& Context, bool* Ok)
{
    if (Ok)
        *Ok = true;
    if (!IsProtected(Stored))
        return Stored;
    const auto decoded = QByteArray::fromBase64Encoding(Stored.mid(qsizetype(strlen(Marker))).toLatin1(),
        QByteArray::AbortOnBase64DecodingErrors);
    QByteArray plain;
    if (decoded && LoadKey(false) && Open(FKey, decoded.decoded, Context, plain)) {
        const QString text = QString::fromUtf8(plain);
        OPENSSL_cleanse(plain.data(), size_t(plain.size()));
        return text;
    }
    DebugLog(QStringLiteral("Stored secret could not be decrypted (%1)").arg(QString::fromLatin1(Context)));
    if (Ok)
        *Ok = false;
    return QString();
}
