/*
 * Redirects the debug log into a temporary directory on construction and sets an empty file name
 * on destruction; the readers reopen the file on each call, so nothing is cached.
 */
#pragma once
// Sends the debug log to a file of the test's own for the life of the object.

#include "USysDebugLog.h"
#include "UTextCodec.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

class TLogCapture final {
public:
    TLogCapture() { SetDebugLogFileName(FileName()); }
    // Runs before FDir is destroyed, so the log is pointed elsewhere before its directory is
    // removed.
    ~TLogCapture() { SetDebugLogFileName(QString()); }
    TLogCapture(const TLogCapture&) = delete;
    TLogCapture& operator=(const TLogCapture&) = delete;

    QString FileName() const { return FDir.filePath(QStringLiteral("test.log")); }

    QString Text() const
    {
        QFile f(FileName());
        return f.open(QIODevice::ReadOnly) ? DecodeAnsi(f.readAll()) : QString();
    }

    QStringList Lines() const
    {
        QStringList out;
        for (const QString& l : Text().split(QLatin1Char('\n'))) {
            // Trimming also drops carriage returns: "a\r\n\r\nb" gives just "a" and "b".
            const QString t = l.trimmed();
            if (!t.isEmpty())
                out << t;
        }
        return out;
    }

    int CountContaining(const QString& text) const
    {
        int n = 0;
        for (const QString& l : Lines())
            n += l.contains(text) ? 1 : 0;
        return n;
    }

private:
    QTemporaryDir FDir;
};
