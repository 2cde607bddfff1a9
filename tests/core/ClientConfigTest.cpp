/*
 * Checks how client settings are read from a folder and written back: CntConfig.ini supplies
 * server addresses when debugging, user.cfg holds the user's choices, and a separate key file
 * protects stored passwords. Each test puts the files it needs into a temporary folder, points a
 * TClientConfig at that folder, and then looks at its fields, the rewritten user.cfg or the log. A
 * second, freshly built object shows what reached the disk, not what stayed in memory. The key
 * file name is set before any load or save, so that keys stay inside the temporary folder too.
 */
#include "UClientConfig.h"
#include "UIniFile.h"
#include "USysDebugLog.h"
#include "UTextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class ClientConfigTest : public ::testing::Test {
protected:
    // The folder must be valid before the log name is built from it. Logging into it gives each
    // test its own log, so LogText cannot find a message left by another test.
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        SetDebugLogFileName(FDir.filePath("test.log"));
    }
    // Runs while FDir still exists; the folder is deleted later, together with the fixture, and
    // logging must have let go of it by then.
    void TearDown() override { SetDebugLogFileName(QString()); }

    // Nothing is loaded yet: the caller chooses when and how to call Load. Two objects with the
    // same keyName share one key and can read each other's passwords; a different name plays the
    // part of another user.
    TClientConfig NewConfig(const char* keyName = "secret.key") const
    {
        TClientConfig c(FDir.path());
        c.SetSecretKeyFileName(FDir.filePath(QString::fromLatin1(keyName)));
        return c;
    }
    // Opening for writing truncates, so a repeated call replaces the whole file and each round of
    // a loop starts from known content. The text goes through EncodeAnsi, the counterpart of the
    // DecodeAnsi in UserCfgText.
    void Write(const char* name, const QString& text) const
    {
        QFile f(FDir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(EncodeAnsi(text));
    }
    // A file that cannot be opened reads as an empty string. Checking that some text is absent
    // therefore proves something only after a save that returned true.
    QString UserCfgText() const
    {
        QFile f(FDir.filePath("user.cfg"));
        return f.open(QIODevice::ReadOnly) ? DecodeAnsi(f.readAll()) : QString();
    }
    // Bytes are returned undecoded, which is why a path looked for in the log is first turned into
    // UTF-8.
    QByteArray LogText() const
    {
        QFile f(FDir.filePath("test.log"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir FDir;
};

} // namespace

TEST_F(ClientConfigTest, DefaultsWithoutFiles)
{
    TClientConfig c = NewConfig();
    // Debug loading is asked for although there is no CntConfig.ini, so the defaults must also
    // hold on that path.
    c.Load(true);
    EXPECT_EQ(c.KVX_Host, "127.0.0.1");
    EXPECT_EQ(c.Trade_Port, 4791);
    EXPECT_EQ(c.Tick_Port, 4792);
    EXPECT_EQ(c.Tick_Interval, 500);
    EXPECT_EQ(c.TickCenter_Host, "127.0.0.1");
    EXPECT_EQ(c.TickCenter_Port, 4792);
    EXPECT_EQ(c.SparePort, 4793);
    EXPECT_EQ(c.SYSResourceFile, "Simplified");
    EXPECT_EQ(c.ProxyPort, 1080);
    EXPECT_EQ(c.ProxyIs, 0);
    EXPECT_TRUE(c.ProxyHost.isEmpty() && c.ProxyUser.isEmpty() && c.ProxyPassword.isEmpty());
    EXPECT_TRUE(c.LastUser.isEmpty());
    EXPECT_EQ(c.LastUserType + c.LastServer + c.LastNet, 0);
    EXPECT_FALSE(c.SavePassword);
    EXPECT_TRUE(c.UserList.isEmpty());
    EXPECT_FALSE(c.ReadDesignMode());
    // Loading must not create the settings file; that is left to SaveUserConfig.
    EXPECT_FALSE(QFile::exists(FDir.filePath("user.cfg")));
}

TEST_F(ClientConfigTest, PublishedPropertiesFollowTheNameRule)
{
    QStringList names;
    for (const TPropInfo& p : TClientConfig::StaticProps())
        names << p.Name;
    // The lists are compared element by element, so order counts as well as content. Names follow
    // character codes: TickCenter_Host comes before Tick_Interval because 'C' (0x43) is below '_'
    // (0x5F). Publishing another property means extending this list at the right place.
    EXPECT_EQ(names,
        (QStringList { "KVX_Host", "ProxyHost", "ProxyIs", "ProxyPassword", "ProxyPort", "ProxyUser", "TickCenter_Host",
            "TickCenter_Port", "Tick_Interval", "Tick_Port", "Trade_Port" }));
}

TEST_F(ClientConfigTest, DebugTakesServerAddressesFromSvrConfig)
{
    // The section mixes readable values, an unreadable number (Tick_Interval=fast) and missing
    // keys (Trade_Port, Tick_Port). The last two kinds fall back to the defaults 500, 4791 and
    // 4792. The proxy entries are there to be ignored.
    Write("CntConfig.ini",
        QStringLiteral("[SvrConfig]\r\nKVX_Host=10.1.2.3\r\nTick_Interval=fast\r\nTickCenter_Port=5000\r\n"
                       "ProxyHost=debug-proxy\r\nProxyIs=2\r\n[Client]\r\nDebug=1\r\n"));
    Write("user.cfg", QStringLiteral("[NetSetting]\r\nFirewallUser=u\r\n"));

    TClientConfig debug = NewConfig();
    debug.Load(true);
    EXPECT_EQ(debug.KVX_Host, "10.1.2.3");
    EXPECT_EQ(debug.Trade_Port, 4791);
    EXPECT_EQ(debug.Tick_Port, 4792);
    EXPECT_EQ(debug.Tick_Interval, 500);
    EXPECT_EQ(debug.TickCenter_Port, 5000);
    // The proxy always comes from the user settings.
    EXPECT_TRUE(debug.ProxyHost.isEmpty());
    EXPECT_EQ(debug.ProxyIs, 0);
    EXPECT_EQ(debug.ProxyUser, "u");
    EXPECT_EQ(debug.ProxyPort, 1080);
    EXPECT_TRUE(debug.ReadDesignMode());

    // The same files are loaded again without the debug argument. Debug=1 is still in
    // CntConfig.ini, yet the port is 4792 and not 5000: the argument to Load decides, not the
    // file.
    TClientConfig normal = NewConfig();
    normal.Load(false);
    EXPECT_EQ(normal.KVX_Host, "127.0.0.1");
    EXPECT_EQ(normal.TickCenter_Port, 4792);
}

TEST_F(ClientConfigTest, ReadsTheUserSettings)
{
    // LastServer=x and FirewallPort=bad are not numbers and must give the defaults 0 and 1080
    // without disturbing their neighbours. In [userlisg] the keys are the user names; their values
    // play no part, so an empty one still counts.
    Write("user.cfg",
        QStringLiteral("[userConfig]\r\nSYSResourceFile=English\r\nlastuser=\u674e\u56db\r\nLastUserType=1\r\n"
                       "LastServer=x\r\nLastNet=2\r\n[userlisg]\r\nz=ignored\r\n\u674e\u56db=\r\nA=a\r\n"
                       "[NetSetting]\r\nFirewallTypes=4\r\nFirewallHost=proxy.lan\r\nFirewallPort=bad\r\n"));
    TClientConfig c = NewConfig();
    c.Load(false);
    EXPECT_EQ(c.SYSResourceFile, "English");
    EXPECT_EQ(c.LastUser, QStringLiteral("\u674e\u56db"));
    EXPECT_EQ(c.LastUserType, 1);
    EXPECT_EQ(c.LastServer, 0);
    EXPECT_EQ(c.LastNet, 2);
    // File order is kept: z stays ahead of A.
    EXPECT_EQ(c.UserList, (QStringList { "z", QStringLiteral("\u674e\u56db"), "A" }));
    EXPECT_EQ(c.ProxyIs, 4);
    EXPECT_EQ(c.ProxyHost, "proxy.lan");
    EXPECT_EQ(c.ProxyPort, 1080);
}

TEST_F(ClientConfigTest, SavingAddsTheLastUserOnce)
{
    // "b" matches the stored "B" regardless of case, so nothing is added and the old spelling
    // stays. "c" is new and goes to the end. An empty name must not become an entry.
    struct Case {
        const char* lastUser;
        QStringList keys;
    } cases[] = {
        { "b", { "a", "B" } },
        { "c", { "a", "B", "c" } },
        { "", { "a", "B" } },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.lastUser);
        // Written anew for each case; otherwise the "c" saved in the second round would still be
        // listed in the third.
        Write("user.cfg", QStringLiteral("[userlisg]\r\na=a\r\nB=B\r\n"));
        TClientConfig c = NewConfig();
        c.Load(false);
        c.LastUser = QString::fromLatin1(k.lastUser);
        ASSERT_TRUE(c.SaveUserConfig());
        const TIniFile ini(FDir.filePath("user.cfg"));
        EXPECT_EQ(ini.ReadSection("userlisg"), k.keys);
        // Every entry carries its own name as its value, the newly added one included, as in c=c.
        for (const QString& key : k.keys)
            EXPECT_EQ(ini.ReadString("userlisg", key, ""), key);
    }
}

TEST_F(ClientConfigTest, SavePasswordIsTrueOnlyForOne)
{
    // False is written as an empty value, not as 0. The line break belongs to the expected text,
    // because "savepassword=" alone would also be found in "savepassword=1".
    struct Case {
        const char* text;
        bool value;
        const char* written;
    } cases[] = { { "1", true, "savepassword=1" }, { "yes", false, "savepassword=\r\n" },
        { "0", false, "savepassword=\r\n" }, { "", false, "savepassword=\r\n" } };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        Write("user.cfg", QStringLiteral("[userConfig]\r\nsavepassword=%1\r\n").arg(QString::fromLatin1(k.text)));
        TClientConfig c = NewConfig();
        c.Load(false);
        EXPECT_EQ(c.SavePassword, k.value);
        ASSERT_TRUE(c.SaveUserConfig());
        EXPECT_TRUE(UserCfgText().contains(QString::fromLatin1(k.written)));
    }
}

