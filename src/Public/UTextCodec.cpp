#include "UTextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {
constexpr const char* kCodePage = "GBK";
}

const char* AnsiCodePageName()
{
    return kCodePage;
}

QByteArray EncodeAnsi(const QString& text)
{
    // Encoders keep state; a fresh one per call keeps the function thread-safe.
    QStringEncoder enc(kCodePage);
    if (!enc.isValid())
        return text.toLatin1();
    return enc.encode(text);
}

QString DecodeAnsi(const char* data, qsizetype len)
{
    QStringDecoder dec(kCodePage);
    if (!dec.isValid())
        return QString::fromLatin1(data, len);
    return dec.decode(QByteArrayView(data, len));
}
