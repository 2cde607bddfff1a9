// What the chart compiles of an indicator, and how it tells the user the
// errors of an indicator's formula.
#include "GPFixture.h"
#include "TChartErrorReporter.h"
#include "UUserPrompt.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// Collects the information texts instead of opening boxes. It registers itself as the prompt for
// exactly its own lifetime, so a test can count and read what the user would have seen.
struct TBoxes final : IUserPrompt {
    QStringList Infos;
    TBoxes() { SetUserPrompt(this); }
    ~TBoxes() override { SetUserPrompt(nullptr); }
    void ShowInfo(QObject*, const QString&, const QString& text) override { Infos << text; }
    bool Confirm(QObject*, const QString&, const QString&) override { return false; }
    void OpenUrl(const QUrl&) override {}
    void PlaySound(const QString&) override {}
};

class GPIndicatorErrors : public ::testing::Test {
protected:
    void SetUp() override { Host.Gp->SetIndicators(&Lib); }

    // The bars have to be in the chart before the rebuild, since the indicator series are
    // calculated from them.
    void Load()
    {
        LoadBars(*Host, Bars);
        Host->RebuildIndicators();
    }
    // Completed ticks, as the chart frame sends them.
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            Host->PutValue(QStringLiteral("high"), false, false, 111);
            Host->PutValue(QStringLiteral("low"), false, false, 90);
            // Only the close carries true, which completes the tick; the high and low before it
            // belong to the same tick.
            Host->PutValue(QStringLiteral("close"), false, true, 100 + i % 5);
        }
    }
    // Error boxes appear from the event loop, not during the rebuild, so this has to run before
    // Infos is checked.
    static void Settle() { QCoreApplication::processEvents(); }

    // Members are destroyed in reverse order: the chart goes before the library it points to, and
    // the prompt stays registered until both are gone.
    TBoxes Boxes;
    TIndicators Lib;
    TGPBars Bars{60};
    TGPHost Host{700, 500};
};

} // namespace

TEST_F(GPIndicatorErrors, GroupWindowAndRemarkLinesAreNotCompiled)
{
    // The group name and the remark both contain brackets that are no part of the formula. The
    // empty Infos at the end shows that they caused no error.
    TIndicator* trend = AddInd(Lib, "TRD", false, "T:MA(CLOSE,N);");
    trend->GroupName = "Trend(A)";
    trend->Remark = "*average (b) of N bars\r\n";
    TIndPara* n = trend->Parameters().AddPara();
    n->SName = "N";
    n->VRangeS = "1";
    n->VRangeE = "100";
    n->VDefault = "3";
    n->Value = "3";
    TIndicator* avg = AddInd(Lib, "AVG", true, "A:(HIGH+LOW)/2;");
    avg->GroupName = "Avg(B)";
    // Names are looked up without regard to case: "trd" finds "TRD".
    Host->AddIndicator("trd", false);
    Host->AddIndicator("avg", false);
    Load();
    Settle();

    // An indicator with MainWin false lands in the second window, and one with MainWin true in the
    // price window.
    const Tbian* t = Host->Windows[1]->FindSeries("T");
    ASSERT_NE(t, nullptr);
    // N is 3, so the value at bar 10 is the mean of the closes of bars 8, 9 and 10.
    EXPECT_NEAR(t->Values[10], (Bars.Close[8] + Bars.Close[9] + Bars.Close[10]) / 3, 1e-9);
    EXPECT_TRUE(Host->Windows[1]->Outputs.contains("syline=t::colorwhite,"));
    const Tbian* a = Host->Windows[0]->FindSeries("A");
    ASSERT_NE(a, nullptr);
    EXPECT_NEAR(a->Values[7], (Bars.High[7] + Bars.Low[7]) / 2, 1e-9);
    EXPECT_TRUE(Boxes.Infos.isEmpty()) << Boxes.Infos.join("|").toStdString();
}

TEST_F(GPIndicatorErrors, EachErrorIsShownOnceOverTicksAndReloads)
{
    struct TCase {
        const char* Name;
        const char* Program;
        const char* Text;
    };
    // Lines and statements count from the program form's TECHNAME line.
    const TCase cases[] = {
        {"bracket", "D:(CLOSE-OPEN;", "第 3 行:括号不配匹"},
        {"unknown function", "D:FOO(CLOSE);", "第3行 函数:FOO 尚不支持!"},
        {"failing call", "D:CLOSE;E:WINNER(CLOSE);", "尚不支持: winner函数 !"},
        {"failing operation", "D:CLOSE;X:=-CLOSE;", "第4行发现错误:X:=-CLOSE"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Boxes.Infos.clear();
        // Each case gets its own library and chart, although all use the name BAD, so a text
        // already shown for one case cannot suppress the next. The prompt is shared and is
        // therefore cleared above.
        TIndicators lib;
        AddInd(lib, "BAD", false, QString::fromUtf8(c.Program));
        TGPHost host(700, 500);
        host->SetIndicators(&lib);
        host->AddIndicator("bad", false);
        LoadBars(*host, Bars);
        host->RebuildIndicators();
        // Forty completed ticks give the same error many chances to come up again before the event
        // loop runs.
        for (int i = 0; i < 40; ++i)
            host->PutValue(QStringLiteral("close"), false, true, 100 + i % 5);
        Settle();
        // The symbol loaded again: the same text is not shown again.
        LoadBars(*host, Bars);
        host->RebuildIndicators();
        host->PutValue(QStringLiteral("close"), false, true, 100);
        Settle();
        // Fatal on purpose: the lines below index Infos[0], which must exist.
        ASSERT_EQ(Boxes.Infos.size(), 1) << Boxes.Infos.join("|").toStdString();
        EXPECT_TRUE(Boxes.Infos[0].startsWith(QString::fromUtf8("指标 BAD:\n"))) << Boxes.Infos[0].toStdString();
        EXPECT_TRUE(Boxes.Infos[0].contains(QString::fromUtf8(c.Text))) << Boxes.Infos[0].toStdString();
    }
}

TEST_F(GPIndicatorErrors, ErrorsOfOneRebuildShareOneBoxAndEachIndicatorIsNamed)
{
    // The valid indicator sits among the two broken ones to show that it adds no entry: three are
    // added, two are pending.
    AddInd(Lib, "GOOD", false, "G:CLOSE;");
    AddInd(Lib, "B1", false, "X:FOO(C);");
    AddInd(Lib, "B2", true, "Y:(C;");
    for (const char* name : {"good", "b1", "b2"})
        Host->AddIndicator(name, false);
    Load();
    Ticks(5);
    EXPECT_EQ(Host->ErrorReporter()->Pending().size(), 2); // not shown inside the handler
    EXPECT_TRUE(Boxes.Infos.isEmpty());
    Settle();
    ASSERT_EQ(Boxes.Infos.size(), 1);
    // The two entries follow the order in which the indicators were added and are separated by an
    // empty line.
    EXPECT_EQ(Boxes.Infos[0], QString::fromUtf8("指标 B1:\n第3行 函数:FOO 尚不支持!\n\n指标 B2:\n第 3 行:括号不配匹"));
    // A new error of a fixed indicator is a new text.
    Lib.FindByName("B1")->SProgram = "X:C+;";
    // A rebuild alone picks up the edited program; the bars need not be loaded again.
    Host->RebuildIndicators();
    Settle();
    ASSERT_EQ(Boxes.Infos.size(), 2);
    EXPECT_TRUE(Boxes.Infos[1].contains(QString::fromUtf8("第3行发现错误:X:C+"))) << Boxes.Infos[1].toStdString();
}
