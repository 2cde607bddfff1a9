#pragma once
#include <QByteArray>
#include <QString>

#include <stdexcept>

// The program's 8-bit code page (GBK). Every 8-bit text on the wire and in
// files goes through these two functions, so the code page is one setting.
// There is no fallback: without the converter every Chinese text would be
// corrupted, so both raise ECodePageError and the programs refuse to start
// (AnsiCodePageAvailable).
QByteArray EncodeAnsi(const QString& text);
QString DecodeAnsi(const char* data, qsizetype len);
inline QString DecodeAnsi(const QByteArray& bytes) { return DecodeAnsi(bytes.constData(), bytes.size()); }

class ECodePageError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Name of the code page in use.
const char* AnsiCodePageName();
// Whether this Qt can convert the code page (a Qt built without ICU cannot).
bool AnsiCodePageAvailable();
// The text a program shows when it cannot start for want of the code page.
QString AnsiCodePageMissingText();

// Tests replace the code page to see the programs without it; null restores
// GBK. Set before any text is converted, on one thread.
void SetAnsiCodePageName(const char* name);
