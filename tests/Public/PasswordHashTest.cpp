#include "ToolsUtils.h"
#include "UTextCodec.h"

#include <gtest/gtest.h>

namespace {

struct HashCase {
    const char* name;
    QString password;
    const char* hash;
};

} // namespace

TEST(PasswordHash16, TrimsUpperCasesAndKeepsSixteenDigits)
{
    const HashCase cases[] = {
        { "plain upper", "ABC", "902fbdd2b1df0c4f" },
        { "blanks around lower", " abc ", "902fbdd2b1df0c4f" },
        { "control codes trimmed", "\tabc\r\n", "902fbdd2b1df0c4f" },
        { "mixed case", "aBc", "902fbdd2b1df0c4f" },
        { "inner blank kept", " a b ", "5ae395e8ab6a4121" },
        { "empty", "", "d41d8cd98f00b204" },
        { "only blanks", "  \t", "d41d8cd98f00b204" },
        { "chinese in the middle", QString::fromUtf8("pass中文w0rd"), "ac6786b1174b58dc" },
    };
    for (const HashCase& c : cases)
        EXPECT_EQ(PasswordHash16(c.password), QLatin1String(c.hash)) << c.name;
}

TEST(PasswordHash16, LeavesDoubleByteTrailInLetterRangeAlone)
{
    // GBK 0x81 0x61: the trail byte is 'a'. Upper-casing bytes would turn it
    // into 0x81 0x41, another character.
    const QString ch = DecodeAnsi(QByteArray("\x81\x61"));
    ASSERT_EQ(ch.size(), 1);
    ASSERT_EQ(EncodeAnsi(ch), QByteArray("\x81\x61"));
    EXPECT_EQ(PasswordHash16(ch), QLatin1String("cd8950f7e19b755a"));
    EXPECT_NE(PasswordHash16(ch), QLatin1String("6830e011e4f9c4e0"));
}
