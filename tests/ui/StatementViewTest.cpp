/*
 * Drives the statement view end to end against a simulated account: TStatementBuilder queries the
 * data, TRptStatementView picks a layout and opens a preview or designer, and the tests inspect
 * the prepared report. The view's three hooks replace the real windows, so a test acts as the user
 * from inside OnPreview or OnDesigner while the window object still exists. The report is copied
 * to Shown before OnPreview runs, so it can be examined after the window has gone. Templates live
 * in a temporary folder that each test has to itself. The last two tests use the preview and
 * designer windows directly, without an account.
 */
#include "RptFixture.h"
#include "StatementSession.h"
#include "TestLog.h"
#include "URptDesigner.h"
#include "URptPreview.h"
#include "URptStatementView.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

// Day number that the statements print as 2025-12-09. Every date in the tests counts back from it,
// so kDay - 40 is 2025-10-30 and kDay - 1 is 2025-12-08.
constexpr double kDay = 46000.0;

// A file that can't be opened reads as empty text, so a missing export fails the content checks
// that follow.
QString ReadText(const QString& File)
{
    QFile f(File);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Joins the texts of all pages in page order, so an index in the result can stand for the position
// in print.
QStringList AllTexts(const TRptPrepared& R)
{
    QStringList r;
    for (const TRptPreparedPage& p : R.Pages)
        r += RptPageTexts(p);
    return r;
}

// Fails the fund summary alone and forwards the other two queries, so a statement still has rows
// to print around the failure. Inner is held by reference and must outlive this object.
class TFailingQueries final : public TStatementQueries {
public:
    explicit TFailingQueries(TStatementQueries& Inner) : FInner(Inner) { }
    bool QueryFundSummary(const TCustFund_Query&, TCustFundSumms&) override { return false; }
    bool QueryFunds(const TCustFund_Query& Q, TCustFunds& L) override { return FInner.QueryFunds(Q, L); }
    bool QueryHistory(const TCustBill_Query& Q, TCustHistorys& L) override { return FInner.QueryHistory(Q, L); }

private:
    TStatementQueries& FInner;
};

// The session base is built before the members below, which lets Builder take Queries and
// AccountRefs() in its initializer.
class StatementViewTest : public ::testing::Test, protected TStatementSession {
protected:
    void SetUp() override
    {
        // A withdrawal inside the 40-day range (kDay - 30), negative so that the activity
        // statement has something to put in parentheses.
        auto* f = static_cast<TCustFundItem*>(Account.Funds.Add());
        f->FID = 3;
        f->CUSTID = Account.CustId;
        f->BILLID = QStringLiteral("F300");
        f->AMOUNT = -1234.5;
        f->DTLOG = kDay - 30;
        // A fatal failure here keeps the test body from running on a session that did not start.
        ASSERT_TRUE(Start());
        // Stands in for showing the preview. The count and the copy come first, so OnPreview can
        // rely on both.
        View.RunPreview = [this](TRptPreview& P) {
            ++Previews;
            Shown = P.Report();
            if (OnPreview)
                OnPreview(P);
        };
        View.RunDesigner = [this](TRptDesigner& D) {
            ++Designers;
            if (OnDesigner)
                OnDesigner(D);
        };
        // Collects messages instead of showing them; an empty list means the view stayed quiet.
        View.ShowError = [this](const QString& Text) { Errors << Text; };
    }

    void ShowCustomer(bool Design = false) { Builder.ShowCustomerStatement(kDay - 40, kDay, View, Design); }
    void ShowActivity(bool Design = false) { Builder.ShowActivityStatement(kDay - 40, kDay, View, Design); }
    // Asks the builder for the path, so the tests write to the file name the program itself
    // derives for that report.
    QString TemplateFile(const char* Report) const
    {
        return TStatementBuilder::TemplateFileName(Dir.path(), QLatin1String(Report));
    }

    // Must stay above View, whose initializer reads Dir.path(); members are built in the order of
    // declaration.
    QTemporaryDir Dir;
    TRptStatementView View{Dir.path()};
    TStatementBuilder Builder{Queries, AccountRefs()};
    int Previews = 0, Designers = 0;
    TRptPrepared Shown;
    QStringList Errors;
    std::function<void(TRptPreview&)> OnPreview;
    std::function<void(TRptDesigner&)> OnDesigner;
};

} // namespace

