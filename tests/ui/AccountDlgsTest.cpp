/*
 * Exercises the about box, the statement range dialog and the account details window through their
 * widgets, looked up by object name. Modal dialogs are closed by a click queued before they open,
 * while the details window is driven by pushed ticks. The application title and the format locale
 * are shared by the whole process, so tests that set them also put them back.
 */
#include "DialogFixture.h"
#include "ToolsUtils.h"
#include "UAbout.h"
#include "UAccountDlgX.h"
#include "UAccountRpt.h"
#include "UAppTitle.h"
#include "USoftDistribution.h"

#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Looks for an edit field first and then for a label. A widget that is not found gives a marker
// text, so the comparison fails with a readable message instead of a crash.
QString FieldText(const QWidget& w, const char* name)
{
    if (auto* e = w.findChild<QLineEdit*>(QLatin1String(name)))
        return e->text();
    if (auto* l = w.findChild<QLabel*>(QLatin1String(name)))
        return l->text();
    return QStringLiteral("<missing>");
}

// Must be called before the dialog is run, since that call blocks. The timer then fires inside the
// dialog's own event loop. With w as its context, the click is dropped if the dialog is destroyed
// first.
void ClickLater(QWidget& w, const char* button)
{
    QTimer::singleShot(0, &w, [&w, button] { w.findChild<QPushButton*>(QLatin1String(button))->click(); });
}

double At(int y, int m, int d, int h = 0, int n = 0, int s = 0)
{
    return EncodeDateTime(QDate(y, m, d), QTime(h, n, s));
}

} // namespace

// ---- about box --------------------------------------------------------------

TEST(AboutBox, VersionLineHasNoDotBetweenMinorAndRelease)
{
    EXPECT_EQ(TfrmAbout::FormatVersionLine(7, 0, 0, 100), QStringLiteral("Version: 7.00 Build 100"));
    EXPECT_EQ(TfrmAbout::FormatVersionLine(1, 2, 3, 4), QStringLiteral("Version: 1.23 Build 4"));
    // The numbers are joined without padding, so minor 10 and release 11 read as 1011.
    EXPECT_EQ(TfrmAbout::FormatVersionLine(2, 10, 11, 0), QStringLiteral("Version: 2.1011 Build 0"));
}

TEST(AboutBox, StatementMarkerReplacedInAnyCase)
{
    // The marker is replaced at each place it occurs. Other tags stay, and so does a marker
    // without its closing bracket.
    const struct {
        const char* Statement;
        const char* Expected;
    } cases[] = {
        { "<CompShortName> 版权所有", "ACME 版权所有" },
        { "by <compshortname>", "by ACME" },
        { "<COMPSHORTNAME>/<CompShortname>", "ACME/ACME" },
        { "<b>no marker</b>", "<b>no marker</b>" },
        { "<CompShortName", "<CompShortName" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TfrmAbout::ExpandStatement(QString::fromUtf8(c.Statement), QStringLiteral("ACME")),
            QString::fromUtf8(c.Expected))
            << c.Statement;
}

TEST(AboutBox, FilledFromTheRecordAndTheBuildAndClosedByItsButton)
{
    SetApplicationTitle(QStringLiteral("速汇交易"));
    TSoftDistribution dist;
    dist.SoftName = QStringLiteral("速汇交易");
    dist.CompShortName = QStringLiteral("ACME");
    dist.SoftStatement = QStringLiteral("<p>本软件由<compShortName>提供</p><img src=\"http://127.0.0.1:1/x.png\">");
    TfrmAbout about(nullptr);
    ClickLater(about, "btnOK");
    about.ShowAbout(dist);
    EXPECT_EQ(about.result(), QDialog::Accepted);
    EXPECT_EQ(about.windowTitle(), QStringLiteral("速汇交易"));
    EXPECT_EQ(FieldText(about, "Label1"), QStringLiteral("速汇交易"));
    EXPECT_EQ(FieldText(about, "Label3"), QStringLiteral("ACME"));
    const QStringList v = QStringLiteral(VEL_VERSION).split(QLatin1Char('.'));
    // Parts absent from the version string count as 0, so "1.2" would be shown as 1, 2, 0 and 0.
    const auto part = [&](int i) { return i < v.size() ? v[i].toInt() : 0; };
    EXPECT_EQ(FieldText(about, "Label4"), TfrmAbout::FormatVersionLine(part(0), part(1), part(2), part(3)));
    // The picture is left out: the statement loads nothing.
    const QString shown = about.findChild<QTextBrowser*>(QStringLiteral("pnCentent"))->toPlainText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("本软件由ACME提供"))) << shown.toStdString();
    SetApplicationTitle(QString());
}

