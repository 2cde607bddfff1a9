/*
 * Checks what the base dialog gives to the dialogs derived from it: translated captions, price
 * ticks after a delay, release of its registrations and a close that can be blocked. A small
 * derived dialog counts the calls that reach its hooks. FormCreate translates the captions and
 * runs InitDialog; StartTickUpdates then starts a timer, and the dialog joins the tick feed only
 * when that fires. Closing or destroying it must take it off the feed and clear the session's
 * active order dialog if that is this one.
 */
#include "DialogFixture.h"
#include "UBaseDlgEx.h"
#include "UOrderReceiptRec.h"
#include "UTickUpdateObserver.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A dialog with one label and one button, counting what reaches its hooks.
class TTestDlg final : public TfrmBaseDlgEx {
public:
    // Builds the controls first, because FormCreate looks for them to translate their captions. It
    // runs inside this constructor's body, so the virtual InitDialog already reaches this class
    // and the counters are already set to zero.
    TTestDlg(const TDialogContext& context) : TfrmBaseDlgEx(context, nullptr)
    {
        setObjectName(QStringLiteral("frmTestDlg"));
        setWindowTitle(QStringLiteral("Test"));
        auto* l = new QLabel(QStringLiteral("名称:"), this);
        l->setObjectName(QStringLiteral("Label1"));
        auto* kept = new QLabel(QStringLiteral("kept"), this);
        kept->setObjectName(QStringLiteral("Label2"));
        // This tag keeps the label out of the translation, even when the table has a text for it.
        kept->setProperty("Tag", 99);
        auto* b = new QPushButton(QStringLiteral("提交"), this);
        b->setObjectName(QStringLiteral("Button1"));
        FormCreate();
        // Shortens the delay before ticks, so the tests need not wait for the usual one.
        Timer1->setInterval(1);
    }
    int Ticks = 0;
    int InitCalls = 0;
    int Receipts = 0;
    QString LabelText() const { return findChild<QLabel*>(QStringLiteral("Label1"))->text(); }
    void OrderReceipt(const TOrderReceiptRec&) override { ++Receipts; }
    using TfrmBaseDlgEx::SetCloseEnabled;

protected:
    void InitDialog() override { ++InitCalls; }
    void DoTickUpdate(TTickUpdateObserver*, const TTickRec&) override { ++Ticks; }
};

struct BaseDlgExTest : ::testing::Test {
    TDialogFixture F;
    // Must follow F, since members are initialised in order. Later counts are compared with this
    // one because the fixture may have observers of its own.
    int BaseObservers = F.Ticks.ObserverCount();
};

} // namespace

TEST_F(BaseDlgExTest, TranslatesCaptionsUnderItsFormNameThenRunsInitDialog)
{
    F.Resources.SetResource(QStringLiteral("frmTestDlg"), QStringLiteral("Label1"), true, QStringLiteral("Name:"));
    F.Resources.SetResource(QStringLiteral("frmTestDlg"), QStringLiteral("Caption"), true, QStringLiteral("Testing"));
    F.Resources.SetResource(QStringLiteral("frmTestDlg"), QStringLiteral("Label2"), true, QStringLiteral("changed"));
    TTestDlg d(F.Context);
    EXPECT_EQ(d.LabelText(), QStringLiteral("Name:"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Testing"));
    EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("Label2"))->text(), QStringLiteral("kept"));
    // An unknown caption is added to the table under the form's name.
    EXPECT_EQ(F.Resources.GetResource(QStringLiteral("frmTestDlg"), QStringLiteral("Button1"), QString()),
        QStringLiteral("提交"));
    EXPECT_EQ(d.InitCalls, 1);
    EXPECT_FALSE(d.TickAttached);
}