TEST_F(StatementViewTest, CustomerStatementPreviewsAndExportsFromTheLiveAccount)
{
    QStringList files;
    // Runs while the preview exists. An ASSERT in here leaves only the lambda, not the test, which
    // is why the number of files is checked again afterwards.
    OnPreview = [&](TRptPreview& P) {
        EXPECT_EQ(P.objectName(), QStringLiteral("RptPreview"));
        EXPECT_EQ(P.windowTitle(), QStringLiteral("客户报表"));
        EXPECT_EQ(P.findChild<QAction*>(QStringLiteral("actEmail")), nullptr);
        // This order fixes the indexes used below: files[0] is Html, 1 Rtf, 2 Csv, 3 Text and 4
        // Jpeg.
        for (const char* kind : {"Html", "Rtf", "Csv", "Text", "Jpeg"}) {
            QAction* a = P.findChild<QAction*>(QStringLiteral("actExport") + QLatin1String(kind));
            ASSERT_NE(a, nullptr) << kind;
            const QString file = Dir.filePath(QStringLiteral("stmt.") + QString::fromLatin1(kind).toLower());
            // Answers the file question without a dialog. The name is captured by value because
            // the handler outlives this turn of the loop.
            P.AskFileName = [file](TRptExportKind) { return file; };
            a->trigger();
            files << file;
        }
    };
    ShowCustomer();
    ASSERT_EQ(Previews, 1);
    // Guards the indexing below: a missing export action would have ended the lambda early with
    // fewer files.
    ASSERT_EQ(files.size(), 5);
    const QStringList texts = AllTexts(Shown);
    EXPECT_TRUE(texts.contains(QStringLiteral("客户报表")));
    EXPECT_TRUE(texts.contains(QStringLiteral("C1001")));
    EXPECT_TRUE(texts.contains(QStringLiteral("2025-12-09"))) << "EndDt from the range";
    EXPECT_TRUE(texts.contains(QStringLiteral("Prepared by: Simulated Dealing ")));

    const QString html = ReadText(files[0]);
    QXmlStreamReader x(html);
    // atEnd() also turns true on a parse error, so the loop ends for broken markup too and
    // hasError() tells the two apart.
    while (!x.atEnd())
        x.readNext();
    EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("EUR/USD")));
    EXPECT_TRUE(ReadText(files[1]).startsWith(QStringLiteral("{\\rtf1")));
    // The open position's row: bill, display name, quantity, side, time, price.
    const QString csv = ReadText(files[2]);
    // Semicolons separate the fields, so the comma in 100,000.00 does not split one. The time is
    // kDay - 1 at midnight.
    EXPECT_TRUE(csv.contains(QStringLiteral("B2001;EUR/USD;1;买;2025-12-08 00:00:00;1.0990;1.1000;100,000.00;0.00\r\n")))
        << csv.toStdString();
    EXPECT_TRUE(csv.contains(QStringLiteral("\r\n帐号:;C1001;报表日期:;2025-10-30\r\n"))) << "one row per line of the title";
    EXPECT_TRUE(ReadText(files[3]).contains(QStringLiteral("C1001")));
    // A picture can't be searched for text, so it is enough that it decodes.
    EXPECT_FALSE(QImage(files[4]).isNull());
    // The four text formats must not carry the login hash or the root company's data. mid(0, 4)
    // leaves out the picture.
    for (const QString& f : files.mid(0, 4)) {
        EXPECT_FALSE(ReadText(f).contains(QLatin1String(kLoginHash))) << f.toStdString();
        EXPECT_FALSE(ReadText(f).contains(QStringLiteral("root company secret"))) << f.toStdString();
    }
}

