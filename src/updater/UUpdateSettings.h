#pragma once
#include <QString>

// The updater's own settings: the ini file "velsync.ini" in the program
// folder, written by the installation.
//   [FTP]      Password     password of the fixed FTP account (default empty)
//   [CodeSign] Certificate  operator's signing certificate (default "operator.crt")
//              Fingerprint  its SHA-256, optional
struct TUpdateSettings final {
    static constexpr const char* FileName = "velsync.ini";
    static constexpr const char* FtpUserName = "kvxuser";

    QString FtpPassword;
    QString CertFile;
    QString CertFingerprint;

    // A missing file gives the defaults.
    static TUpdateSettings Load(const QString& AppDir);
};