TEST_F(ClientConfigTest, PlainPasswordsAreWrittenBackProtected)
{
    // Both values are in plain form. Load has to accept them as they stand, and the next save has
    // to replace them with protected ones.
    Write("user.cfg",
        QStringLiteral("[userConfig]\r\nuserpassword=old-user-pw\r\n[NetSetting]\r\nFirewallPassword=old-proxy-pw\r\n"));
    TClientConfig c = NewConfig();
    c.Load(false);
    EXPECT_EQ(c.UserPassword, "old-user-pw");
    EXPECT_EQ(c.ProxyPassword, "old-proxy-pw");
    ASSERT_TRUE(c.SaveUserConfig());

    const QString text = UserCfgText();
    EXPECT_FALSE(text.contains("old-user-pw"));
    EXPECT_FALSE(text.contains("old-proxy-pw"));
    const TIniFile ini(FDir.filePath("user.cfg"));
    EXPECT_TRUE(TSecretStore::IsProtected(ini.ReadString("NetSetting", "FirewallPassword", "")));
    EXPECT_TRUE(TSecretStore::IsProtected(ini.ReadString("userConfig", "userpassword", "")));

    // Uses the same key file as the first object, so the protected values must decrypt to the
    // original passwords.
    TClientConfig again = NewConfig();
    again.Load(false);
    EXPECT_EQ(again.UserPassword, "old-user-pw");
    EXPECT_EQ(again.ProxyPassword, "old-proxy-pw");

    // Another user's key cannot read them.
    TClientConfig stranger = NewConfig("other.key");
    stranger.Load(false);
    EXPECT_TRUE(stranger.ProxyPassword.isEmpty());
    EXPECT_TRUE(stranger.UserPassword.isEmpty());
}