TEST_F(StatementViewTest, ActivityStatementShowsNegativeMovementsInParentheses)
{
    QString caption;
    // The title has to be taken while the window exists; Shown holds only the report.
    OnPreview = [&](TRptPreview& P) { caption = P.windowTitle(); };
    ShowActivity();
    ASSERT_EQ(Previews, 1);
    EXPECT_EQ(caption, QStringLiteral("活动报表"));
    EXPECT_EQ(Shown.Name, QStringLiteral("kvx_RptCustTrade"));
    const QStringList texts = AllTexts(Shown);
    EXPECT_TRUE(texts.contains(QStringLiteral("(1,234.50)")));
    EXPECT_TRUE(texts.contains(QStringLiteral("9,500.00")));
    // The footer adds signed amounts: the other movements come to 10,000.00, and 10,000.00 -
    // 1,234.50 = 8,765.50.
    EXPECT_TRUE(texts.contains(QStringLiteral("8,765.50"))) << "the footer's sum";
    EXPECT_EQ(texts.indexOf(QStringLiteral("F300")) < texts.indexOf(QStringLiteral("B1002")), true) << "by log time";
}

// Every order of the account prints once, in the section of its table.
TEST_F(StatementViewTest, BuiltInLayoutsPrintEachOrderInItsSection)
{
    // The numbers come from the account itself, so the test follows the simulated data if its
    // bills are renumbered.
    const QString closed = Account.History.GetItem(0)->OPENBILLID;
    const QString open = Account.OpenBills.GetItem(0)->BillId;
    const QString pending = Account.PendBills.GetItem(0)->BillId;
    ShowCustomer();
    ASSERT_EQ(Previews, 1);
    QStringList texts = AllTexts(Shown);
    // Both helpers capture texts by reference, so after texts is refilled for the activity
    // statement they search the new report.
    const auto at = [&](const QString& t) { return texts.indexOf(t); };
    const auto once = [&](const QString& t) { return texts.count(t) == 1; };
    // Has to come before the order checks: with each text present exactly once, indexOf can't
    // return -1 and has just one place to find.
    for (const QString& t : { QStringLiteral("已平仓单"), QStringLiteral("未平仓单"), QStringLiteral("委托订单"), closed, open, pending })
        EXPECT_TRUE(once(t)) << t.toStdString();
    // The chain reads closed heading, closed order, open heading, open order, pending heading,
    // pending order. An order printed under a neighbouring heading breaks one of the links.
    EXPECT_LT(at(QStringLiteral("已平仓单")), at(closed));
    EXPECT_LT(at(closed), at(QStringLiteral("未平仓单")));
    EXPECT_LT(at(QStringLiteral("未平仓单")), at(open));
    EXPECT_LT(at(open), at(QStringLiteral("委托订单")));
    EXPECT_LT(at(QStringLiteral("委托订单")), at(pending));
    EXPECT_FALSE(texts.contains(QStringLiteral("F300"))) << "fund movements belong to the activity statement";

    ShowActivity();
    // The count runs on through the test, so 2 means one preview for each statement.
    ASSERT_EQ(Previews, 2);
    texts = AllTexts(Shown);
    EXPECT_LT(at(QStringLiteral("资金明细")), at(QStringLiteral("F300")));
    for (const QString& t : { QStringLiteral("已平仓单"), QStringLiteral("未平仓单"), QStringLiteral("委托订单"), open, pending })
        EXPECT_FALSE(texts.contains(t)) << t.toStdString();
}

