/*
 * Checks how TGS breaks a formula into short statements that pass partial results on through
 * temporaries. One group compares the statements themselves, using Preprocess through
 * CompiledProgram(); another uses Compile and Run on loaded bars to check error reports, the
 * installed program and long input. The static helpers for counting operators and splitting
 * fields, and the colour lookup, are tested alone.
 */
#include "GsFixture.h"

#include <gtest/gtest.h>

namespace {

// A failed compile comes back as the single line "<failed>", so the tables can compare it like any
// program. The error text is cleared on success.
QStringList CompiledProgram(const QString& text, QString* error = nullptr)
{
    TGS gs;
    QStringList program;
    const bool ok = gs.Preprocess(text.split('\n'), program);
    if (error)
        *error = ok ? QString() : gs.LastError;
    return ok ? program : QStringList{"<failed>"};
}

} // namespace

TEST(Compile, FlatStatements)
{
    // In X:A+B*C-D/E the product goes to @_0_0, the quotient to @_0_1 and the sum to @_0_2; the
    // last subtraction stays in the statement itself. The first number in a temporary's name is
    // the index of the source line, so MA(C-1,5) on the second line yields L_1_1. A repeated part
    // is computed once: MA(C,5)+MA(C,5) becomes L_0_0+L_0_0, and an earlier T:=C-1 stands in for a
    // later C-1.
    struct Case {
        const char* Formula;
        QStringList Want;
    } cases[] = {
        {"X:A+B*C-D/E,COLORRED", {"@_0_0:=B*C", "@_0_1:=D/E", "@_0_2:=A+@_0_0", "X:@_0_2-@_0_1,COLORRED"}},
        {"MA(MA(C,5)+1,10)", {"@_0_0:=MA(C,5)", "L_0_1:=@_0_0+1", "MA(L_0_1,10)"}},
        {"MA(C,5)=MA(C,10)", {"L_0_0:=MA(C,5)", "@_0_1:=MA(C,10)", "L_0_0=@_0_1"}},
        {"MA(C,5)>MA(C,10)", {"L_0_0:=MA(C,5)", "@_0_1:=MA(C,10)", "L_0_0>@_0_1"}},
        {"CROSS(MA(C,5),MA(C,10))", {"L_0_0:=MA(C,5)", "@_0_1:=MA(C,10)", "CROSS(L_0_0,@_0_1)"}},
        {"A+B*C", {"@_0_0:=B*C", "A+@_0_0"}},
        {"(A+B)*C", {"L_0_0:=A+B", "L_0_0*C"}},
        {"X:(A+B)*C", {"@_0_0:=A+B", "X:@_0_0*C"}},
        {"A-B-C", {"@_0_0:=A-B", "@_0_0-C"}},
        {"A/B*C", {"@_0_0:=A/B", "@_0_0*C"}},
        {"2*-3", {"2*-3"}},
        {"A>B|C>D&E>F", {"@_0_0:=A>B", "@_0_1:=C>D", "@_0_2:=E>F", "@_0_3:=@_0_0|@_0_1", "@_0_3&@_0_2"}},
        {"X:3>2<1", {"@_0_0:=2<1", "X:3>@_0_0"}},
        {"MA(C,5)+MA(C,5)", {"L_0_0:=MA(C,5)", "L_0_0+L_0_0"}},
        {"X=MA(C,5)", {"X=MA(C,5)"}},
        {"X=5", {"X=5"}},
        {"IF(C=O,1,0)", {"L_0_0:=C=O", "IF(L_0_0,1,0)"}},
        {"X:=-C", {"X:=-C"}},
        {"X:(C)", {"X:C"}},
        {"X:((MA(C,5))),COLORRED", {"@_0_0:=MA(C,5)", "@_0_1:=@_0_0", "X:@_0_1,COLORRED"}},
        {"A+", {"A+"}},
        {"x : ma( c , 5 ) , colorred", {"X:MA(C,5),COLORRED"}},
        {"X:=1;;Y:=2", {"X:=1"}},
        {"X:=1;Y:=2;", {"X:=1", "Y:=2"}},
        {"* comment\n# comment\n\nX:C", {"X:C"}},
        {"DRAWTEXT(C>O,L,'Up (a+b);x')", {"L_0_0:=C>O", "DRAWTEXT(L_0_0,L,'Up (a+b);x')"}},
        {"T:=C-10\nMA(C-1,5)", {"T:=C-10", "L_1_1:=C-1", "MA(L_1_1,5)"}},
        {"T:=C-1\nX:MA(C-1,5)", {"T:=C-1", "X:MA(T,5)"}},
        // A name defined twice is no longer the sub-expression: (B*C) gets its own temporary.
        {"X:(A+B*C)/(B*C)", {"@_0_0:=B*C", "@_0_0:=A+@_0_0", "@_0_2:=B*C", "X:@_0_0/@_0_2"}},
        {"T:=A+B\nT:=T*2\nX:(A+B)*3", {"T:=A+B", "T:=T*2", "@_2_2:=A+B", "X:@_2_2*3"}},
        // Only ASCII letters are upper-cased, and not between quotes.
        {"x : c+\u00e9 ;y:'a b' ", {"X:C+\u00e9", "Y:'a b'"}},
    };
    // Some rows fix the order of evaluation: | and & share one level and run from left to right,
    // while in 3>2<1 the part 2<1 is computed first.
    for (const Case& c : cases)
        EXPECT_EQ(CompiledProgram(c.Formula), c.Want) << c.Formula;
}

