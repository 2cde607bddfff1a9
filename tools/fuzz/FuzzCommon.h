#pragma once
// Shared set-up of the fuzz targets: an application object (the decoders use
// Qt's text codecs, XML and file classes), a quiet debug log, and scratch
// files in memory.

#include "USysDebugLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include <fcntl.h>
#include <unistd.h>

// The lines a decoder logs about bad input are formatted but not written.
inline void FuzzLogToNowhere()
{
    SetDebugLogFileName(QStringLiteral("/dev/null"));
    SetDebugLogEnabled(false);
}

inline void FuzzInit()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);
    FuzzLogToNowhere();
}

// For decoders that build text documents (fonts need the GUI application).
inline void FuzzInitGui()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = { name, nullptr };
    static QGuiApplication app(argc, argv);
    FuzzLogToNowhere();
}

// A file holding the input, for decoders that only read files. It lives in
// memory (/dev/shm) when it can, so a run is not bound by the disk; each
// name is opened once and rewritten in place for every input.
inline QString FuzzWriteFile(const char* baseName, const uint8_t* data, size_t size)
{
    struct TScratch {
        QString Path;
        int Fd = -1;
    };
    static std::map<std::string, TScratch> files;
    TScratch& f = files[baseName];
    if (f.Fd < 0) {
        const QString dir = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        f.Path = QStringLiteral("%1/velfuzz-%2-%3").arg(dir).arg(QCoreApplication::applicationPid()).arg(QLatin1String(baseName));
        f.Fd = ::open(QFile::encodeName(f.Path).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (f.Fd < 0)
            return QString();
    }
    // Written over the old content, then cut to length: the file keeps its
    // pages instead of giving them back and taking them again.
    if (::pwrite(f.Fd, data, size, 0) != ssize_t(size) || ::ftruncate(f.Fd, off_t(size)) != 0)
        return QString();
    return f.Path;
}

inline QByteArray FuzzBytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}