TEST_F(StatementViewTest, TemplateOfAnotherProgramIsPassedOverQuietly)
{
    TLogCapture log;
    // Three contents that are not this program's layouts: XML with another root element, a binary
    // form, and an empty file. The binary one gives its length because it contains a zero byte, at
    // which a plain C string would end.
    const QByteArray foreign[] = {
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport Version=\"4.7\"><TfrxReportPage/></TfrxReport>",
        QByteArray("TPF0\x0bTfrxReport\x00\x01\x02", 17),
        QByteArray(),
    };
    for (const QByteArray& bytes : foreign) {
        QFile f(TemplateFile("kvx_RptCustSingle"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        // Shown twice per content, so a message repeated on each opening would show up in the log
        // count.
        ShowCustomer();
        ShowCustomer();
    }
    EXPECT_TRUE(Errors.isEmpty());
    // Three contents shown twice each make six previews; none of the files kept a statement from
    // opening.
    ASSERT_EQ(Previews, 6);
    EXPECT_TRUE(AllTexts(Shown).contains(QStringLiteral("已平仓单"))) << "the built-in layout";
    // One line for all six openings, although the file was rewritten between them.
    EXPECT_EQ(log.CountContaining(QStringLiteral("is not in this program's format")), 1);
}

TEST_F(StatementViewTest, FailedQueryShowsANote)
{
    // A second builder over the failing queries, sharing the fixture's view. Declared after
    // failing, it is destroyed before it.
    TFailingQueries failing(Queries);
    TStatementBuilder b(failing, AccountRefs());
    b.ShowCustomerStatement(kDay - 40, kDay, View, false);
    ASSERT_EQ(Previews, 1);
    // Both words must stand in the same text, so a note about another query would not count.
    bool noted = false;
    for (const QString& t : AllTexts(Shown))
        noted = noted || (t.contains(QStringLiteral("DBFundSummary")) && t.contains(QStringLiteral("未能")));
    EXPECT_TRUE(noted);
}

TEST_F(StatementViewTest, DesignModeEditsAndSavesEachReportsOwnTemplate)
{
    // Plays the user: change the first text of the first band, preview it, then save. The preview
    // comes before the save, which shows that it is made from the working layout and not from the
    // file.
    OnDesigner = [&](TRptDesigner& D) {
        EXPECT_EQ(D.objectName(), QStringLiteral("RptDesigner"));
        EXPECT_EQ(D.FileName(), TemplateFile("kvx_RptCustSingle"));
        D.Select(0, 0);
        D.findChild<QPlainTextEdit*>(QStringLiteral("edText"))->setPlainText(QStringLiteral("My statement"));
        TRptPrepared preview;
        QString error;
        ASSERT_TRUE(D.PreparePreview(preview, error)) << error.toStdString();
        EXPECT_TRUE(AllTexts(preview).contains(QStringLiteral("My statement")));
        ASSERT_TRUE(D.Save(error)) << error.toStdString();
    };
    ShowCustomer(true);
    EXPECT_EQ(Designers, 1);
    EXPECT_EQ(Previews, 0) << "the designer opens instead of the preview";
    // Also catches an ASSERT that left the designer handler before it reached Save.
    ASSERT_TRUE(QFile::exists(TemplateFile("kvx_RptCustSingle")));

    ShowCustomer();
    EXPECT_TRUE(AllTexts(Shown).contains(QStringLiteral("My statement")));
    // The other statement keeps its own layout.
    ShowActivity();
    EXPECT_FALSE(AllTexts(Shown).contains(QStringLiteral("My statement")));
    // The activity layout prints this heading although its window is titled 活动报表.
    EXPECT_TRUE(AllTexts(Shown).contains(QStringLiteral("客户报表")));
    // Once loaded, the layout stays for this run when the file goes.
    QFile::remove(TemplateFile("kvx_RptCustSingle"));
    ShowCustomer();
    EXPECT_TRUE(AllTexts(Shown).contains(QStringLiteral("My statement")));
}

TEST_F(StatementViewTest, BrokenTemplateFileIsReported)
{
    // Unlike a foreign file, this one has the program's own root element but calls a function that
    // does not exist. That is an error in a template of ours, so it is reported and not passed
    // over.
    QFile f(TemplateFile("kvx_RptCustSingle"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<report><band kind=\"data\" height=\"5\"><text>[System(\"x\")]</text></band></report>");
    f.close();
    ShowCustomer();
    // Exactly one message, and the preview still opens afterwards.
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_TRUE(Errors[0].contains(QStringLiteral("unknown function")));
    ASSERT_EQ(Previews, 1) << "shown with the layout held so far";
    EXPECT_TRUE(AllTexts(Shown).contains(QStringLiteral("客户报表")));
}

TEST(RptPreviewDialog, NavigatesAndZooms)
{
    TRptPreview p(RptPrepareList(40));
    auto* label = p.findChild<QLabel*>(QStringLiteral("lblPage"));
    auto* image = p.findChild<QLabel*>(QStringLiteral("imgPage"));
    ASSERT_TRUE(label && image);
    // The label counts from 1 and PageIndex() from 0, so page "1 / 4" has index 0 and the last
    // page has index 3.
    EXPECT_EQ(label->text().trimmed(), QStringLiteral("1 / 4"));
    p.findChild<QAction*>(QStringLiteral("actLast"))->trigger();
    EXPECT_EQ(p.PageIndex(), 3);
    // Next on the last page stays there instead of wrapping or running past the end.
    p.findChild<QAction*>(QStringLiteral("actNext"))->trigger();
    EXPECT_EQ(p.PageIndex(), 3);
    p.findChild<QAction*>(QStringLiteral("actPrior"))->trigger();
    EXPECT_EQ(label->text().trimmed(), QStringLiteral("3 / 4"));
    p.findChild<QAction*>(QStringLiteral("actFirst"))->trigger();
    EXPECT_EQ(p.PageIndex(), 0);
    // Taken before zooming, as the picture's width is what shows that the zoom took effect.
    const int width = image->pixmap().width();
    p.findChild<QAction*>(QStringLiteral("actZoomIn"))->trigger();
    EXPECT_GT(image->pixmap().width(), width);
    // More steps than are needed to reach the limit, so the value must stop at kMinZoom.
    for (int i = 0; i < 30; ++i)
        p.ZoomOut();
    EXPECT_EQ(p.Zoom(), TRptPreview::kMinZoom);
    QStringList errors;
    p.ShowError = [&](const QString& e) { errors << e; };
    // The folder does not exist, so the write fails; ExportAs must return false and give one
    // message.
    p.AskFileName = [](TRptExportKind) { return QStringLiteral("/nonexistent/dir/out.html"); };
    EXPECT_FALSE(p.ExportAs(TRptExportKind::Html));
    EXPECT_EQ(errors.size(), 1);
}

TEST(RptDesignerDialog, EditsBandsAndRefusesABadTemplate)
{
    TRptTemplate t = RptListTemplate();
    // The layout as text, to compare after the refused save.
    const QByteArray before = t.SaveToXml();
    TRptDataSources sources;
    sources.Add(RptLines(3));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("list_cs.dat"));
    TRptDesigner d(t, sources, {}, file);
    // Band 5 is the last of six. The new band follows it and becomes the selection, hence 7 bands
    // and index 6.
    d.Select(5);
    d.AddBand(TRptBandKind::Summary);
    EXPECT_EQ(d.Working().Bands.size(), 7u);
    EXPECT_EQ(d.SelectedBand(), 6);
    d.AddText();
    EXPECT_EQ(d.SelectedItem(), 0);
    // The closing parenthesis of SUM is missing, so the expression can't be parsed.
    d.findChild<QPlainTextEdit*>(QStringLiteral("edText"))->setPlainText(QStringLiteral("[SUM(Lines.No]"));
    QString error;
    // A refused save leaves a status text, no file, and the caller's layout as it was; the edits
    // stay in Working().
    EXPECT_FALSE(d.Save(error));
    EXPECT_FALSE(d.Status().isEmpty());
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(t.SaveToXml(), before) << "the report's layout is untouched";
    int previews = 0;
    d.RunPreview = [&](TRptPreview&) { ++previews; };
    // The same bad expression also keeps the preview from opening.
    d.Preview();
    EXPECT_EQ(previews, 0);
    d.findChild<QPlainTextEdit*>(QStringLiteral("edText"))->setPlainText(QStringLiteral("n=[SUM(Lines.No)]"));
    // Gives the new band the source its sum runs over, set directly on the working layout.
    d.Working().Bands[6].DataSource = QStringLiteral("Lines");
    d.Preview();
    EXPECT_EQ(previews, 1);
    // A good save goes to two places: the file, read back below, and the caller's layout t, which
    // now has 7 bands as well.
    ASSERT_TRUE(d.Save(error)) << error.toStdString();
    TRptTemplate back;
    ASSERT_TRUE(back.LoadFromFile(file, error));
    EXPECT_EQ(back.Bands.size(), 7u);
    EXPECT_EQ(t.Bands.size(), 7u);
    d.Select(6, 0);
    // Deletes the selected text first. The selection then falls back to the band, so the second
    // call removes the band and leaves 6.
    d.DeleteSelected();
    EXPECT_TRUE(d.Working().Bands[6].Items.empty());
    d.DeleteSelected();
    EXPECT_EQ(d.Working().Bands.size(), 6u);
}