TEST(Compile, LinesEndAtAnyLineBreak)
{
    TGS gs;
    LoadBars(gs);
    ASSERT_TRUE(gs.Compile("A:=C\r\nB:=A\rX:B\n\r\nY:X\r"));
    // CR LF counts as one break, a lone CR or LF as one each. Source keeps the empty lines, so
    // line numbers in messages still fit the text; Program leaves them out.
    EXPECT_EQ(gs.Source, (QStringList{"A:=C", "B:=A", "X:B", "", "Y:X", ""}));
    EXPECT_EQ(gs.Program, (QStringList{"A:=C", "B:=A", "X:B", "Y:X"}));
}

TEST(Compile, WordsAndAndOr)
{
    EXPECT_EQ(CompiledProgram("C>O AND O>C"), CompiledProgram("C>O&O>C"));
    EXPECT_EQ(CompiledProgram("C>O and O>C"), CompiledProgram("C>O&O>C"));
    EXPECT_EQ(CompiledProgram("(C>O)or(O>C)"), CompiledProgram("(C>O)|(O>C)"));
    EXPECT_EQ(CompiledProgram("(C>O) OR (O>C)"), CompiledProgram("(C>O)|(O>C)"));
    QString error;
    // Here the word directly before the parenthesis is taken for a call of a function AND. Only
    // the message matters, so the returned program is ignored.
    CompiledProgram("(C>O)and(O>C)", &error);
    EXPECT_EQ(error, "第1行 函数:AND 尚不支持!");
}

TEST(Compile, ErrorTexts)
{
    // Line numbers in the messages count from 1. X:)C( has as many opening as closing brackets and
    // still fails, so their order is checked, not just their number.
    struct Case {
        const char* Formula;
        const char* Error;
    } cases[] = {
        {"MA(C,5", "第 1 行:括号不配匹"},
        {"X:=1\nY:=(C", "第 2 行:括号不配匹"},
        {"X:)C(", "第 1 行:括号不配匹"},
        {"A+B+", "第 1 行:运算符不配匹!"},
        {"FOO(C)", "第1行 函数:FOO 尚不支持!"},
        {"X:=1\nX:MA(FOO(C),5)", "第2行 函数:FOO 尚不支持!"},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_EQ(CompiledProgram(c.Formula, &error), QStringList{"<failed>"}) << c.Formula;
        EXPECT_EQ(error, QString(c.Error)) << c.Formula;
    }
}

TEST(Compile, KeepsTheOldProgramOnErrorAndShowsWhatThePartsShow)
{
    TGS gs;
    TGsErrors errors;
    gs.Reporter = &errors;
    LoadBars(gs);
    ASSERT_TRUE(gs.Compile("X:MA(C,3)"));
    EXPECT_FALSE(gs.Compile(""));
    EXPECT_EQ(gs.LastError, "程序长度不能为空!");
    EXPECT_FALSE(gs.Compile("Y:FOO(C)"));
    EXPECT_FALSE(gs.Compile("Y:(C"));
    // Three compiles failed but only two texts were shown: the bracket error of the last one does
    // not go to the Reporter.
    EXPECT_EQ(errors.Shown, (QStringList{"程序长度不能为空!", "第1行 函数:FOO 尚不支持!"}));
    EXPECT_FALSE(gs.Compile("Y:FOO(C)")); // every compile reports its own error
    EXPECT_EQ(errors.Shown.size(), 3);
    EXPECT_EQ(gs.Program, QStringList{"X:MA(C,3)"});
    // A source of comments alone succeeds, yet the program compiled first stays in place.
    EXPECT_TRUE(gs.Compile("* only a comment"));
    EXPECT_EQ(gs.Program, QStringList{"X:MA(C,3)"}); // no statement: nothing installed
}

