// The indicator dialogs driven through their slots; modal ones are answered
// from a zero timer inside their own loop.
#include "FlatGP.h"
#include "GPFixture.h"
#include "TAddStr.h"
#include "TfrmChartObjs.h"
#include "TfrmIndContent.h"
#include "TfrmIndicatorsCfg.h"
#include "UUserPrompt.h"

#include <QApplication>
#include <QColorDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Installs itself as the global prompt for its lifetime, so no message box blocks a test. The
// destructor resets the prompt to null rather than to an earlier one, so two of these must not
// overlap. The tests declare it before the dialog, which makes it outlive the dialog.
struct TFakePrompt final : IUserPrompt {
    QStringList Infos;
    int Questions = 0;
    // The reply given to each question; a test may change it between two calls.
    bool Answer = true;
    TFakePrompt() { SetUserPrompt(this); }
    ~TFakePrompt() override { SetUserPrompt(nullptr); }
    // Keeps the text only; the caption is dropped.
    void ShowInfo(QObject*, const QString&, const QString& text) override { Infos << text; }
    bool Confirm(QObject*, const QString&, const QString&) override
    {
        ++Questions;
        return Answer;
    }
    void OpenUrl(const QUrl&) override {}
    void PlaySound(const QString&) override {}
};

// Runs f once the next modal loop is running.
void WhenModal(std::function<void()> f) { QTimer::singleShot(0, std::move(f)); }

// MA becomes row 0 and DIFF row 1 in the dialogs' lists. MA has one parameter and a group, DIFF
// has neither.
void FillLibrary(TIndicators& lib)
{
    TIndicator* ma = AddInd(lib, "MA", true, "MA1:MA(CLOSE,N);");
    ma->GroupName = "Trend";
    ma->Remark = "*moving average\r\n";
    TIndPara* n = ma->Parameters().AddPara();
    n->SName = "N";
    n->STitle = QString::fromUtf8("周期"); // a title that differs from the name
    n->VRangeS = "1";
    n->VRangeE = "100";
    n->Value = "5";
    n->VDefault = "5";
    AddInd(lib, "DIFF", false, "D:CLOSE-OPEN;");
}

// An untouched table cell has no item at all, so a null item reads as empty text.
QString Cell(QTableWidget* g, int r, int c) { return g->item(r, c) ? g->item(r, c)->text() : QString(); }

} // namespace

