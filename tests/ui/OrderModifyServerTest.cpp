/*
 * Drives the dialogs for open positions and pending orders against a simulated server. A test puts
 * an order in the terminal's lists, prepares a dialog with its number and clicks the buttons, then
 * compares the recorded request, the server's account and what the dialog shows. Closing a
 * position only sends the request, so those tests wait for the page the receipt brings up.
 * Changing or cancelling returns from the click once the reply or the timeout is there, so its
 * outcome is checked at once.
 */
#include "SimSession.h"
#include "UIPClientTrading.h"
#include "UOrderPendDlg.h"
#include "UOrderSellDlg.h"
#include "UPriceSpinEdit.h"
#include "UTradeMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The session connected to the simulated server, whose account holds the
// open buy position B2001 (EURUSD, 1 lot at 1.099). The terminal's lists get
// a copy of what a test needs; orders unknown to the server are added to
// the terminal's lists only.
struct OrderModifyServerTest : ::testing::Test {
    TSimSession S;
    // Result of the last watched dialog to finish. QDialog's own results are 0 and 1, so -1 means
    // that none has finished yet.
    int Finished = -1;

    // A fatal failure in SetUp keeps the test body from running, so the tests can rely on the
    // connection.
    void SetUp() override { ASSERT_TRUE(S.Connect()); }

    // Puts a position in the terminal's list. One the server's account holds is copied from there,
    // so both sides agree; any other id gets a made-up 1 lot EURUSD buy, which the dialog accepts
    // and the server then refuses.
    TCustBillItem& ListedPosition(const QString& id)
    {
        TCustBillItem* own = nullptr;
        TCustBillItem* b = S.OpenBills.AddBill(id);
        if (S.Account.OpenBills.FindBill(id, own)) {
            own->AssignTo(*b);
        } else {
            b->Symbol = QStringLiteral("EURUSD");
            b->itype = 1;
            b->Qty = 1;
            b->UnitSize = 100000;
            b->Amount = 100000;
        }
        return *b;
    }

    // A pending EURUSD buy limit at 1.1900 on both sides (or the terminal's
    // only, for one the server does not know).
    void ListedPending(const QString& id, bool serverKnows)
    {
        // A null entry stands for the server's list when the order is to stay unknown there.
        // Otherwise both lists get separate items with equal values, so a change on one side does
        // not show on the other by itself.
        for (TCustBills* list : { &S.PendBills, serverKnows ? &S.Account.PendBills : nullptr }) {
            if (!list)
                continue;
            TCustBillItem* b = list->AddBill(id);
            b->CustId = S.Account.CustId;
            b->Symbol = QStringLiteral("EURUSD");
            b->itype = 1;
            b->stype = QStringLiteral("EL");
            b->Qty = 1;
            b->UnitSize = 100000;
            b->Amount = 100000;
            b->OpenPrice = 1.1900;
            b->State = 2;
        }
    }

    // All watched dialogs write to the same Finished, so a test that watches a second one has to
    // set it back to -1 first. The connection captures the fixture, which outlives the dialogs
    // local to a test.
    template <class D> void Watch(D& d)
    {
        QObject::connect(&d, &QDialog::finished, [this](int r) { Finished = r; });
    }

    // Decodes a recorded request back into an order. The index counts the recorded requests in
    // order of arrival, whatever their message type. ASSERT macros cannot be used in a function
    // that returns a value, so a missing request is reported and an empty order returned instead
    // of reading past the end.
    std::unique_ptr<TCustBillItem> Sent(int index = 0) const
    {
        auto b = std::make_unique<TCustBillItem>();
        qsizetype used = 0;
        EXPECT_GT(S.Requests.size(), index);
        if (S.Requests.size() > index) {
            EXPECT_TRUE(b->ReadObjectFromBuf(S.Requests[index].constData(), S.Requests[index].size(), used));
        }
        return b;
    }
};

} // namespace

TEST_F(OrderModifyServerTest, CloseIsSentAndItsReceiptShowsTheResult)
{
    // Recording must be on before the click, or the request would be missed. Without a second
    // argument the server still answers; with false it keeps silent.
    S.Record(MsgCloseOrder);
    ListedPosition(QStringLiteral("B2001"));
    TfrmOrderSellDlg d(S.Context, nullptr);
    ASSERT_TRUE(d.PrepareClose(QStringLiteral("B2001")));
    d.show();
    d.btnOK->click();
    // The click returns before the receipt is handled, which happens while WaitFor runs the event
    // loop. Until then the dialog refuses to close.
    EXPECT_EQ(d.CurrentPage(), TfrmOrderSellDlg::pgWaiting);
    EXPECT_FALSE(d.close());
    ASSERT_TRUE(WaitFor([&] { return d.CurrentPage() == TfrmOrderSellDlg::pgOK; }));

    const auto sent = Sent();
    // A close travels as an order of its own: BillId stays empty, RefBillId names the position,
    // and the side is the opposite one, 0 against the position's 1.
    EXPECT_EQ(sent->stype, QStringLiteral("CT"));
    EXPECT_EQ(sent->BillId, QString());
    EXPECT_EQ(sent->RefBillId, QStringLiteral("B2001"));
    EXPECT_EQ(sent->itype, 0);
    EXPECT_EQ(sent->Qty, 1);
    EXPECT_EQ(sent->Amount, 100000);
    // The server closed at its bid; the dialog's copy outlived the push that
    // took the position off the terminal's list.
    EXPECT_EQ(d.Label26->text(),
        QStringLiteral("市价订单 #B2001 \n\n买入 1.00 欧元/美元 于价位: 1.099 成功\n\n平仓 1.00 于价位 1.1"));
    TCustBillItem* gone = nullptr;
    EXPECT_FALSE(S.Account.OpenBills.FindBill(QStringLiteral("B2001"), gone));
    EXPECT_TRUE(d.CloseEnabled());
}