TEST_F(ClientConfigTest, TamperedOrSwappedPasswordsReadAsEmpty)
{
    TClientConfig c = NewConfig();
    c.ProxyPassword = "pw-proxy-9731";
    c.UserPassword = "pw-user-4682";
    ASSERT_TRUE(c.SaveUserConfig());
    TIniFile ini(FDir.filePath("user.cfg"));
    const QString proxy = ini.ReadString("NetSetting", "FirewallPassword", "");
    QString tampered = proxy;
    // Swaps one character for a different one: 'A' becomes 'B', anything else becomes 'A'. The
    // value is thus sure to change while its length stays the same.
    tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    ini.WriteString("NetSetting", "FirewallPassword", tampered);
    // This value is intact and was made with the right key, so an empty result shows that a
    // protected value is tied to the setting it was made for.
    ini.WriteString("userConfig", "userpassword", proxy); // the other setting's value
    ASSERT_TRUE(ini.UpdateFile());

    TClientConfig back = NewConfig();
    back.Load(false);
    EXPECT_TRUE(back.ProxyPassword.isEmpty());
    EXPECT_TRUE(back.UserPassword.isEmpty());
    // Both passwords begin with "pw-", so one search shows that neither was logged.
    EXPECT_FALSE(LogText().contains("pw-"));
    EXPECT_TRUE(LogText().contains("could not be decrypted"));
}