TEST(IndicatorsCfg, ReadOnlyModeStillChangesParameters)
{
    TIndicators lib;
    FillLibrary(lib);
    TfrmIndicatorsCfg dlg;
    // Must be queued before Execute, which blocks in its own loop. The steps have to end by
    // closing the dialog, or Execute would not return. Capturing by reference works because
    // Execute returns before the locals go away.
    WhenModal([&] {
        EXPECT_TRUE(dlg.Button3->isHidden());
        EXPECT_TRUE(dlg.Button1->isHidden());
        EXPECT_EQ(dlg.grdInds->editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_EQ(dlg.grdInds->rowCount(), 2);
        EXPECT_EQ(Cell(dlg.grdInds, 0, 2), "Trend");
        // The first indicator's details are shown.
        EXPECT_EQ(dlg.windowTitle(), "MA - MA title");
        // The remark is stored with CR LF, but the text box hands line ends back as a single LF.
        EXPECT_EQ(dlg.mmRemark->toPlainText(), "*moving average\n");
        EXPECT_EQ(Cell(dlg.grdParms, 0, 0), QString::fromUtf8("周期"));
        EXPECT_EQ(Cell(dlg.grdParms, 0, 1), "5");
        // Setting the item's text stands in for typing into the cell. The new value reaches the
        // caller's library through Ok.
        dlg.grdParms->item(0, 1)->setText("9");
        // If this did open the text dialog, the step would hang, because nothing is queued to
        // answer a second modal loop.
        dlg.grdIndsDblClick(0); // opens nothing outside design mode
        dlg.btnOk->click();
    });
    EXPECT_TRUE(dlg.Execute(lib, false));
    EXPECT_EQ(lib.FindByName("MA")->Parameters().GetItem(0)->Value, "9");
}

TEST(IndicatorsCfg, CancelLeavesTheLibraryUnchanged)
{
    TIndicators lib;
    FillLibrary(lib);
    // The whole library as XML serves as the reference, so a change to a stored field would show,
    // not just a different count.
    const QByteArray before = lib.ToXml();
    TFakePrompt prompt;
    TfrmIndicatorsCfg dlg;
    // Replaces the question for a new name, which would otherwise need an answer of its own.
    dlg.AskName = [](QString& name) {
        name = "NEW";
        return true;
    };
    WhenModal([&] {
        dlg.grdParms->item(0, 1)->setText("9");
        dlg.grdIndsSetEditText(1, 0, "changed");
        dlg.Button3Click();
        dlg.grdInds->setCurrentCell(1, 0);
        // Deletes the indicator of the current row, DIFF. The prompt's default answer is yes, so
        // the work copy goes from two to three with NEW and back to two.
        dlg.Button1Click();
        dlg.btnCancel->click();
    });
    EXPECT_FALSE(dlg.Execute(lib, true));
    // The edits did reach the dialog's own copy, which shows that cancelling is what kept them out
    // of the caller's library.
    EXPECT_EQ(dlg.WorkLibrary.Count(), 2); // MA and NEW
    EXPECT_EQ(lib.ToXml(), before);
}

TEST(IndicatorsCfg, DesignModeAddsDeletesAndRewrites)
{
    TIndicators lib;
    FillLibrary(lib);
    TFakePrompt prompt;
    TfrmIndicatorsCfg dlg;
    dlg.AskName = [](QString& name) {
        name = "NEW";
        return true;
    };
    WhenModal([&] {
        EXPECT_FALSE(dlg.Button3->isHidden());
        EXPECT_NE(dlg.grdInds->editTriggers(), QAbstractItemView::NoEditTriggers);
        dlg.Button3Click();
        EXPECT_EQ(dlg.grdInds->rowCount(), 3);
        EXPECT_EQ(Cell(dlg.grdInds, 2, 0), "NEW");
        // Title and group cells edit the indicator; a name cell only the cell.
        dlg.grdInds->item(1, 1)->setText("Difference");
        dlg.grdInds->item(1, 0)->setText("GONE");
        // The row finds its indicator through the name in its first cell. No indicator is called
        // GONE, so the details are cleared.
        dlg.grdIndsClick(1);
        EXPECT_EQ(dlg.CurrentIndicator, nullptr);
        EXPECT_TRUE(dlg.windowTitle().isEmpty());
        // Puts the old name back so that the row leads to its indicator again.
        dlg.grdInds->item(1, 0)->setText("DIFF");
        // Deleting asks; No keeps the indicator.
        prompt.Answer = false;
        // Button1Click works on the current row, so the row of NEW is selected before both
        // attempts.
        dlg.grdInds->setCurrentCell(2, 0);
        dlg.Button1Click();
        EXPECT_EQ(dlg.WorkLibrary.Count(), 3);
        prompt.Answer = true;
        dlg.grdInds->setCurrentCell(2, 0);
        dlg.Button1Click();
        // One question for the refused attempt and one for the accepted one.
        EXPECT_EQ(prompt.Questions, 2);
        EXPECT_EQ(dlg.grdInds->rowCount(), 2);
        // The text dialog rewrites the indicator from its text form.
        WhenModal([] {
            // The text dialog is created inside grdIndsDblClick, so it can only be reached as the
            // active modal widget. This step is queued from within the outer dialog's step and
            // runs in the inner loop.
            auto* text = qobject_cast<TfrmIndContent*>(QApplication::activeModalWidget());
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->windowTitle(), "MA");
            EXPECT_TRUE(text->mmConent->toPlainText().contains("TECHNAME:=MA;"));
            // This text has no INPUT line, so parameter N must disappear, and TECHWIN:=1 takes the
            // indicator out of the main window. Its single LF line ends come back as CR LF in the
            // stored program.
            text->mmConent->setPlainText("TECHNAME:=MA;\nTECHTITLE:=Average;\nTECHGROUP:=Lines;\nTECHWIN:=1;\n"
                                         "M:MA(CLOSE,3);");
            text->btnOk->click();
        });
        dlg.grdIndsDblClick(0);
        EXPECT_EQ(Cell(dlg.grdInds, 0, 1), "Average");
        EXPECT_EQ(Cell(dlg.grdInds, 0, 2), "Lines");
        EXPECT_EQ(dlg.windowTitle(), "MA - Average");
        dlg.btnOk->click();
    });
    EXPECT_TRUE(dlg.Execute(lib, true));
    // MA and DIFF remain; NEW was added and deleted within the same session.
    ASSERT_EQ(lib.Count(), 2);
    EXPECT_EQ(lib.FindByName("DIFF")->STitle, "Difference");
    const TIndicator* ma = lib.FindByName("MA");
    EXPECT_FALSE(ma->MainWin);
    EXPECT_EQ(ma->SProgram, "M:MA(CLOSE,3);\r\n");
    EXPECT_EQ(ma->Parameters().Count(), 0);
}

