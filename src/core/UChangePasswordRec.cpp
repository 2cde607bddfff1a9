#include "UChangePasswordRec.h"

#include "UTextCodec.h"

#include <cstring>

namespace {
constexpr int kFieldLen = 20; // text fields keep room for their terminator
constexpr int kKindAt = 20;
constexpr int kHashAt = 21;

void PutText(QByteArray& b, int at, const QString& text)
{
    const QByteArray bytes = EncodeAnsi(text).left(kFieldLen - 1);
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
