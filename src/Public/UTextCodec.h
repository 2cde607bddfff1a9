#pragma once
#include <QByteArray>
#include <QString>

// The program's 8-bit code page (GBK). Every 8-bit text on the wire and in
// files goes through these two functions, so the code page is one setting.
QByteArray EncodeAnsi(const QString& text);
QString DecodeAnsi(const char* data, qsizetype len);
inline QString DecodeAnsi(const QByteArray& bytes) { return DecodeAnsi(bytes.constData(), bytes.size()); }

// Name of the code page in use.
const char* AnsiCodePageName();
