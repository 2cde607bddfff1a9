/*
 * Checks that indicators survive their stored forms: the XML library file, the editable text form
 * and the plain list of default names. FillMA supplies the sample that the round trips start from,
 * and a second object reads the result back, so nothing can pass on values left in the first.
 * Further tests cover refused files, odd header lines and lookup by name.
 */
#include "UIndicators.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The parameter's title differs from its name on purpose: XML keeps the title, the text form loses
// it.
void FillMA(TIndicator& ind)
{
    ind.SName = "MA";
    ind.STitle = QString::fromUtf8("均线");
    ind.GroupName = "Trend";
    ind.MainWin = true;
    ind.SProgram = "MA1:MA(CLOSE,N);\r\n";
    ind.Remark = "*moving average\r\n";
    TIndPara* p = ind.Parameters().AddPara();
    p->SName = "N";
    p->STitle = "Days";
    p->VRangeS = "1";
    p->VRangeE = "100";
    p->VDefault = "5";
    p->Value = "5";
}

} // namespace

TEST(IndicatorLibrary, XmlRoundTripKeepsEverything)
{
    TIndicators lib;
    FillMA(*static_cast<TIndicator*>(lib.Add()));
    TIndSerie* s = lib.GetItem(0)->Serieses().AddSerie();
    s->SName = "MA1";

    // The directory and the file in it are removed when the test ends.
    QTemporaryDir dir;
    const QString file = dir.filePath("Chart.ind");
    ASSERT_TRUE(lib.SaveLibrary(file));

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray xml = f.readAll();
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\""));
    EXPECT_TRUE(xml.contains("<Parameters>(TIndParas)"));
    EXPECT_TRUE(xml.contains("<MainWin>True</MainWin>"));
    EXPECT_FALSE(xml.contains("<Remark></Remark>"));

    TIndicators back;
    ASSERT_TRUE(back.LoadLibrary(file));
    ASSERT_EQ(back.Count(), 1);
    const TIndicator* ind = back.GetItem(0);
    EXPECT_EQ(ind->SName, "MA");
    EXPECT_EQ(ind->STitle, QString::fromUtf8("均线"));
    EXPECT_TRUE(ind->MainWin);
    EXPECT_EQ(ind->SProgram, "MA1:MA(CLOSE,N);\r\n");
    EXPECT_EQ(ind->Remark, "*moving average\r\n");
    ASSERT_EQ(ind->Parameters().Count(), 1);
    EXPECT_EQ(ind->Parameters().GetItem(0)->STitle, "Days");
    EXPECT_EQ(ind->Parameters().GetItem(0)->VRangeE, "100");
    ASSERT_EQ(ind->Serieses().Count(), 1);
    // Loading also records the path the library came from.
    EXPECT_EQ(back.LibraryFile, file);
}

TEST(IndicatorLibrary, BadOrForeignFilesLeaveTheLibraryAlone)
{
    TIndicators lib;
    FillMA(*static_cast<TIndicator*>(lib.Add()));
    EXPECT_FALSE(lib.FromXml("<StyleSheets><Other/></StyleSheets>"));
    // Cut off after a complete name, so the reader has already seen usable data when the error
    // comes. MA must still be there, so nothing may be replaced before the whole text has been
    // read.
    EXPECT_FALSE(lib.FromXml("<StyleSheets><ChartIndicators><TIndicator><SName>X</SName>"));
    EXPECT_FALSE(lib.LoadLibrary("/nonexistent/Chart.ind"));
    ASSERT_EQ(lib.Count(), 1);
    EXPECT_EQ(lib.GetItem(0)->SName, "MA");
}

TEST(IndicatorLibrary, LiteralLineEndsReadBackAsCrLf)
{
    TIndicators lib;
    ASSERT_TRUE(lib.FromXml("<?xml version=\"1.0\"?><StyleSheets><ChartIndicators><TIndicator>"
                            "<SName>A</SName><SProgram>X:1;\r\nY:2;\r\n</SProgram>"
                            "<Parameters>(TIndParas)<TIndPara><STitle>no name</STitle></TIndPara></Parameters>"
                            "</TIndicator></ChartIndicators></StyleSheets>"));
    // An XML parser turns a literal CR LF into a single LF, so the reader has to restore the CR
    // for the program to come back unchanged.
    EXPECT_EQ(lib.GetItem(0)->SProgram, "X:1;\r\nY:2;\r\n");
    EXPECT_EQ(lib.GetItem(0)->Parameters().Count(), 0); // a parameter without a name is dropped
    // A missing MainWin element reads as false.
    EXPECT_FALSE(lib.GetItem(0)->MainWin);
}

