/*
 * Fills a settings object in layers and writes the user part back. Load takes the SvrConfig values
 * in debug mode, then those of user.cfg, and last gives defaults to hosts, ports and the like that
 * are still empty or 0. Passwords pass through FSecrets in both directions, and one that cannot be
 * revealed is held in its stored form for the next save. A save writes the user fields as they
 * stand, so the file has to be read first: saving a fresh object would put blanks over the stored
 * values.
 */
#include "UClientConfig.h"

#include "ToolsUtils.h"
#include "UIniFile.h"
#include "UIniSerializer.h"
#include "USysDebugLog.h"

#include <QFileInfo>

namespace {

const QString kUserConfigFile = QStringLiteral("user.cfg");
const QString kDebugConfigFile = QStringLiteral("CntConfig.ini");
const QString kSvrSection = QStringLiteral("SvrConfig");
const QString kUserSection = QStringLiteral("userConfig");
const QString kUserListSection = QStringLiteral("userlisg"); // spelled so in the file
const QString kNetSection = QStringLiteral("NetSetting");

// Bound into the protected form, so one stored secret cannot replace the other.
const QByteArray kProxyPasswordContext = QByteArrayLiteral("user.cfg/NetSetting/FirewallPassword");
// Reading and saving must name the same context for a password, so a changed text would no longer
// match what is already in the file.
const QByteArray kUserPasswordContext = QByteArrayLiteral("user.cfg/userConfig/userpassword");

template <class T> void DefaultIfUnset(T& value, const T& dflt)
{
    // T() is the mark for unset: an empty string or 0. A Trade_Port of 0 becomes 4791 while 5000
    // stays, and a 0 written in the file counts as missing.
    if (value == T())
        value = dflt;
}

} // namespace

const TPropTable& TClientConfig::StaticProps()
{
    // Built at the first call and shared by the instances. The login window's fields are not
    // listed, so ReadObject does not fill them from SvrConfig.
    static const TPropTable t {
        PropField<&TClientConfig::KVX_Host>("KVX_Host"),
        PropField<&TClientConfig::Trade_Port>("Trade_Port"),
        PropField<&TClientConfig::Tick_Port>("Tick_Port"),
        PropField<&TClientConfig::Tick_Interval>("Tick_Interval"),
        PropField<&TClientConfig::TickCenter_Host>("TickCenter_Host"),
        PropField<&TClientConfig::TickCenter_Port>("TickCenter_Port"),
        PropField<&TClientConfig::ProxyIs>("ProxyIs"),
        PropField<&TClientConfig::ProxyHost>("ProxyHost"),
        PropField<&TClientConfig::ProxyPort>("ProxyPort"),
        PropField<&TClientConfig::ProxyUser>("ProxyUser"),
        PropField<&TClientConfig::ProxyPassword>("ProxyPassword"),
    };
    return t;
}

TClientConfig::TClientConfig()
    : TClientConfig(GetAppDir())
{
}

TClientConfig::TClientConfig(const QString& AppDir)
    : FAppDir(AppDir)
{
}

QString TClientConfig::UserConfigFileName() const
{
    return JoinPath({ FAppDir, kUserConfigFile });
}

QString TClientConfig::DebugConfigFileName() const
{
    return JoinPath({ FAppDir, kDebugConfigFile });
}

void TClientConfig::Load(bool DebugMode)
{
    if (DebugMode)
        TIniSerializer::ReadObject(DebugConfigFileName(), this, kSvrSection);
    // Runs after the debug section and assigns the proxy fields outright, so the proxy in user.cfg
    // wins over one in SvrConfig. Defaults have to come last, or they would hide what the files
    // lack.
    ReadUserConfig();
    ApplyDefaults();
}

void TClientConfig::ReadUserConfig()
{
    const TIniFile ini(UserConfigFileName());
    SYSResourceFile = ini.ReadString(kUserSection, QStringLiteral("SYSResourceFile"), QString());
    LastUser = ini.ReadString(kUserSection, QStringLiteral("lastuser"), QString());
    LastUserType = ini.ReadInteger(kUserSection, QStringLiteral("LastUserType"), 0);
    LastServer = ini.ReadInteger(kUserSection, QStringLiteral("LastServer"), 0);
    LastNet = ini.ReadInteger(kUserSection, QStringLiteral("LastNet"), 0);
    // Exactly "1" means true; a save writes "1" or an empty value, so the two sides agree.
    SavePassword = ini.ReadString(kUserSection, QStringLiteral("savepassword"), QString()) == QLatin1String("1");
    const QString storedUser = ini.ReadString(kUserSection, QStringLiteral("userpassword"), QString());
    bool revealed = true;
    UserPassword = FSecrets.Reveal(storedUser, kUserPasswordContext, &revealed);
    // Kept only when Reveal reports failure. After a success it is cleared, so that emptying the
    // password and saving really stores an empty one.
    FUnreadUserPassword = revealed ? QString() : storedUser;
    UserList = ini.ReadSection(kUserListSection);
    ProxyIs = ini.ReadInteger(kNetSection, QStringLiteral("FirewallTypes"), 0);
    ProxyHost = ini.ReadString(kNetSection, QStringLiteral("FirewallHost"), QString());
    // The 1080 stands in for a missing key only. ApplyDefaults leaves the proxy alone, so a stored
    // 0 stays 0.
    ProxyPort = ini.ReadInteger(kNetSection, QStringLiteral("FirewallPort"), 1080);
    ProxyUser = ini.ReadString(kNetSection, QStringLiteral("FirewallUser"), QString());
    const QString storedProxy = ini.ReadString(kNetSection, QStringLiteral("FirewallPassword"), QString());
    ProxyPassword = FSecrets.Reveal(storedProxy, kProxyPasswordContext, &revealed);
    FUnreadProxyPassword = revealed ? QString() : storedProxy;
}

