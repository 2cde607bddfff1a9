#pragma once
// Free routines shared by the terminal and the updater: password hash, program
// paths, frame-body compression, display formats of numbers and times, the
// quantity lists of the order dialogs, small text splitters, process lookup,
// input checks and the calls that reach a person (through IUserPrompt).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stdexcept>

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
// new size / plain size; an empty buffer stays empty and gives -1.
double CompressStreamInPlace(QByteArray& buffer, int level = kDefaultCompressionLevel);

// Inverse of CompressStreamInPlace. Throws EDecompressError (buffer untouched)
// for a short buffer, a length above kMaxPlainLength, a broken stream or a
// stream that inflates to more or fewer bytes than announced.
void DecompressStreamInPlace(QByteArray& buffer);

// The same without exceptions, for code running on the event loop.
bool TryDecompress(QByteArray& buffer);

// ---- paths ------------------------------------------------------------------
// Paths here use '/' as the separator; the rules are those of the original
// backslash paths with '/' in its place.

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