TEST(IndicatorText, TextFormRoundTrip)
{
    TIndicator ind;
    FillMA(ind);
    const QString text = ind.GetText();
    // A main window indicator is written as TECHWIN:=0. INPUT carries the range 1 to 100 followed
    // by the default and current value, both 5 here.
    EXPECT_EQ(text,
        QString::fromUtf8("TECHNAME:=MA;\r\nTECHTITLE:=均线;\r\nTECHGROUP:=Trend;\r\nTECHWIN:=0;\r\n"
                          "N:=INPUT(1,100,5,5);\r\nMA1:MA(CLOSE,N);\r\n\r\n*moving average\r\n\r\n"));
    // The program text leaves out the group, the window line and the remark, but keeps the
    // parameter line.
    EXPECT_EQ(ind.GetProgramText(),
        QString::fromUtf8("TECHNAME:=MA;\r\nTECHTITLE:=均线;\r\nN:=INPUT(1,100,5,5);\r\nMA1:MA(CLOSE,N);\r\n\r\n"));

    TIndicator back;
    back.SetText(text);
    EXPECT_EQ(back.SName, "MA");
    EXPECT_EQ(back.GroupName, "Trend");
    EXPECT_TRUE(back.MainWin);
    EXPECT_EQ(back.SProgram, ind.SProgram);
    EXPECT_EQ(back.Remark, ind.Remark);
    ASSERT_EQ(back.Parameters().Count(), 1);
    // The name takes the place of the lost title.
    EXPECT_EQ(back.Parameters().GetItem(0)->STitle, "N"); // the text form has no title
}

TEST(IndicatorText, SetTextLineRules)
{
    struct Case {
        const char* line;
        bool mainWin;
    };
    // Only the exact "TECHWIN:=1;" leaves the main window; a bad value or a missing semicolon
    // keeps MainWin true.
    for (const Case& c : { Case { "TECHWIN:=1;", false }, Case { "TECHWIN:=0;", true }, Case { "TECHWIN:=x;", true },
             Case { "TECHWIN:=1", true } }) {
        TIndicator ind;
        ind.SetText(c.line);
        EXPECT_EQ(ind.MainWin, c.mainWin) << c.line;
    }
    TIndicator ind;
    ind.SName = "KEEP";
    // One line for each rule: outer blanks are trimmed, a line starting with an asterisk goes to
    // the remark, an empty line vanishes, and INPUT with two values leaves default and value
    // empty. The last line does not reach the program.
    ind.SetText("  MA5:MA(CLOSE,5);  \r\n*note\r\n\r\nN:=INPUT(1,100)\r\nX:CLOSE;  { TECHNAME }\r\n");
    EXPECT_EQ(ind.SProgram, "MA5:MA(CLOSE,5);\r\n");
    EXPECT_EQ(ind.Remark, "*note\r\n");
    ASSERT_EQ(ind.Parameters().Count(), 1);
    const TIndPara* p = ind.Parameters().GetItem(0);
    EXPECT_EQ(p->SName, "N");
    EXPECT_EQ(p->VRangeS, "1");
    EXPECT_EQ(p->VRangeE, "100");
    EXPECT_EQ(p->VDefault, "");
    EXPECT_EQ(p->Value, "");
    // A program line naming TECHNAME is taken as a header line: without ":="
    // the value starts one character in.
    EXPECT_EQ(ind.SName, ":CLOSE");
}

TEST(IndicatorLibrary, LookupIgnoresCase)
{
    TIndicators lib;
    lib.AddIndicator("MA", "");
    lib.AddIndicator("MACD", "TECHWIN:=1;");
    EXPECT_EQ(lib.IndexOfName("ma"), 0);
    EXPECT_EQ(lib.FindByName("macd"), lib.GetItem(1));
    // The text given to AddIndicator is parsed as well, so its window line counts.
    EXPECT_FALSE(lib.GetItem(1)->MainWin);
    EXPECT_EQ(lib.FindByName("KDJ"), nullptr);
    EXPECT_EQ(lib.IndexOfName("KDJ"), -1);

    TIndicators copy;
    copy.Assign(lib);
    ASSERT_EQ(copy.Count(), 2);
    // Assign makes new items, so a change to the copy does not touch the source.
    EXPECT_NE(copy.GetItem(0), lib.GetItem(0));
}

TEST(DefaultIndicators, MissingOrEmptyGivesMA)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("chartind.dat");
    EXPECT_EQ(LoadDefaultIndicatorNames(file), QStringList { "MA" });
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Leaves an empty file on disk, the second case that falls back to MA.
    f.close();
    EXPECT_EQ(LoadDefaultIndicatorNames(file), QStringList { "MA" });
    ASSERT_TRUE(SaveDefaultIndicatorNames(file, { "MA", "MACD", "KDJ" }));
    QFile g(file);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    // One name to a line, with CR LF after the last one too.
    EXPECT_EQ(g.readAll(), QByteArray("MA\r\nMACD\r\nKDJ\r\n"));
    EXPECT_EQ(LoadDefaultIndicatorNames(file), (QStringList { "MA", "MACD", "KDJ" }));
}
