/*
 * Checks the small text helpers of ToolsUtils.h with tables of inputs and expected results. The
 * extracting helpers work in place: they hand the piece back through a reference argument and
 * leave the remainder in the string they were given, so those tests compare both halves.
 */
#include "ToolsUtils.h"

#include <gtest/gtest.h>

namespace {

// One row for the two head-and-rest tests: s is the input, head the piece expected back, and rest
// what must remain in s afterwards.
struct SplitCase {
    QString s, mark, head, rest;
};

} // namespace

TEST(TextHelpers, SmallOnes)
{
    // The NUL is added as a QChar because a C string literal converted to QString would end at it.
    QString s = QString("ab") + QChar(0) + "cd";
    CutAtNul(s);
    EXPECT_EQ(s, "ab");
    QString plain = "abc";
    CutAtNul(plain);
    EXPECT_EQ(plain, "abc");
    EXPECT_EQ(LeftCopy("abcdef", 3), "abc");
    EXPECT_EQ(LeftCopy("ab", 5), "ab");
    // A negative count gives an empty string here, unlike QString::left, which returns the whole
    // string.
    EXPECT_EQ(LeftCopy("ab", -1), "");
    EXPECT_EQ(IfThenStr(true, "y", "n"), "y");
    EXPECT_EQ(IfThenStr(false, "y", "n"), "n");
    // Control characters go from both ends along with the spaces, and the blank between a and b
    // stays.
    EXPECT_EQ(TrimBlanks(QString("\x01 a b\t\x1f ")), "a b");
}

TEST(TextHelpers, ExtractToken)
{
    const SplitCase cases[] = {
        { " 1 , 2 ,3", ",", "1", "2 ,3" },
        { "x", ",", "x", "" },
        { " , y", ",", "", "y" },
        { "  ", ",", "", "" },
        { "a,", ",", "a", "" },
    };
    for (const SplitCase& c : cases) {
        // The helper changes its first argument, so it gets a copy and c.s stays intact for the
        // failure message.
        QString s = c.s, token;
        ExtractToken(s, c.mark[0], token);
        EXPECT_EQ(token, c.head) << qPrintable(c.s);
        EXPECT_EQ(s, c.rest) << qPrintable(c.s);
    }
}

TEST(TextHelpers, SplitAtSeparator)
{
    const SplitCase cases[] = {
        { "x := 5", ":=", "x", "5" },
        { " MA5 :=MA(C,5); ", ":=", "MA5", "MA(C,5);" },
        { "  no mark here ", ":=", "no mark here", "" },
        { " := 5", ":=", ":= 5", "" }, // empty head: the whole text is the head
        { "a:=b:=c", ":=", "a", "b:=c" },
    };
    for (const SplitCase& c : cases) {
        QString s = c.s, head;
        SplitAtSeparator(s, c.mark, head);
        EXPECT_EQ(head, c.head) << qPrintable(c.s);
        EXPECT_EQ(s, c.rest) << qPrintable(c.s);
    }
}

TEST(TextHelpers, ExtractBetween)
{
    // In the last row only the first pair is consumed, so a second call on the remaining "(b)"
    // would start at the next pair.
    const struct {
        QString s, start, end, value, rest;
    } cases[] = {
        { "MA(C, 5) tail", "(", ")", "C, 5", "tail" },
        { "TECHGROUP:= Trend ; x", ":=", ";", "Trend", "x" },
        { "TECHGROUP:= Trend", ":=", ";", "", "Trend" },     // no end mark: empty value
        { "abc)def", "(", ")", "abc", "def" },               // one-character start mark missing: nothing lost
        { "xyz;q", ":=", ";", "yz", "q" },                   // two-character start mark missing: one character passed over
        { "(a)(b)", "(", ")", "a", "(b)" },
    };
    for (const auto& c : cases) {
        QString s = c.s, value;
        ExtractBetween(s, c.start, c.end, value);
        EXPECT_EQ(value, c.value) << qPrintable(c.s);
        EXPECT_EQ(s, c.rest) << qPrintable(c.s);
    }
}

TEST(TextHelpers, SplitString)
{
    const struct {
        QString text;
        bool keepEmpty;
        QStringList out;
    } cases[] = {
        { "1,2,5,10", false, { "1", "2", "5", "10" } },
        { "1,,2", false, { "1", "2" } },
        { "1,,2", true, { "1", "", "2" } },
        { ",1", true, { "", "1" } },
        { "1,2,", true, { "1", "2" } },   // a trailing empty piece is never added
        { "1, 2 ", false, { "1", " 2 " } }, // pieces are not trimmed
        { "", true, {} },
        { ",", true, { "" } },
    };
    for (const auto& c : cases) {
        // The stale entry proves that SplitString replaces the list's contents rather than
        // appending to them.
        QStringList list { "stale" };
        SplitString(c.text, ",", list, c.keepEmpty);
        EXPECT_EQ(list, c.out) << qPrintable(c.text) << " keepEmpty=" << c.keepEmpty;
    }
    QStringList list;
    SplitString("a:=b:=", ":=", list, false);
    EXPECT_EQ(list, (QStringList { "a", "b" }));
}
