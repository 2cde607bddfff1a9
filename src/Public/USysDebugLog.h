#pragma once
#include <QString>

// Diagnostic lines appended to "<program>.log" next to the running program.
// Never raises: a line that cannot be written is lost.

QString DebugLogFileName();
void DebugLog(const QString& msg);
void AppendDebugLogLine(const QString& fileName, const QString& msg);

// printf-style convenience: DebugLogFmt("%s failed: %d", name, code).
template <class... Args> void DebugLogFmt(const char* fmt, Args&&... args)
{
    DebugLog(QString::asprintf(fmt, std::forward<Args>(args)...));
}

// Tests and tools may send the log elsewhere; empty restores the default.
void SetDebugLogFileName(const QString& fileName);
