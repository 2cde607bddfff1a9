/*
 * Sends the debug log to a file in a temporary directory while the object lives, and reads it back
 * as trimmed UTF-8 lines.
 */
#include "DomainTestUtil.h"

#include "USysDebugLog.h"

#include <QFile>

TLogCapture::TLogCapture() : FFile(FDir.filePath("test.log"))
{
    SetDebugLogFileName(FFile);
}

TLogCapture::~TLogCapture()
{
    // An empty name ends the capture before the temporary directory is removed.
    SetDebugLogFileName(QString());
}

QStringList TLogCapture::Lines() const
{
    QFile f(FFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    for (const QByteArray& l : f.readAll().split('\n')) {
        if (!l.trimmed().isEmpty())
            out << QString::fromUtf8(l.trimmed());
    }
    return out;
}

int TLogCapture::CountContaining(const QString& Text) const
{
    int n = 0;
    for (const QString& l : Lines())
        n += l.contains(Text) ? 1 : 0;
    return n;
}