TEST_F(OrderModifyServerTest, RejectedCloseShowsTheErrorText)
{
    ListedPosition(QStringLiteral("B9999"));
    TfrmOrderSellDlg d(S.Context, nullptr);
    ASSERT_TRUE(d.PrepareClose(QStringLiteral("B9999")));
    // The position exists in the terminal only, so the dialog sends the close without complaint
    // and the refusal comes back from the server.
    d.btnOK->click();
    ASSERT_TRUE(WaitFor([&] { return d.CurrentPage() == TfrmOrderSellDlg::pgFailed; }));
    EXPECT_EQ(d.Label27->text(), QStringLiteral("无效的订单号，订单已经被平仓."));
}

TEST_F(OrderModifyServerTest, StopLimitChangeReachesTheServer)
{
    S.Record(MsgModifyOrder);
    ListedPosition(QStringLiteral("B2001"));
    TfrmOrderSellDlg d(S.Context, nullptr);
    Watch(d);
    ASSERT_TRUE(d.PrepareStopLimit(QStringLiteral("B2001")));
    d.chbLimit2->click(); // bid 1.1990 + 20 pips
    d.btnOk2->click();
    EXPECT_EQ(Finished, QDialog::Accepted);
    EXPECT_TRUE(S.Prompt.Infos.isEmpty());
    // A change carries the position's number in BillId, unlike a close, which puts it in
    // RefBillId.
    EXPECT_DOUBLE_EQ(Sent()->Limit, 1.2010);
    EXPECT_EQ(Sent()->BillId, QStringLiteral("B2001"));
    TCustBillItem* own = nullptr;
    ASSERT_TRUE(S.Account.OpenBills.FindBill(QStringLiteral("B2001"), own));
    EXPECT_DOUBLE_EQ(own->Limit, 1.2010);
    // The stop was not ticked, so the change of the limit must leave it at 0.
    EXPECT_DOUBLE_EQ(own->Stop, 0);
    EXPECT_TRUE(d.btnOk2->isEnabled());
}

TEST_F(OrderModifyServerTest, RejectedStopLimitChangeShowsTheErrorAndStays)
{
    ListedPosition(QStringLiteral("B9999"));
    TfrmOrderSellDlg d(S.Context, nullptr);
    Watch(d);
    ASSERT_TRUE(d.PrepareStopLimit(QStringLiteral("B9999")));
    // Ticking fills in Bid - 30 pips, 1.1990 - 0.0030 = 1.1960. That is on the bound, so the
    // dialog's own check passes and the refusal is the server's.
    d.chbStop2->click();
    d.btnOk2->click();
    EXPECT_EQ(Finished, -1);
    EXPECT_EQ(S.Prompt.Infos, QStringList { QStringLiteral("无效的订单，操作失败.") });
    EXPECT_TRUE(d.btnOk2->isEnabled());
    // The entered price survives the refusal, so the user can try again without typing it anew.
    EXPECT_EQ(d.edtStop2->Text(), QStringLiteral("1.1960"));
}

TEST_F(OrderModifyServerTest, PendingChangeAndCancelReachTheServer)
{
    S.Record(MsgModifyOrder);
    S.Record(MsgCancelPendOrder);
    ListedPending(QStringLiteral("P300"), true);
    {
        TfrmOrderPendDlg d(S.Context, nullptr);
        Watch(d);
        ASSERT_TRUE(d.PrepareOrder(QStringLiteral("P300")));
        d.chbStop2->click(); // entry 1.1900 - 30 pips
        d.btnOk2->click();
        EXPECT_EQ(Finished, QDialog::Accepted);
        // Measured from the entry price: 1.1900 - 0.0030 = 1.1870. From Bid it would be 1.1960.
        EXPECT_DOUBLE_EQ(Sent(0)->Stop, 1.1870);
        TCustBillItem* own = nullptr;
        ASSERT_TRUE(S.Account.PendBills.FindBill(QStringLiteral("P300"), own));
        EXPECT_DOUBLE_EQ(own->Stop, 1.1870);
    }
    // The push after the change updated the terminal's list: the next
    // dialog starts from the new stop.
    ASSERT_TRUE(WaitFor([&] {
        TCustBillItem* b = nullptr;
        return S.PendBills.FindBill(QStringLiteral("P300"), b) && b->Stop != 0;
    }));
    // The first dialog left Accepted here, which would let the check after the cancel pass without
    // the second dialog finishing.
    Finished = -1;
    TfrmOrderPendDlg d(S.Context, nullptr);
    Watch(d);
    ASSERT_TRUE(d.PrepareOrder(QStringLiteral("P300")));
    EXPECT_TRUE(d.chbStop2->isChecked());
    d.RzButton1->click();
    EXPECT_EQ(Finished, QDialog::Accepted);
    EXPECT_TRUE(S.Prompt.Questions.isEmpty());
    // Index 1 is the cancel, since the change was recorded before it.
    EXPECT_EQ(Sent(1)->BillId, QStringLiteral("P300"));
    TCustBillItem* gone = nullptr;
    EXPECT_FALSE(S.Account.PendBills.FindBill(QStringLiteral("P300"), gone));
}

