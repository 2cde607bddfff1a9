#include "UUpdateSettings.h"

#include "UCodeSignature.h"
#include "UIniFile.h"

#include <QDir>

TUpdateSettings TUpdateSettings::Load(const QString& AppDir)
{
    const TIniFile ini(QDir(AppDir).filePath(QString::fromLatin1(FileName)));
    TUpdateSettings s;
    s.FtpPassword = ini.ReadString(QStringLiteral("FTP"), QStringLiteral("Password"), QString());
    s.CertFile = ini.ReadString(QStringLiteral("CodeSign"), QStringLiteral("Certificate"),
        QString::fromLatin1(TCodeSignature::DefaultCertFileName));
    s.CertFingerprint = ini.ReadString(QStringLiteral("CodeSign"), QStringLiteral("Fingerprint"), QString());
    return s;
}
