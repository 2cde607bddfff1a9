/*
 * Converts between QString and the program's 8-bit code page. EncodeAnsi and DecodeAnsi take their
 * converter from Codecs, which keeps a pair per thread and rebuilds it when the global name has
 * changed. A converter that Qt cannot provide is invalid, and its use ends in ECodePageError.
 */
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

// Converters keep state, so each thread has its own pair, reset before each
// use; making one per call set up an ICU converter for every string.
struct TThreadCodecs {
    const char* Name = nullptr;
    QStringEncoder Encoder;
    QStringDecoder Decoder;
};

TThreadCodecs& Codecs()
{
    thread_local TThreadCodecs c;
    const char* name = AnsiCodePageName();
    // Compares addresses, not characters: other text written into the same buffer goes unnoticed.
    // Only the pointer is kept, so a name that is set must stay alive while in use.
    if (c.Name != name) {
        c.Encoder = QStringEncoder(name);
        c.Decoder = QStringDecoder(name);
        c.Name = name;
    }
    return c;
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
    QStringEncoder& enc = Codecs().Encoder;
    if (!enc.isValid())
        ThrowMissing();
    enc.resetState();
    return enc.encode(text);
}

QString DecodeAnsi(const char* data, qsizetype len)
{
    QStringDecoder& dec = Codecs().Decoder;
    if (!dec.isValid())
        ThrowMissing();
    // An earlier text may have ended on the first half of a two-byte character, which would
    // otherwise join the start of this one.
    dec.resetState();
    return dec.decode(QByteArrayView(data, len));
}
