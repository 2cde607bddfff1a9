#include "ToolsUtils.h"
#include "UTextCodec.h"

#include <gtest/gtest.h>

namespace {

struct HashCase {
    const char* name;
    QString password;
    const char* hash; // first 16 hex digits of MD5 over the expected bytes
};

QString Gbk(const char* bytes)
{
    return DecodeAnsi(QByteArray(bytes));
}

} // namespace

// Digests worked out with md5sum over the bytes named in each comment.
TEST(PasswordHash16, GoldenTable)
{
    const HashCase cases[] = {
        // "ABC"
        { "plain upper", "ABC", "902fbdd2b1df0c4f" },
        { "blanks around lower", " abc ", "902fbdd2b1df0c4f" },
        { "control codes trimmed", "\tabc\r\n", "902fbdd2b1df0c4f" },
        { "mixed case", "aBc", "902fbdd2b1df0c4f" },
        // "A B"
        { "inner blank kept", " a b ", "5ae395e8ab6a4121" },
        // no bytes
        { "empty", "", "d41d8cd98f00b204" },
        { "only blanks", "  \t", "d41d8cd98f00b204" },
        // "P@SS W0RD!": digits and punctuation unchanged
        { "digits and punctuation", "p@ss w0rd!", "1c302147a24170b1" },
        // "PASS" D6 D0 CE C4 "W0RD": trail bytes above 'z' stay
        { "gbk trail outside a-z", QString::fromUtf8("pass中文w0rd"), "ac6786b1174b58dc" },
        // 81 41: the trail byte 'a' of 81 61 is upper-cased like any other byte
        { "gbk trail in a-z", Gbk("\x81\x61"), "6830e011e4f9c4e0" },
        { "gbk trail already A-Z", Gbk("\x81\x41"), "6830e011e4f9c4e0" },
        // "X" 81 41 "Y" D6 D0
        { "gbk mixed with ascii", Gbk("x\x81\x61y\xd6\xd0"), "c82d2b5eafe5755e" },
    };
    for (const HashCase& c : cases)
        EXPECT_EQ(PasswordHash16(c.password), QLatin1String(c.hash)) << c.name;
}