TEST_F(ClientConfigTest, SaveRoundTripsAndKeepsOtherSections)
{
    // A comment and a foreign section precede anything the save writes; the final text must still
    // begin with exactly these lines.
    Write("user.cfg", QStringLiteral("; kept\r\n[Other]\r\nx=1\r\n"));
    TClientConfig c = NewConfig();
    c.Load(false);
    c.SYSResourceFile = QStringLiteral("\u7b80\u4f53\u4e2d\u6587");
    c.LastUser = QStringLiteral("\u738b\u4e94");
    c.LastUserType = 1;
    c.LastServer = 3;
    c.LastNet = 2;
    c.ProxyIs = 2;
    c.ProxyHost = "socks.lan";
    c.ProxyPort = 1081;
    c.ProxyUser = "pu";
    c.SavePassword = true;
    ASSERT_TRUE(c.SaveUserConfig());

    TClientConfig b = NewConfig();
    b.Load(false);
    EXPECT_EQ(b.SYSResourceFile, c.SYSResourceFile);
    EXPECT_EQ(b.LastUser, c.LastUser);
    EXPECT_EQ(b.UserList, QStringList { c.LastUser });
    EXPECT_EQ(std::tuple(b.LastUserType, b.LastServer, b.LastNet, b.ProxyIs, b.ProxyPort), std::tuple(1, 3, 2, 2, 1081));
    EXPECT_EQ(b.ProxyHost, "socks.lan");
    EXPECT_EQ(b.ProxyUser, "pu");
    EXPECT_TRUE(b.SavePassword);
    EXPECT_TRUE(UserCfgText().startsWith("; kept\r\n[Other]\r\nx=1\r\n"));
    EXPECT_FALSE(QFile::exists(FDir.filePath("secret.key"))) << "no key while no password is stored";
}

TEST_F(ClientConfigTest, FailedSaveIsLoggedAndReturnsFalse)
{
    ASSERT_TRUE(QDir(FDir.path()).mkdir("user.cfg")); // cannot be replaced by a file
    TClientConfig c = NewConfig();
    c.Load(false);
    c.LastUser = "u";
    EXPECT_FALSE(c.SaveUserConfig());
    EXPECT_TRUE(LogText().contains("User settings not saved"));
}

// The key file cannot be made (its folder would be a file): the save refuses
// and the settings file, with its plain password of an older installation,
// stays as it was.
TEST_F(ClientConfigTest, SaveThatCannotProtectAPasswordKeepsTheOldFile)
{
    Write("user.cfg", QStringLiteral("[userConfig]\r\nlastuser=OLD\r\n[NetSetting]\r\nFirewallPassword=old-plain\r\n"));
    Write("blocker", QStringLiteral("a file, not a folder"));
    const QString before = UserCfgText();
    TClientConfig c = NewConfig("blocker/secret.key");
    c.Load(false);
    // A plain password needs no decryption, so it loads even though the key file is out of reach.
    ASSERT_EQ(c.ProxyPassword, "old-plain");
    c.LastUser = "NEW";
    EXPECT_FALSE(c.SaveUserConfig());
    // Comparing the whole text shows that the save is all or nothing: lastuser stays OLD as well,
    // not just the password.
    EXPECT_EQ(UserCfgText(), before);
    EXPECT_TRUE(LogText().contains("a password cannot be protected"));

    // Without a password to protect the save goes through.
    c.ProxyPassword.clear();
    // The key path is as unusable as before, so the key must be needed only when there is a
    // password to protect.
    EXPECT_TRUE(c.SaveUserConfig());
    EXPECT_TRUE(UserCfgText().contains("lastuser=NEW"));
}