TEST(IndicatorsCfg, EmptyLibrary)
{
    TIndicators lib;
    TfrmIndicatorsCfg dlg;
    dlg.AskName = [](QString& name) {
        name = "FIRST";
        return true;
    };
    WhenModal([&] {
        // Both tables keep one blank row when there is nothing to list, so a row count of 1 does
        // not mean that one indicator exists.
        EXPECT_EQ(dlg.grdInds->rowCount(), 1);
        EXPECT_EQ(dlg.grdParms->rowCount(), 1);
        dlg.Button3Click(); // takes the blank row
        EXPECT_EQ(dlg.grdInds->rowCount(), 1);
        EXPECT_EQ(Cell(dlg.grdInds, 0, 0), "FIRST");
        dlg.btnOk->click();
    });
    EXPECT_TRUE(dlg.Execute(lib, true));
    EXPECT_NE(lib.FindByName("FIRST"), nullptr);
}

TEST(IndContent, CompileTestOnSampleBars)
{
    // The error must match exactly; an empty one means that nothing was reported.
    struct Case {
        const char* text;
        bool ok;
        const char* error;
    };
    const Case cases[] = {
        {"X:CLOSE*2;", true, ""},
        {"TECHNAME:=T;\r\nM:MA(CLOSE,3);\r\nD:DATE;", true, ""},
        // The text form's group and window lines are not compiled, as in
        // the chart; line numbers stay those of the text.
        {"TECHNAME:=T;\r\nTECHGROUP:=Trend(A);\r\nTECHWIN:=1;\r\nM:MA(CLOSE,3);\r\n*remark (x)", true, ""},
        {"TECHGROUP:=Trend(A);\r\nX:(CLOSE*2;", false, "第 2 行:括号不配匹"},
        {"X:=1;\r\nY:FOO(CLOSE);", false, "第2行 函数:FOO 尚不支持!"},
        {"", false, "程序长度不能为空!"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so a message left by an earlier case cannot satisfy a later one.
        QString error;
        EXPECT_EQ(TfrmIndContent::CompilesOnSample(QString::fromUtf8(c.text), &error), c.ok) << c.text;
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.text;
    }

    TFakePrompt prompt;
    TfrmIndContent dlg;
    dlg.mmConent->setPlainText("X:CLOSE*2;");
    dlg.Button1->click();
    dlg.mmConent->setPlainText("Y:=1;\nX:(CLOSE;");
    dlg.Button1->click();
    EXPECT_EQ(prompt.Infos, (QStringList{QString::fromUtf8("编译通过"), QString::fromUtf8("代码错误\n第 2 行:括号不配匹")}));
    EXPECT_EQ(dlg.mmConent->toPlainText(), "Y:=1;\nX:(CLOSE;"); // the test leaves the text alone
}

TEST(IndContent, ExecuteReturnsTheTextOnlyOnOk)
{
    TfrmIndContent dlg;
    // Passed in as the initial text and written back on Ok only. The same dialog object is
    // executed twice, so a cancelled run must not spoil the next.
    QString text = "A:1;";
    WhenModal([&] {
        EXPECT_EQ(dlg.windowTitle(), "Cap");
        dlg.mmConent->setPlainText("B:2;");
        dlg.btnCancel->click();
    });
    EXPECT_FALSE(dlg.Execute("Cap", text));
    EXPECT_EQ(text, "A:1;");
    WhenModal([&] {
        dlg.mmConent->setPlainText("B:2;");
        dlg.btnOk->click();
    });
    EXPECT_TRUE(dlg.Execute("Cap", text));
    EXPECT_EQ(text, "B:2;");
}

// The library knows MA and DIFF only, while the list also names KDJ and RSI, so rows without a
// library entry take part too.
class ChartObjs : public ::testing::Test {
protected:
    void SetUp() override { FillLibrary(Lib); }
    // Opens a new dialog on Names, unchecks the given rows and closes it with Ok or Cancel.
    // Returns what Execute returns; Names is edited in place.
    bool Run(const QList<int>& uncheck, bool ok)
    {
        TfrmChartObjs dlg;
        dlg.Library = &Lib;
        WhenModal([&] {
            EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("对象列表"));
            for (int i : uncheck)
                dlg.lvItems->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
            (ok ? dlg.btnOk : dlg.btnCancel)->click();
        });
        return dlg.Execute(Names);
    }
    TIndicators Lib;
    QStringList Names{"MA", "DIFF", "KDJ", "RSI"};
};

