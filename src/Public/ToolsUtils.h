#pragma once
// Free routines shared by the terminal and the updater: password hash, program
// paths, frame-body compression, display formats of numbers and times, the
// quantity lists of the order dialogs, small text splitters, process lookup,
// input checks and the calls that reach a person (through IUserPrompt).

#include <QByteArray>
#include <QString>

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
