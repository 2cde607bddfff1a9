/*
 * Reads the updater's FTP password from the program folder's ini file afresh on each call to Load.
 */
#include "UUpdateSettings.h"

#include "UIniFile.h"

#include <QDir>

TUpdateSettings TUpdateSettings::Load(const QString& AppDir)
{
    const TIniFile ini(QDir(AppDir).filePath(QString::fromLatin1(FileName)));
    TUpdateSettings s;
    s.FtpPassword = ini.ReadString(QStringLiteral("FTP"), QStringLiteral("Password"), QString());
    return s;
}