// ---- statement range --------------------------------------------------------

TEST(AccountRptRange, MonthStartIsTheFirstAtMidnight)
{
    // Covers a leap day, a value that is already the month's start and must not move, and the last
    // day of a month one second after midnight.
    const struct {
        double Value;
        double Expected;
    } cases[] = {
        { At(2026, 12, 18, 15, 30, 5), At(2026, 12, 1) },
        { At(2024, 2, 29, 23, 59, 59), At(2024, 2, 1) },
        { At(2025, 3, 1), At(2025, 3, 1) },
        { At(2025, 1, 31, 0, 0, 1), At(2025, 1, 1) },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(TfrmAccountRpt::MonthStart(c.Value), c.Expected) << c.Value;
}

struct AccountRptTest : ::testing::Test {
    TDialogFixture F;
    std::unique_ptr<TfrmAccountRpt> D;
    double Before = 0, After = 0;

    void SetUp() override
    {
        F.Customer.FirstName = QStringLiteral("张三");
        // The clock is read before and after the dialog is built, so the end date it presets must
        // lie between the two values.
        Before = F.Params.ServerNow();
        D = std::make_unique<TfrmAccountRpt>(F.Context, nullptr);
        After = F.Params.ServerNow();
    }
};

TEST_F(AccountRptTest, PresetToTheServersMonthSoFar)
{
    EXPECT_EQ(FieldText(*D, "edtAccount"), QStringLiteral("C1001"));
    EXPECT_EQ(FieldText(*D, "edtName"), QStringLiteral("张三"));
    EXPECT_TRUE(D->findChild<QLineEdit*>(QStringLiteral("edtName"))->isReadOnly());
    // Dates are counted in days, so one millisecond is 1/86400000. This allows for a time rounded
    // to whole milliseconds.
    const double oneMs = 1.0 / 86400000.0;
    EXPECT_GE(D->ToDate(), Before - oneMs);
    EXPECT_LE(D->ToDate(), After + oneMs);
    EXPECT_DOUBLE_EQ(D->FromDate(), TfrmAccountRpt::MonthStart(D->ToDate()));
}

TEST_F(AccountRptTest, EndBeforeStartDoesNothingSameDayIsAccepted)
{
    D->show();
    // The end lies one second before the start. The click handler is called directly, as the
    // dialog is only shown and not run, and it must neither close the dialog nor show a message.
    D->SetRange(At(2026, 5, 10), At(2026, 5, 9, 23, 59, 59));
    D->AdvGlowButton4Click();
    EXPECT_TRUE(D->isVisible());
    EXPECT_TRUE(F.Prompt.Infos.isEmpty());

    // Equal dates are the limit that is still accepted, and both come back unchanged.
    D->SetRange(At(2026, 5, 10), At(2026, 5, 10));
    double from = 0, to = 0;
    ClickLater(*D, "AdvGlowButton4");
    ASSERT_TRUE(D->Execute(from, to));
    EXPECT_DOUBLE_EQ(from, At(2026, 5, 10));
    EXPECT_DOUBLE_EQ(to, At(2026, 5, 10));
}

TEST_F(AccountRptTest, CancelLeavesTheDatesAlone)
{
    // The value -1 is no date the dialog would return, so any write on cancel would show.
    double from = -1, to = -1;
    ClickLater(*D, "RzButton3");
    EXPECT_FALSE(D->Execute(from, to));
    EXPECT_EQ(from, -1);
    EXPECT_EQ(to, -1);
}

// ---- account details --------------------------------------------------------

struct AccountDlgXTest : ::testing::Test {
    TDialogFixture F;
    std::unique_ptr<TfrmAccountDlgX> D;

    void SetUp() override
    {
        // Fixes the comma for thousands and the point for decimals whatever the machine's
        // settings. It has to come before the dialog is built, which already fills in the figures.
        SetFormatLocale(QLocale::c());
        TCustomerItem& c = F.Customer;
        c.FirstName = QStringLiteral("张三");
        c.OpenTrades = 1234;
        c.MTMpl = -1234.5;
        c.Comm = 0;
        c.Prms = 12.3;
        c.Netpl = 0;
        c.Balance = 0;
        c.Equity = 100000;
        c.MC = 0;
        c.usedMrg = 2500.25;
        c.usedMrgScale = 2.5;
        c.usblMrg = 97499.75;
        c.usblMrgScale = 97.5;
        D = std::make_unique<TfrmAccountDlgX>(F.Context, nullptr);
    }
    void TearDown() override { ResetFormatLocale(); }
};

TEST_F(AccountDlgXTest, FiguresAndTheirFormats)
{
    // Zero is treated in two ways: commission and net result are left empty, while balance and MC
    // show 0.00.
    const struct {
        const char* Field;
        const char* Text;
    } cases[] = {
        { "edtAccount", "C1001" },
        { "edtName", "张三" },
        { "edtTrades", "1,234" },
        { "edtMt", "-1,234.50" },
        { "edtComm", "" },       // empty when zero
        { "edtPrm", "12.30" },
        { "edtNet", "" },
        { "edtBalance", "0.00" }, // a zero balance is still shown
        { "edtEquity", "100,000.00" },
        { "edtMC", "0.00" },
        { "edtusedMrg", "2,500.25" },
        { "edtusedMrgScale", "2.50" },
        { "edtusblMrg", "97,499.75" },
        { "edtusblMrgScale", "97.50" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FieldText(*D, c.Field), QString::fromUtf8(c.Text)) << c.Field;
    EXPECT_EQ(D->windowTitle(), QStringLiteral("账户信息"));
}

TEST_F(AccountDlgXTest, TicksRefreshOnlyAfterARecompute)
{
    D->Timer1->start(1);
    // A tick pushed before the window is attached would be missed, so the timer is set to fire at
    // once and the test waits for it.
    ASSERT_TRUE(WaitFor([&] { return D->TickAttached; }));
    F.Customer.Balance = 500;
    // With the flag down the tick is still noted, as LastTick shows, but the figures keep their
    // old text: the balance is 500 by now and the field reads 0.00.
    F.Customer.Recalculated = false;
    F.PushTick(QStringLiteral("EURUSD"), 1.2010, 1.2020);
    EXPECT_EQ(FieldText(*D, "edtBalance"), QStringLiteral("0.00"));
    EXPECT_DOUBLE_EQ(D->LastTick().Bid, 1.2010);

    F.Customer.Recalculated = true;
    F.PushTick(QStringLiteral("EURUSD"), 1.2011, 1.2021);
    EXPECT_EQ(FieldText(*D, "edtBalance"), QStringLiteral("500.00"));
    EXPECT_DOUBLE_EQ(D->LastTick().Bid, 1.2011);

    // Closed, the window follows no more ticks.
    D->findChild<QPushButton*>(QStringLiteral("RzButton3"))->click();
    EXPECT_FALSE(D->TickAttached);
    // A changed balance and one more tick after closing must leave the field at 500.00.
    F.Customer.Balance = 700;
    F.PushTick(QStringLiteral("EURUSD"), 1.2012, 1.2022);
    EXPECT_EQ(FieldText(*D, "edtBalance"), QStringLiteral("500.00"));
}