TEST(Compile, OperatorCount)
{
    // A two-character operator counts once. A minus after a bracket or comma is a sign and does
    // not count, but a leading one does; in A>=-B both the comparison and the minus count, giving
    // 2. Quoted text is skipped.
    struct Case {
        const char* Text;
        int Want;
    } cases[] = {{"A+B", 1}, {"A<=B", 1}, {"A>=-B", 2}, {"-A", 1}, {"MA(C,-1)", 0}, {"(-1)", 0},
                 {"'a+b'", 0}, {"A^B|C&D", 3}, {"", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(TGS::OperatorCount(c.Text), c.Want) << c.Text;
}

TEST(Compile, SplitField)
{
    // Fields count from 1; index 0 and an index past the end give an empty text. A separator
    // between quotes does not split, and an unclosed quote protects the rest of the text.
    struct Case {
        const char* Text;
        const char* Sep;
        int Index;
        const char* Want;
    } cases[] = {
        {"A,'x,y',B", ",", 2, "'x,y'"}, {"A,'x,y',B", ",", 3, "B"}, {"A,B", ",", 2, "B"}, {"A,B", ",", 3, ""},
        {"A,B", ",", 4, ""},            {"A,B", ",", 1, "A"},       {"A<=B", "<=", 2, "B"}, {"A--2", "-", 2, ""},
        {"'open", ",", 1, "'open"},     {"A", ",", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TGS::SplitField(c.Text, c.Sep, c.Index), QString(c.Want)) << c.Text << " " << c.Index;
}

TEST(Compile, ColorOf)
{
    TGS gs;
    // Constants are name=value texts. The whole name has to match, so mycolor finds nothing, and n
    // is found but holds no colour; both give 0xFFFFFF, the answer for unknown words.
    gs.Constants = {"mycol=COLOR00FF00", "n=5"};
    struct Case {
        const char* Word;
        // Red is in the low byte and blue in the high one. Six hex digits after COLOR are taken as
        // that number unchanged, so COLOR0000FF is red.
        uint32_t Want;
    } cases[] = {
        {"colorred", 0x0000FF},      {"COLORBLUE", 0xFF0000},    {"colorlightblue", 0x800000},
        {"colorlightred", 0x000080}, {"colorbrown", 0x000080},   {"color00ff00", 0x00FF00},
        {"COLOR0000FF", 0x0000FF},   {"mycol", 0x00FF00},        {"nosuch", 0xFFFFFF},
        {"mycolor", 0xFFFFFF},       {"n", 0xFFFFFF},            {"colorstick", 0xFFFFFF},
        {"COLORGGGGGG", 0xFFFFFF},   {"COLOR-00001", 0xFFFFFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gs.ColorOf(c.Word), c.Want) << c.Word;
}

TEST(Compile, BoundsHostileSource)
{
    // Deep nesting: each level becomes one temporary, no recursion involved.
    QString deep = "X:";
    for (int i = 0; i < 300; ++i)
        deep += "(";
    deep += "C";
    for (int i = 0; i < 300; ++i)
        deep += "+1)";
    TGS gs;
    LoadBars(gs);
    ASSERT_TRUE(gs.Compile(deep));
    // Run returns the number of statements it carried out, so equality means that none stopped the
    // program.
    EXPECT_EQ(gs.Run(), gs.Program.size());
    // The first close is 10, and 300 levels add 1 each: 310.
    EXPECT_EQ(SeriesValues(gs, "x")[0], 310.0);

    QString nested = "X:";
    for (int i = 0; i < 500; ++i)
        nested += "MA(";
    nested += "C";
    // An average over one bar is the bar itself, so 500 of them in a row must give back the close
    // series.
    for (int i = 0; i < 500; ++i)
        nested += ",1)";
    ASSERT_TRUE(gs.Compile(nested));
    EXPECT_EQ(gs.Run(), gs.Program.size());
    EXPECT_EQ(SeriesValues(gs, "x"), SeriesValues(gs, "close"));

    QString huge = "X:C";
    // Each round adds one more addition that needs its own step, which takes the program past
    // MaxProgramSize.
    for (int i = 0; i < TGS::MaxProgramSize + 10; ++i)
        huge += "+C*2";
    EXPECT_FALSE(gs.Compile(huge));
    EXPECT_EQ(gs.LastError, "第 1 行:公式过长!");
}

TEST(Compile, NameLikeACallIsNotReusedForIt)
{
    // The first statement "defines" MA(C,5) under the name MA(C,5); putting
    // that name in place of the call in the second would cut it out again.
    const char* sources[] = { "MA(C,5):=MA(C,5);@MA(C,5)", "A:=(C);B(C):=C+1;X:2*(C+1)+1" };
    for (const char* src : sources) {
        // A new TGS for each source, so names defined by the first cannot affect the second.
        TGS gs;
        LoadBars(gs);
        ASSERT_TRUE(gs.Compile(src)) << src;
        EXPECT_EQ(gs.Run(), gs.Program.size()) << src;
    }
}
