/*
 * Turns text into marked, sealed strings and back, using a key that is read from its file only
 * when first needed. Protect and Reveal both get the key through LoadKey, which keeps it in FKey
 * for later calls; only Protect lets a missing key file be created. LoadKey tightens permissions
 * first, then reads the file, moves an unusable one aside, and finally creates and reads a new
 * one. Seal and Open do the cipher work on a single buffer of nonce, ciphertext and tag. Failures
 * come back as empty text or false, and log lines name the context or the path.
 */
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

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Both sizes are part of the stored layout, so changing either makes existing values unreadable. A
// 5-byte password seals to 12 + 5 + 16 = 33 bytes, which is 44 base64 characters after the marker.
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
    // GCM ciphertext is as long as the plaintext, so the whole result can be allocated now and
    // each part written in place.
    QByteArray out(kNonceSize + plain.size() + kTagSize, '\0');
    // Every call draws a new nonce, because GCM loses its protection when a nonce repeats under
    // the same key.
    if (RAND_bytes(U(out), kNonceSize) != 1)
        return {};
    CipherCtx ctx = NewCtx();
    int len = 0;
    unsigned char* ct = U(out) + kNonceSize;
    // The calls must keep this order: key and nonce, context, text, final, tag. A null output
    // pointer marks the context as authenticated but not encrypted. It is not stored, so Open has
    // to be given the same bytes again.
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
    // Anything under 28 bytes cannot hold a nonce and a tag, and would make ctLen negative.
    // Exactly 28 bytes is accepted and stands for an empty text.
    if (sealed.size() < kNonceSize + kTagSize)
        return false;
    const int ctLen = int(sealed.size()) - kNonceSize - kTagSize;
    plain = QByteArray(ctLen, '\0');
    QByteArray tag = sealed.right(kTagSize);
    CipherCtx ctx = NewCtx();
    int len = 0;
    int total = 0;
    // The expected tag has to be set before the final call, which is the one that compares it.
    // Until that call succeeds, plain holds unverified bytes.
    const bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, U(key), U(sealed)) == 1
        && EVP_DecryptUpdate(ctx.get(), nullptr, &len, U(aad), int(aad.size())) == 1
        && EVP_DecryptUpdate(ctx.get(), U(plain), &len, U(sealed) + kNonceSize, ctLen) == 1
        && (total = len, EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, U(tag)) == 1)
        && EVP_DecryptFinal_ex(ctx.get(), U(plain) + total, &len) > 0;
    // Unverified output is wiped, so a caller gets either the authenticated text or nothing.
    if (!ok) {
        OPENSSL_cleanse(plain.data(), size_t(plain.size()));
        plain.clear();
    }
    return ok;
}

// Sets Path to Mode when its group or others have any right to it; logs
// what it did or could not do.
void RestrictToOwner(const QString& path, mode_t mode, const char* what)
{
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    // The mask 077 picks the group and other bits: 0644 leaves 044 and is tightened, 0600 leaves 0
    // and is not touched. A path that cannot be examined is skipped without a log line.
    if (::stat(native.constData(), &st) != 0 || (st.st_mode & 077) == 0)
        return;
    const mode_t was = st.st_mode & 0777;
    if (::chmod(native.constData(), mode) == 0)
        DebugLog(QStringLiteral("Secret key %1 was open to others (%2), now %3: %4")
                     .arg(QLatin1String(what), QString::number(was, 8), QString::number(mode, 8), path));
    else
        DebugLog(QStringLiteral("Secret key %1 is open to others (%2) and cannot be tightened: %3")
                     .arg(QLatin1String(what), QString::number(was, 8), path));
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
        // Only a folder made here is restricted at this point, and only the last one of the path;
        // LoadKey has TightenPermissions look at a folder that already exists.
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // A temporary file is created with mode 0600; it is moved into place only
    // when complete, and never over a key another process made meanwhile.
    QTemporaryFile tmp(dir + QStringLiteral("/.secret-XXXXXX"));
    if (!tmp.open())
        return false;
    QByteArray key(KeySize, '\0');
    // The key is synced to disk before the rename, so a crash cannot leave the final name on a
    // file whose content was never written.
    const bool written = RAND_bytes(U(key), KeySize) == 1 && tmp.write(key) == KeySize && tmp.flush()
        && ::fsync(tmp.handle()) == 0;
    OPENSSL_cleanse(key.data(), size_t(key.size()));
    if (!written)
        return false;
    tmp.close();
    // Auto-removal must be off before the rename, or the destructor would delete the key just put
    // in place. The failure path therefore removes the temporary file itself.
    tmp.setAutoRemove(false);
    if (tmp.rename(FKeyFileName))
        return true;
    tmp.remove();
    // The rename fails when the target exists. A key file made by another process in the meantime
    // counts as success, and LoadKey then reads that one.
    return QFileInfo::exists(FKeyFileName);
}

