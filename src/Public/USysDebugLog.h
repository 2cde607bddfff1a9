#pragma once
#include <QByteArray>
#include <QString>

#include <type_traits>
#include <utility>

// Diagnostic lines appended to "<program>.log" next to the running program.
// Never raises: a line that cannot be written is lost.

QString DebugLogFileName();
void DebugLog(const QString& msg);
void AppendDebugLogLine(const QString& fileName, const QString& msg);

namespace vel_log_detail {
// Texts become UTF-8 bytes that live until the end of the logging statement.
template <class T> decltype(auto) Hold(T&& v)
{
    if constexpr (std::is_same_v<std::decay_t<T>, QString>)
        return v.toUtf8();
    else
        return std::forward<T>(v);
}
inline const char* Pass(const QByteArray& b) { return b.constData(); }
template <class T> T Pass(T v) { return v; }
} // namespace vel_log_detail

// printf-style convenience: DebugLogFmt("%s failed: %d", name, code); QString
// and QByteArray arguments go with %s.
template <class... Args> void DebugLogFmt(const char* fmt, Args&&... args)
{
    DebugLog(QString::asprintf(fmt, vel_log_detail::Pass(vel_log_detail::Hold(std::forward<Args>(args)))...));
}

// Tests and tools may send the log elsewhere; empty restores the default.
void SetDebugLogFileName(const QString& fileName);
// Tools that run a decoder millions of times (the fuzz targets) drop the
// lines instead of opening a file for each; on by default.
void SetDebugLogEnabled(bool enabled);
