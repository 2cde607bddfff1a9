#include "USysDebugLog.h"

#include "ToolsUtils.h"
#include "UTextCodec.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <atomic>

namespace {

QMutex gNameLock;
QString gOverride;
std::atomic<bool> gEnabled{true};

QString DateTimeText(const QDateTime& now)
{
    // Date, then the time unless it is exactly midnight; fixed formats, as the
    // log is read by people and tools alike.
    QString text = now.date().toString(QStringLiteral("yyyy-MM-dd"));
    const QTime t = now.time();
    if (t.hour() || t.minute() || t.second())
        text += QLatin1Char(' ') + t.toString(QStringLiteral("HH:mm:ss"));
    return text;
}

} // namespace

void SetDebugLogEnabled(bool enabled)
{
    gEnabled.store(enabled, std::memory_order_relaxed);
}

void SetDebugLogFileName(const QString& fileName)
{
    QMutexLocker l(&gNameLock);
    gOverride = fileName;
}

QString DebugLogFileName()
{
    {
        QMutexLocker l(&gNameLock);
        if (!gOverride.isEmpty())
            return gOverride;
    }
    const QFileInfo fi(GetAppFileName());
    return fi.absolutePath() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".log");
}

void DebugLog(const QString& msg)
{
    if (!gEnabled.load(std::memory_order_relaxed))
        return;
    AppendDebugLogLine(DebugLogFileName(), msg);
}

void AppendDebugLogLine(const QString& fileName, const QString& msg)
{
    QFile f(fileName);
    // Appending seeks to the end, which a device such as /dev/null refuses
    // with a warning on every line; it is written to as it is.
    const QFileInfo fi(fileName);
    const bool device = fi.exists() && !fi.isFile() && !fi.isDir();
    if (!f.open(device ? QIODevice::WriteOnly : QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QString line = DateTimeText(QDateTime::currentDateTime()) + QLatin1Char(';') + msg + QStringLiteral("\r\n");
    // Without the code page the program refuses to start, and says so here:
    // the log is the one writer that must not depend on it.
    QByteArray bytes;
    try {
        bytes = EncodeAnsi(line);
    } catch (const ECodePageError&) {
        bytes = line.toUtf8();
    }
    f.write(bytes);
}