TEST_F(ChartObjs, RowsShowNameTitleAndKind)
{
    TfrmChartObjs dlg;
    dlg.Library = &Lib;
    WhenModal([&] {
        ASSERT_EQ(dlg.lvItems->topLevelItemCount(), 4);
        const QTreeWidgetItem* diff = dlg.lvItems->topLevelItem(1);
        EXPECT_EQ(diff->text(0), "DIFF");
        EXPECT_EQ(diff->text(1), "DIFF title");
        EXPECT_EQ(diff->text(2), QString::fromUtf8("指标"));
        EXPECT_EQ(diff->checkState(0), Qt::Checked);
        EXPECT_TRUE(dlg.lvItems->topLevelItem(2)->text(1).isEmpty()); // not in the library
        dlg.btnCancel->click();
    });
    // The rows are checked while this call blocks; its result does not matter here.
    dlg.Execute(Names);
}

TEST_F(ChartObjs, OkWithoutUncheckingChangesNothing)
{
    // False although Ok was pressed: the result tells whether the list changed, not which button
    // closed the dialog.
    EXPECT_FALSE(Run({}, true));
    EXPECT_EQ(Names.size(), 4);
}

TEST_F(ChartObjs, UncheckedNamesAreRemoved)
{
    // Rows 1 and 3 are DIFF and RSI; the names that stay keep their order.
    EXPECT_TRUE(Run({1, 3}, true));
    EXPECT_EQ(Names, (QStringList{"MA", "KDJ"}));
}

TEST_F(ChartObjs, CancelKeepsTheList)
{
    EXPECT_FALSE(Run({0, 1}, false));
    EXPECT_EQ(Names.size(), 4);
}

TEST(ChartObjsOnChart, EditListRebuildsWindows)
{
    TIndicators lib;
    FillLibrary(lib);
    AddInd(lib, "RANGE", false, "R:HIGH-LOW;");
    TGPHost h(600, 400);
    TGP& gp = *h;
    gp.SetIndicators(&lib);
    LoadBars(gp, TGPBars(50));
    gp.SetTechWindows(1);
    gp.AddIndicator("diff", true);
    gp.AddIndicator("range", true);
    // One window to begin with plus one for each of the two added indicators.
    ASSERT_EQ(gp.TechWindows(), 3);
    WhenModal([] {
        auto* dlg = qobject_cast<TfrmChartObjs*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        // Row 0 is DIFF, the first one added.
        dlg->lvItems->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        dlg->btnOk->click();
    });
    gp.EditIndicatorList();
    // Added as "range" but listed with the library's spelling.
    EXPECT_EQ(gp.IndicatorNames, QStringList{"RANGE"});
    EXPECT_EQ(gp.TechWindows(), 2);
    // The remaining indicator moves up into window 1, so its series must be found there.
    EXPECT_NE(gp.Windows[1]->FindSeries("R"), nullptr);
}

TEST(AddStr, SizeAndColour)
{
    TAddStr dlg;
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("添加文字"));
    EXPECT_EQ(dlg.FontSize(), 8);
    const TColor start = dlg.TextColor();
    // FColorClick blocks in the colour dialog, so the answer is queued first. Rejecting must keep
    // the old colour, accepting must take the new one.
    WhenModal([&] { dlg.ColorDialog1->reject(); });
    dlg.FColorClick();
    EXPECT_EQ(dlg.TextColor(), start);
    WhenModal([&] {
        dlg.ColorDialog1->setCurrentColor(QColor(10, 20, 30));
        dlg.ColorDialog1->accept();
    });
    dlg.FColorClick();
    EXPECT_EQ(dlg.TextColor(), RGBColor(10, 20, 30));
    dlg.Memo1->setPlainText("note");
    dlg.Edit1->setValue(12);
    EXPECT_EQ(dlg.Text(), "note");
    EXPECT_EQ(dlg.FontSize(), 12);
    // The button carries the dialog result itself, so it can be checked without running the
    // dialog.
    EXPECT_EQ(dlg.btnOk->ModalResult(), int(QDialog::Accepted));
}