void TClientConfig::ApplyDefaults()
{
    DefaultIfUnset(KVX_Host, QStringLiteral("127.0.0.1"));
    DefaultIfUnset(Trade_Port, 4791);
    DefaultIfUnset(Tick_Port, 4792);
    DefaultIfUnset(Tick_Interval, 500);
    DefaultIfUnset(TickCenter_Host, QStringLiteral("127.0.0.1"));
    DefaultIfUnset(TickCenter_Port, 4792);
    DefaultIfUnset(SYSResourceFile, QStringLiteral("Simplified"));
    DefaultIfUnset(SparePort, 4793);
}

bool TClientConfig::StoredForm(const QString& plain, const QString& unread, const QByteArray& context, QString& out)
{
    // An empty password does not mean the stored one is to go: unread holds the protected text
    // that could not be revealed, and it is written back unchanged. With both empty, an empty
    // value is stored and that is still a success.
    if (plain.isEmpty()) {
        out = unread;
        return true;
    }
    out = FSecrets.Protect(plain, context);
    return !out.isEmpty();
}

bool TClientConfig::SaveUserConfig()
{
    // Both secrets first: writing an empty value in place of a password that
    // cannot be protected would lose it while the save reports success.
    QString userPassword, proxyPassword;
    if (!StoredForm(UserPassword, FUnreadUserPassword, kUserPasswordContext, userPassword)
        || !StoredForm(ProxyPassword, FUnreadProxyPassword, kProxyPasswordContext, proxyPassword)) {
        DebugLog(QStringLiteral("User settings not saved: a password cannot be protected (key file %1)")
                     .arg(FSecrets.KeyFileName()));
        return false;
    }
    TIniFile ini(UserConfigFileName());
    ini.WriteString(kUserSection, QStringLiteral("SYSResourceFile"), SYSResourceFile);
    ini.WriteString(kUserSection, QStringLiteral("lastuser"), LastUser);
    ini.WriteInteger(kUserSection, QStringLiteral("LastUserType"), LastUserType);
    ini.WriteInteger(kUserSection, QStringLiteral("LastServer"), LastServer);
    ini.WriteInteger(kUserSection, QStringLiteral("LastNet"), LastNet);
    ini.WriteString(kUserSection, QStringLiteral("savepassword"), SavePassword ? QStringLiteral("1") : QString());
    ini.WriteString(kUserSection, QStringLiteral("userpassword"), userPassword);

    // Compared without case: with "Bob" in the list, a login as "BOB" adds no second entry.
    if (!LastUser.isEmpty() && !UserList.contains(LastUser, Qt::CaseInsensitive))
        UserList << LastUser;
    // Erased before writing, since names taken out of UserList would otherwise stay in the file as
    // old keys. Each name is both key and value.
    ini.EraseSection(kUserListSection);
    for (const QString& user : std::as_const(UserList))
        ini.WriteString(kUserListSection, user, user);

    ini.WriteInteger(kNetSection, QStringLiteral("FirewallTypes"), ProxyIs);
    ini.WriteString(kNetSection, QStringLiteral("FirewallHost"), ProxyHost);
    ini.WriteInteger(kNetSection, QStringLiteral("FirewallPort"), ProxyPort);
    ini.WriteString(kNetSection, QStringLiteral("FirewallUser"), ProxyUser);
    ini.WriteString(kNetSection, QStringLiteral("FirewallPassword"), proxyPassword);
    if (ini.UpdateFile())
        return true;
    DebugLog(QStringLiteral("User settings not saved: %1").arg(UserConfigFileName()));
    return false;
}

bool TClientConfig::ReadDesignMode() const
{
    // A missing file gives false without being opened.
    const QString file = DebugConfigFileName();
    return QFileInfo::exists(file) && IniReadBool(file, QStringLiteral("Client"), QStringLiteral("Debug"), false);
}
