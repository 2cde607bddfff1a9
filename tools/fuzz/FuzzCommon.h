#pragma once
// Shared set-up of the fuzz targets: an application object (some decoders
// use Qt's text codecs and file classes) and a quiet debug log.

#include "USysDebugLog.h"

#include <QCoreApplication>
#include <QDir>

inline void FuzzInit()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);
    SetDebugLogFileName(QStringLiteral("/dev/null"));
}