TEST_F(BaseDlgExTest, TicksFlowOnlyAfterTheDelayAndStopAtClose)
{
    TTestDlg d(F.Context);
    d.show();
    d.StartTickUpdates();
    // Pushed while the timer is still pending, so the dialog is not on the feed and must not count
    // it.
    F.PushTick(QStringLiteral("EURUSD"), 1.1, 1.2);
    EXPECT_EQ(d.Ticks, 0);
    ASSERT_TRUE(WaitFor([&] { return d.TickAttached; }));
    EXPECT_EQ(F.Ticks.ObserverCount(), BaseObservers + 1);
    F.PushTick(QStringLiteral("EURUSD"), 1.1, 1.2);
    EXPECT_EQ(d.Ticks, 1);
    // Detaching happens within done itself, with no event loop turn needed. The next tick must
    // leave the count at 1.
    d.done(QDialog::Accepted);
    EXPECT_FALSE(d.TickAttached);
    EXPECT_EQ(F.Ticks.ObserverCount(), BaseObservers);
    F.PushTick(QStringLiteral("EURUSD"), 1.1, 1.2);
    EXPECT_EQ(d.Ticks, 1);
    d.StopTickUpdates(); // a second stop does nothing
    EXPECT_EQ(F.Ticks.ObserverCount(), BaseObservers);
}

TEST_F(BaseDlgExTest, ClosedBeforeTheDelayNeverAttaches)
{
    TTestDlg d(F.Context);
    d.show();
    d.StartTickUpdates();
    d.close();
    QEventLoop loop;
    // Runs the event loop for 20 ms, far longer than the 1 ms timer, so a timer left running by
    // the close would have attached the dialog by then.
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(d.TickAttached);
    EXPECT_EQ(F.Ticks.ObserverCount(), BaseObservers);
}

TEST_F(BaseDlgExTest, WithoutStartTickUpdatesNoTicks)
{
    TTestDlg d(F.Context);
    d.show();
    QEventLoop loop;
    // The same wait as above, but here nothing started the timer, so showing the dialog alone must
    // not subscribe it.
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
    F.PushTick(QStringLiteral("EURUSD"), 1.1, 1.2);
    EXPECT_EQ(d.Ticks, 0);
    EXPECT_EQ(F.Ticks.ObserverCount(), BaseObservers);
}

TEST_F(BaseDlgExTest, CloseAndDestructionReleaseTheActiveOrderDialog)
{
    {
        TTestDlg d(F.Context);
        F.Session.SetActiveOrderDialog(&d);
        d.show();
        d.close();
        EXPECT_EQ(F.Session.ActiveOrderDialog(), nullptr);
    }
    // Outlives the inner dialog, so its registration can be checked after that one has closed.
    TTestDlg other(F.Context);
    {
        TTestDlg d(F.Context);
        // Another dialog's registration is left alone.
        F.Session.SetActiveOrderDialog(&other);
        d.done(QDialog::Rejected);
        EXPECT_EQ(F.Session.ActiveOrderDialog(), &other);
        // Registered and attached again after its close, so the end of the scope leaves the
        // release to the destructor alone.
        F.Session.SetActiveOrderDialog(&d);
        d.StartTickUpdates();
        ASSERT_TRUE(WaitFor([&] { return d.TickAttached; }));
    }
    // Freed without a close: neither the session nor the feed keeps it.
    EXPECT_EQ(F.Session.ActiveOrderDialog(), nullptr);
    EXPECT_EQ(F.Ticks.ObserverCount(), BaseObservers);
}

TEST_F(BaseDlgExTest, BlockedCloseRefusesTheCloseBoxAndEscape)
{
    TTestDlg d(F.Context);
    d.show();
    // Both ways out must be stopped: close reports the refusal by returning false, and reject,
    // which Escape calls, returns nothing, so only the visible window shows that it was refused.
    d.SetCloseEnabled(false);
    EXPECT_FALSE(d.close());
    d.reject();
    EXPECT_TRUE(d.isVisible());
    d.SetCloseEnabled(true);
    EXPECT_TRUE(d.close());
    EXPECT_FALSE(d.isVisible());
}