void TSecretStore::TightenPermissions() const
{
    const QFileInfo fi(FKeyFileName);
    if (QFileInfo(fi.absolutePath()).isDir())
        RestrictToOwner(fi.absolutePath(), 0700, "folder");
    if (fi.isFile())
        RestrictToOwner(FKeyFileName, 0600, "file");
}

bool TSecretStore::ReadKeyFile()
{
    QFile f(FKeyFileName);
    if (!f.open(QIODevice::ReadOnly) || f.size() != KeySize)
        return false;
    // Asking for one byte more than a key reveals a file that grew after the size check.
    QByteArray key = f.read(KeySize + 1);
    if (key.size() != KeySize) {
        OPENSSL_cleanse(key.data(), size_t(key.size()));
        return false;
    }
    FKey = key;
    OPENSSL_cleanse(key.data(), size_t(key.size()));
    return true;
}

// A key file that holds no key (cut short, empty, unreadable) is kept under
// another name: the values it protected may still matter to someone.
void TSecretStore::SetAside()
{
    QString aside = FKeyFileName + QStringLiteral(".damaged");
    // Tries ".damaged", then ".damaged-2" up to ".damaged-999". QFile::rename does not overwrite,
    // so an earlier set-aside file survives even when all names are taken.
    for (int n = 2; QFileInfo::exists(aside) && n < 1000; ++n)
        aside = FKeyFileName + QStringLiteral(".damaged-%1").arg(n);
    if (QFile::rename(FKeyFileName, aside))
        DebugLog(QStringLiteral("Secret key file damaged, set aside as %1").arg(aside));
    else
        DebugLog(QStringLiteral("Secret key file damaged and cannot be set aside: %1").arg(FKeyFileName));
}

bool TSecretStore::LoadKey(bool CreateIfMissing)
{
    if (FKey.size() == KeySize)
        return true;
    if (FKeyFileName.isEmpty())
        return false;
    TightenPermissions();
    if (QFileInfo::exists(FKeyFileName)) {
        if (ReadKeyFile())
            return true;
        SetAside();
        // The file is still there, so it could not be moved; stopping here leaves it as it is.
        if (QFileInfo::exists(FKeyFileName))
            return false;
    }
    // Reveal ends here when there is no key file: a newly made key could not decrypt values sealed
    // under another one.
    if (!CreateIfMissing)
        return false;
    // The new key is read back from the file instead of being handed over in memory, so two
    // processes starting together both end up with the key that won the rename.
    if (!CreateKeyFile() || !ReadKeyFile()) {
        DebugLog(QStringLiteral("Secret key file cannot be created: %1").arg(FKeyFileName));
        return false;
    }
    return true;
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
    // Set first so that a plain value counts as success; only the failure path at the end changes
    // it.
    if (Ok)
        *Ok = true;
    if (!IsProtected(Stored))
        return Stored;
    // Strict decoding makes a damaged character an error instead of skipping it and passing on
    // shortened data.
    const auto decoded = QByteArray::fromBase64Encoding(Stored.mid(qsizetype(strlen(Marker))).toLatin1(),
        QByteArray::AbortOnBase64DecodingErrors);
    QByteArray plain;
    // Context must match the bytes given to Protect, otherwise the tag check in Open fails. Bad
    // base64, a missing key and a failed tag all end in the same log line and result.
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
