#pragma once
#include "URecord.h"
#include "USecretStore.h"

#include <QString>
#include <QStringList>

// The terminal's local settings: server addresses and proxy (the published
// properties, also the keys of "SvrConfig" in "CntConfig.ini") and what the
// login window remembers between runs ("user.cfg"). Both files live in the
// program folder. GUI thread only.
class TClientConfig final : public TRecord {
    VEL_RECORD(TClientConfig)
public:
    // Program folder from GetAppDir.
    TClientConfig();
    explicit TClientConfig(const QString& AppDir);

    // Published; the table order follows the record name rule.
    QString KVX_Host;
    int Trade_Port = 0;
    int Tick_Port = 0;
    int Tick_Interval = 0; // kept and defaulted, not used
    QString TickCenter_Host;
    int TickCenter_Port = 0;
    int ProxyIs = 0;
    QString ProxyHost;
    int ProxyPort = 0;
    QString ProxyUser;
    QString ProxyPassword;

    // Remembered by the login window.
    QString SYSResourceFile;
    QString LastUser;
    int LastUserType = 0;
    int LastServer = 0;
    int LastNet = 0;
    QStringList UserList;
    bool SavePassword = false; // kept and written back, not used
    QString UserPassword;      // kept and written back, not used
    int SparePort = 0;         // kept and defaulted, not used

    const QString& AppDir() const { return FAppDir; }
    QString UserConfigFileName() const;
    QString DebugConfigFileName() const;
    TSecretStore& SecretStore() { return FSecrets; }
    // Tests keep the key file out of the user's config folder.
    void SetSecretKeyFileName(const QString& FileName) { FSecrets = TSecretStore(FileName); }

    // With DebugMode the published properties come from "SvrConfig" first;
    // then the user settings; then the defaults.
    void Load(bool DebugMode);
    void ReadUserConfig();
    // Fills hosts, ports, interval and language file that are still empty or 0.
    void ApplyDefaults();
    // False (logged) when "user.cfg" cannot be written, or when a password
    // cannot be protected: the file is then left as it was.
    bool SaveUserConfig();
    // The "Debug" value of the "Client" section, when "CntConfig.ini" exists.
    bool ReadDesignMode() const;

private:
    // Text a save writes for a password; false when it cannot be protected.
    bool StoredForm(const QString& plain, const QString& unread, const QByteArray& context, QString& out);

    QString FAppDir;
    TSecretStore FSecrets;
    // Protected values read but not decrypted (other or lost key): written
    // back as they were while no new password replaces them.
    QString FUnreadUserPassword;
    QString FUnreadProxyPassword;
};