TEST_F(ClientConfigTest, DamagedKeyFileIsSetAsideAndStoredPasswordsKept)
{
    struct Case {
        const char* name;
        int keepBytes;
    } cases[] = { { "truncated", 10 }, { "empty", 0 } };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const QString keyDir = FDir.filePath(QString::fromLatin1(k.name));
        const QString keyFile = keyDir + "/secret.key";
        // Each case has a key folder of its own that does not exist yet; the first save has to
        // create it along with the key.
        TClientConfig first(FDir.path());
        first.SetSecretKeyFileName(keyFile);
        first.ProxyPassword = "proxy-pw-1";
        first.UserPassword = "user-pw-1";
        ASSERT_TRUE(first.SaveUserConfig());
        const TIniFile saved(FDir.filePath("user.cfg"));
        const QString proxyStored = saved.ReadString("NetSetting", "FirewallPassword", "");
        const QString userStored = saved.ReadString("userConfig", "userpassword", "");
        ASSERT_TRUE(TSecretStore::IsProtected(proxyStored));
        QFile key(keyFile);
        ASSERT_TRUE(key.open(QIODevice::ReadWrite));
        ASSERT_TRUE(key.resize(k.keepBytes));
        key.close();

        TClientConfig c(FDir.path());
        c.SetSecretKeyFileName(keyFile);
        c.Load(false);
        EXPECT_TRUE(c.ProxyPassword.isEmpty());
        EXPECT_EQ(QFileInfo(keyFile + ".damaged").size(), k.keepBytes) << "the old key is kept aside";
        EXPECT_TRUE(LogText().contains("set aside as " + (keyFile + ".damaged").toUtf8()));

        ASSERT_TRUE(c.SaveUserConfig());
        const TIniFile after(FDir.filePath("user.cfg"));
        // Both passwords were empty in memory after the failed decryption, yet the save must not
        // take that for a user clearing them. Overwriting here would destroy values that still
        // belong to the old key.
        EXPECT_EQ(after.ReadString("NetSetting", "FirewallPassword", ""), proxyStored);
        EXPECT_EQ(after.ReadString("userConfig", "userpassword", ""), userStored);

        // A password entered now is kept under the new key.
        c.ProxyPassword = "proxy-pw-2";
        ASSERT_TRUE(c.SaveUserConfig());
        EXPECT_EQ(QFileInfo(keyFile).size(), TSecretStore::KeySize) << "a new key";
        TClientConfig next(FDir.path());
        next.SetSecretKeyFileName(keyFile);
        next.Load(false);
        EXPECT_EQ(next.ProxyPassword, "proxy-pw-2");
        // No user password was entered, so its old stored text survives while the proxy password
        // beside it is already under the new key.
        EXPECT_EQ(TIniFile(FDir.filePath("user.cfg")).ReadString("userConfig", "userpassword", ""), userStored);
    }
}

TEST_F(ClientConfigTest, KeyFileAndFolderOpenToOthersAreTightened)
{
    const QString keyDir = FDir.filePath("keys");
    const QString keyFile = keyDir + "/secret.key";
    TClientConfig first(FDir.path());
    first.SetSecretKeyFileName(keyFile);
    first.ProxyPassword = "proxy-pw-1";
    ASSERT_TRUE(first.SaveUserConfig());
    ASSERT_EQ(::chmod(QFile::encodeName(keyFile).constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(keyDir).constData(), 0755), 0);

    TClientConfig c(FDir.path());
    c.SetSecretKeyFileName(keyFile);
    // Load must both tighten the permissions and still use the key, as the decrypted password
    // shows.
    c.Load(false);
    EXPECT_EQ(c.ProxyPassword, "proxy-pw-1");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(keyFile).constData(), &st), 0);
    // The mask drops the file type bits: a regular file with mode 0100600 compares as 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(keyDir).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(LogText().contains("Secret key file was open to others (644), now 600"));
    EXPECT_TRUE(LogText().contains("Secret key folder was open to others (755), now 700"));
}

TEST_F(ClientConfigTest, DesignModeNeedsTheClientDebugValue)
{
    Write("CntConfig.ini", QStringLiteral("[Client]\r\nDebug=0\r\n"));
    // ReadDesignMode is asked without a Load before it, so it must not depend on one.
    EXPECT_FALSE(NewConfig().ReadDesignMode());
    // Lower-case section and key names must match too.
    Write("CntConfig.ini", QStringLiteral("[client]\r\ndebug=1\r\n"));
    EXPECT_TRUE(NewConfig().ReadDesignMode());
}
