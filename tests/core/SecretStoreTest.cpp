/*
 * Checks that TSecretStore encrypts text into a marked string and reads it back, with key files
 * kept in a temporary directory for each test. The first test follows one secret through Protect
 * and back through a second store on the same key file. The second feeds Reveal values that must
 * fail, then reads the log they left. Both redirect the program-wide debug log into their
 * directory and reset its name at the end.
 */
#include "USecretStore.h"
#include "USysDebugLog.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const QByteArray kCtx = QByteArrayLiteral("test/ctx");

// The offset steps over the plain marker first. 'A' becomes 'B' and any other digit becomes 'A',
// so the character always changes yet stays valid base64, which keeps this case apart from the
// "not base64" one.
QString Tamper(QString stored)
{
    // Flip one base64 digit inside the ciphertext.
    const qsizetype at = qsizetype(strlen(TSecretStore::Marker)) + 20;
    stored[at] = stored[at] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    return stored;
}

} // namespace

TEST(SecretStore, ProtectsUnderAPrivateKeyFile)
{
    QTemporaryDir dir;
    SetDebugLogFileName(dir.filePath("test.log"));
    const QString keyFile = dir.filePath("cfg/secret.key");
    TSecretStore store(keyFile);

    EXPECT_EQ(store.Protect("", kCtx), "");
    EXPECT_FALSE(QFileInfo::exists(keyFile)) << "no key for an empty value";

    const QString secret = QStringLiteral("p\u00e4ss \u5bc6\u7801");
    const QString a = store.Protect(secret, kCtx);
    const QString b = store.Protect(secret, kCtx);
    ASSERT_TRUE(TSecretStore::IsProtected(a));
    EXPECT_NE(a, b) << "fresh nonce per value";
    EXPECT_FALSE(a.contains(QStringLiteral("p\u00e4ss")));
    EXPECT_EQ(QFileInfo(keyFile).size(), TSecretStore::KeySize);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(keyFile).constData(), &st), 0);
    // The mask drops the file type bits; what remains must be read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A second store (next program run) reads the same key.
    TSecretStore later(keyFile);
    bool ok = false;
    EXPECT_EQ(later.Reveal(a, kCtx, &ok), secret);
    EXPECT_TRUE(ok);
    SetDebugLogFileName(QString());
}

TEST(SecretStore, ValuesThatDoNotDecryptReadAsEmpty)
{
    QTemporaryDir dir;
    SetDebugLogFileName(dir.filePath("test.log"));
    TSecretStore store(dir.filePath("one.key"));
    const QString stored = store.Protect("hunter2", kCtx);
    const QString marker = QLatin1String(TSecretStore::Marker);

    TSecretStore otherKey(dir.filePath("two.key"));
    // Without this call the "other key" case would have no key file and would only repeat the "no
    // key file" case.
    otherKey.Protect("x", kCtx); // creates its own key
    TSecretStore noKey(dir.filePath("absent.key"));

    struct Case {
        const char* what;
        TSecretStore* store;
        QString value;
        QByteArray ctx;
    } cases[] = {
        { "tampered", &store, Tamper(stored), kCtx },
        { "cut short", &store, stored.left(stored.size() - 8), kCtx },
        { "not base64", &store, marker + "!!!!", kCtx },
        { "marker only", &store, marker, kCtx },
        { "other setting", &store, stored, "other/ctx" },
        { "other key", &otherKey, stored, kCtx },
        { "no key file", &noKey, stored, kCtx },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as true, so the check below passes only if Reveal itself writes false.
        bool ok = true;
        EXPECT_EQ(c.store->Reveal(c.value, c.ctx, &ok), "");
        EXPECT_FALSE(ok);
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("absent.key"))) << "reading never creates a key";

    // A plain value from an older file is taken as it stands.
    bool ok = false;
    EXPECT_EQ(store.Reveal("plain old", kCtx, &ok), "plain old");
    EXPECT_TRUE(ok);

    QFile log(dir.filePath("test.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("could not be decrypted"));
    EXPECT_FALSE(text.contains("hunter2"));
    SetDebugLogFileName(QString());
}
