#include "UTextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <atomic>

namespace {

constexpr const char* kDefaultCodePage = "GBK";
std::atomic<const char*> gCodePage{kDefaultCodePage};

[[noreturn]] void ThrowMissing()
{
    throw ECodePageError(AnsiCodePageMissingText().toStdString());
}

} // namespace

const char* AnsiCodePageName()
{
    return gCodePage.load(std::memory_order_relaxed);
}

void SetAnsiCodePageName(const char* name)
{
    gCodePage.store(name ? name : kDefaultCodePage, std::memory_order_relaxed);
}

bool AnsiCodePageAvailable()
{
    return QStringEncoder(AnsiCodePageName()).isValid() && QStringDecoder(AnsiCodePageName()).isValid();
}

QString AnsiCodePageMissingText()
{
    const QString name = QLatin1String(AnsiCodePageName());
    return QStringLiteral("缺少字符编码 %1，无法读写中文文字，程序不能运行。\n"
                          "The text code page %1 is not available in this Qt (built without ICU?).")
        .arg(name);
}

QByteArray EncodeAnsi(const QString& text)
{
    // Encoders keep state; a fresh one per call keeps the function thread-safe.
    QStringEncoder enc(AnsiCodePageName());
    if (!enc.isValid())
        ThrowMissing();
    return enc.encode(text);
}

QString DecodeAnsi(const char* data, qsizetype len)
{
    QStringDecoder dec(AnsiCodePageName());
    if (!dec.isValid())
        ThrowMissing();
    return dec.decode(QByteArrayView(data, len));
}
