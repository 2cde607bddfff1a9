#pragma once
#include <QString>

// The updater's own setting: the password of the fixed FTP account, in the
// ini file "velsync.ini" of the program folder, section "FTP", key
// "Password" (default empty). The same file holds the code-signing
// certificate setting of the installation (TCodeSignature::FromSettings).
struct TUpdateSettings final {
    static constexpr const char* FileName = "velsync.ini";
    static constexpr const char* FtpUserName = "kvxuser";

    QString FtpPassword;

    // A missing file gives the defaults.
    static TUpdateSettings Load(const QString& AppDir);
};