TEST_F(OrderModifyServerTest, RejectedPendingRequestsShowTheirErrorTexts)
{
    ListedPending(QStringLiteral("P9999"), false);
    TfrmOrderPendDlg d(S.Context, nullptr);
    Watch(d);
    ASSERT_TRUE(d.PrepareOrder(QStringLiteral("P9999")));
    // Nothing was edited, yet OK still sends a request. The refusal leaves the dialog open, which
    // makes the second click possible, and the two texts show that each request has its own error
    // wording.
    d.btnOk2->click();
    d.RzButton1->click();
    EXPECT_EQ(Finished, -1);
    EXPECT_EQ(S.Prompt.Infos,
        (QStringList { QStringLiteral("无效的订单，操作失败."), QStringLiteral("无效的订单号，订单已经被取消或生效.") }));
    EXPECT_TRUE(d.btnOk2->isEnabled());
    EXPECT_TRUE(d.RzButton1->isEnabled());
}

TEST_F(OrderModifyServerTest, RequestButtonsAreDisabledWhileTheReplyIsAwaited)
{
    S.Record(MsgModifyOrder, false);
    S.Record(MsgCancelPendOrder, false);
    // Keeps the three unanswered waits short, yet well above the 20 ms after which the buttons are
    // looked at.
    S.Session.Client()->ReplyTimeout = 100;
    ListedPosition(QStringLiteral("B2001"));
    ListedPending(QStringLiteral("P300"), true);
    TfrmOrderSellDlg sell(S.Context, nullptr);
    TfrmOrderPendDlg pend(S.Context, nullptr);
    ASSERT_TRUE(sell.PrepareStopLimit(QStringLiteral("B2001")));
    ASSERT_TRUE(pend.PrepareOrder(QStringLiteral("P300")));
    QStringList during;
    // Must be called before the click it observes: the click does not return until the wait is
    // over, and the timer fires inside that wait. Each entry holds three digits, for the
    // position's OK, the pending order's OK and the pending order's cancel button, with 1 for
    // enabled.
    auto look = [&] {
        QTimer::singleShot(20, [&] {
            during << QStringLiteral("%1%2%3").arg(int(sell.btnOk2->isEnabled())).arg(int(pend.btnOk2->isEnabled()))
                          .arg(int(pend.RzButton1->isEnabled()));
        });
    };
    look();
    sell.chbStop2->click();
    sell.btnOk2->click();
    look();
    pend.btnOk2->click();
    look();
    pend.RzButton1->click();
    // The first entry, 011, shows only the waiting dialog's button disabled. The other two, 100,
    // show that either pending request disables both buttons of its dialog and leaves the other
    // dialog alone.
    EXPECT_EQ(during, (QStringList { QStringLiteral("011"), QStringLiteral("100"), QStringLiteral("100") }));
    // Each timed out with the session's text, and the buttons are back.
    EXPECT_EQ(S.Prompt.Infos.size(), 3);
    EXPECT_TRUE(sell.btnOk2->isEnabled());
    EXPECT_TRUE(pend.btnOk2->isEnabled());
    EXPECT_TRUE(pend.RzButton1->isEnabled());
}

TEST_F(OrderModifyServerTest, AbandonedWaitLeavesNoRegistrationForALateReceipt)
{
    // With the answer withheld, the dialog stays on the waiting page until the user gives up.
    S.Record(MsgCloseOrder, false);
    ListedPosition(QStringLiteral("B2001"));
    TfrmOrderSellDlg d(S.Context, nullptr);
    Watch(d);
    ASSERT_TRUE(d.PrepareClose(QStringLiteral("B2001")));
    d.btnOK->click();
    ASSERT_EQ(d.CurrentPage(), TfrmOrderSellDlg::pgWaiting);
    // Declining the question keeps the dialog waiting; only the second click, answered with yes,
    // ends it. Each click asks anew, hence two questions.
    S.Prompt.Answer = false;
    d.RzButton4->click();
    EXPECT_EQ(Finished, -1);
    S.Prompt.Answer = true;
    d.RzButton4->click();
    EXPECT_EQ(S.Prompt.Questions.size(), 2);
    EXPECT_EQ(Finished, QDialog::Rejected);
    // The session must forget the dialog, since a receipt that arrives later would otherwise be
    // handed to one that has already finished.
    EXPECT_EQ(S.Session.ActiveOrderDialog(), nullptr);
}
