#include "UChangePasswordRec.h"

#include "UTextCodec.h"

#include <cstring>

namespace {
constexpr int kFieldLen = 20; // text fields keep room for their terminator
constexpr int kKindAt = 20;
constexpr int kHashAt = 21;

// The 8-bit form of Text, cut after the last whole character that fits in
// MaxBytes: half a double-byte character would reach the server as another one.
QByteArray EncodeWhole(const QString& text, qsizetype maxBytes)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray ch = EncodeAnsi(text.mid(i, n));
        if (out.size() + ch.size() > maxBytes)
            break;
        out += ch;
        i += n;
    }
    return out;
}

void PutText(QByteArray& b, int at, const QString& text)
{
    const QByteArray bytes = EncodeWhole(text, kFieldLen - 1);
    std::memcpy(b.data() + at, bytes.constData(), size_t(bytes.size()));
}
} // namespace

QByteArray TChangePasswordRec::ToBytes() const
{
    QByteArray b(Size, '\0');
    PutText(b, 0, CustId);
    b[kKindAt] = char(Kind);
    PutText(b, kHashAt, PasswordHash);
    return b;
}
