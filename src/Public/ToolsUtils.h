#pragma once
// Free routines shared by the terminal and the updater: password hash, program
// paths, frame-body compression, display formats of numbers and times, the
// quantity lists of the order dialogs, small text splitters, process lookup,
// input checks and the calls that reach a person (through IUserPrompt).

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <stdexcept>

class QObject;

// ---- password ---------------------------------------------------------------

// First 16 lower-case hex digits of the MD5 of the trimmed, ASCII-upper-cased
// password in the 8-bit code page. The only form a password leaves us in.
QString PasswordHash16(const QString& password);

// ---- compression ------------------------------------------------------------

// Largest plain length an expanded body may announce; anything above is
// refused before memory is reserved for it.
inline constexpr qsizetype kMaxPlainLength = 64 * 1024 * 1024;
inline constexpr int kDefaultCompressionLevel = -1; // zlib's default

class EDecompressError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Replaces a non-empty buffer by u32 LE plain length + zlib stream and returns
// new size / plain size; an empty buffer stays empty and gives -1. Throws
// std::runtime_error only when zlib itself fails (bad level, no memory).
double CompressStreamInPlace(QByteArray& buffer, int level = kDefaultCompressionLevel);

// Inverse of CompressStreamInPlace. Throws EDecompressError (buffer untouched)
// for a short buffer, a length above kMaxPlainLength, a broken stream or a
// stream that inflates to more or fewer bytes than announced.
void DecompressStreamInPlace(QByteArray& buffer);

// The same without exceptions, for code running on the event loop.
bool TryDecompress(QByteArray& buffer);

// ---- paths ------------------------------------------------------------------
// Paths use '/' as the separator; '\\' counts as a separator written the
// other way and is turned into '/'.

// Full path of the running executable.
QString GetAppFileName();
// Folder of GetAppFileName without a trailing '/'; callers append "/" + name.
// A program at the root gives the empty text.
QString GetAppDir();
// The folder part of fileName by the same rule as GetAppDir.
QString FolderOfFile(const QString& fileName);
// s without its last character when that is '/'.
QString StripTrailingBackslash(const QString& s);
// Every '\' becomes '/', then each non-overlapping "//" (left to right)
// becomes "/": one pass, so "///" gives "//".
QString NormalizeSlashes(const QString& s);
// Each part followed by '/', NormalizeSlashes twice, trailing '/' removed.
QString JoinPath(const QStringList& parts);

// ---- text helpers -----------------------------------------------------------

// Trims leading and trailing characters with codes up to 32.
QString TrimBlanks(const QString& s);
// Cuts s before its first NUL.
void CutAtNul(QString& s);
QString LeftCopy(const QString& s, qsizetype count);
QString IfThenStr(bool cond, const QString& trueText, const QString& falseText);
// delim in s: token := text before it, s := text after it (both trimmed);
// otherwise token := trimmed s, s := empty.
void ExtractToken(QString& s, QChar delim, QString& token);
// s := text after startMark; value := text up to endMark, s := text after it
// (trimmed). Without endMark: value empty, s the trimmed rest.
void ExtractBetween(QString& s, const QString& startMark, const QString& endMark, QString& value);
// sep in s with a non-empty head: head and rest, trimmed; otherwise head :=
// trimmed s and s := empty.
void SplitAtSeparator(QString& s, const QString& sep, QString& head);
// list := pieces of text between delimiters (empty ones only with keepEmpty);
// a trailing empty piece is never added.
void SplitString(const QString& text, const QString& delim, QStringList& list, bool keepEmpty);

// ---- display numbers --------------------------------------------------------
// What a person reads uses the separators of the format locale (the default
// locale unless set); wire and file formats never go through these.

void SetFormatLocale(const QLocale& locale);
void ResetFormatLocale();
QLocale FormatLocale();

// Prefix + value with thousands separators, at least one integer digit and
// exactly `decimals` decimals (0..7), rounded half away from zero on the shown
// digits; empty for 0 with blankIfZero.
QString FormatAmount(double value, int decimals, bool blankIfZero = false, const QString& prefix = QString());
// The same without thousands separators.
QString FormatPrice(double value, int decimals, bool blankIfZero = false, const QString& prefix = QString());
// Reads a number written by FormatAmount/FormatPrice (format locale).
double ParseDisplayNumber(const QString& text, bool* ok = nullptr);

// Decimals to show for a pip size: 1 -> 0, 0.1 -> 1, ... 0.0001 and below -> 4.
int DecimalsFromPip(double pipSize);
// Equal to the sixth decimal (truncated, extended precision).
bool SameAmount(double a, double b);
// -1, 0, 1 comparing a and b rounded to four decimals (ties to even).
int CompareAmount(double a, double b);
// x rounded to n decimals, halves to the even neighbour.
double RoundTo(double x, int n);

// ---- quantity lists ---------------------------------------------------------

// items := values as decimal text; with maxValue not 0 up to the first value
// above it.
void FillIntList(const QList<int>& values, QStringList& items, int maxValue);
// FillIntList, then each item i shown as factor x item (FormatQty).
void FillQtyList(const QList<int>& values, QStringList& items, double factor, int maxValue);
// items := pieces of text; with maxValue not 0 up to the first piece above it,
// and maxValue itself put first when it is not among them.
void FillIntListFromText(const QString& text, const QString& delim, QStringList& items, int maxValue, bool keepEmpty);
void FillQtyListFromText(const QString& text, const QString& delim, QStringList& items, double factor, int maxValue,
    bool keepEmpty);
// Index of the first item equal to value; 0 when none (-1 for no items).
int IndexOfQty(const QStringList& items, double value);

// ---- date-times -------------------------------------------------------------
// A date-time is a double: days since 1899-12-30, the time of day as the
// fraction (wall-clock time, no zone). Unix seconds map as days x 86400.

inline constexpr double kUnixEpochDateTime = 25569.0;

double EncodeDateTime(const QDate& date, const QTime& time);
// False for values outside 0001-01-01..9999-12-31 or not finite.
bool DecodeDateTime(double value, QDate& date, QTime& time);
double QDateTimeToDateTime(const QDateTime& dt); // takes the wall date and time
QDateTime DateTimeToQDateTime(double value);      // local time; invalid when out of range
double DateTimeNow();
double UnixToDateTime(qint64 unixTime);

// The local date-time now as Unix seconds (local wall time, not UTC).
qint64 NowUnix();
// Standard offset of the system zone from UTC in whole hours, no daylight saving.
int LocalUtcOffsetHours();
double ShiftHours(int fromZone, int toZone, double value);

// Date-time pattern: y/yy/yyyy, m/mm/mmm/mmmm (minutes right after an hour),
// d/dd/ddd/dddd, h/hh, n/nn, s/ss, z/zzz, '/' = dateSep, quoted literals.
QString FormatDateTime(const QString& fmt, QChar dateSep, double value);
// 0: empty; below 1 (a time alone): "hh:nn:ss"; otherwise the pattern.
QString FormatDateTimeEx(const QString& fmt, QChar dateSep, double value);
// The same, but a time alone shows "hh:nn".
QString FormatDateTimeExHM(const QString& fmt, QChar dateSep, double value);
QString FormatUnixTime(quint32 unixTime, const QString& fmt, QChar dateSep);

// ---- processes --------------------------------------------------------------
// Only processes of this user are looked at, and a program is known by the
// full path of its executable inside one folder, never by a bare name.

inline constexpr int kKillWaitMs = 5000; // time a process gets to end by itself
inline constexpr int kTermWaitMs = 1000; // time after SIGTERM before SIGKILL

// Executable of a process (full path or file name); empty when it is gone,
// not ours or cannot be read.
QString GetProcessExeName(qint64 processId, bool fullPath);
// Id of the first process of ours running folder/exeName (folder empty: the
// program folder); exeName may be that full path. 0 when none.
qint64 FindProcessByExeName(const QString& exeName, const QString& folder = QString());
// Waits up to waitMs for the process to end, then SIGTERM, then SIGKILL.
// Blocks the caller; does nothing for a process that is gone or not ours.
void KillProcessWait(qint64 processId, int waitMs = kKillWaitMs, int termWaitMs = kTermWaitMs);
void KillProcessByName(const QString& exeName, const QString& folder = QString(), int waitMs = kKillWaitMs,
    int termWaitMs = kTermWaitMs);

// ---- people, shell, files, input checks -------------------------------------
// The boxes, addresses and sounds go through UserPrompt() (UUserPrompt.h).

// Information box, caption "信息".
void ShowInfoBox(QObject* window, const QString& text);
// Yes/No question, caption "询问"; true for Yes.
bool ConfirmBox(QObject* window, const QString& text);
// "http://" is put in front of an address without "http"; only http and https
// addresses are passed on, anything else is refused with a log line. Returns
// whether the address was passed on.
bool OpenUrl(const QString& url);
// Plays the file when it exists.
void PlayWaveFile(const QString& fileName);
// "major.minor.release.build" of the running program's own file (the version
// it was built with); empty for any other file, which carries no version here.
QString GetFileVersion(const QString& fileName, int& major, int& minor, int& release, int& build);
// 18 characters, each a digit or a letter A..X in either case.
bool IsValidIdCardNo(const QString& s);
// More than 6 characters, each a digit or '-'.
bool IsValidPhoneNo(const QString& s);
