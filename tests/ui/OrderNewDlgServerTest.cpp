/*
 * Sends new orders from the dialog to a simulated server and follows the receipt back to the
 * success or failure page. The fixture connects, starts recording and shows the dialog, so a test
 * only has to prepare a page, click its send button and wait for the page to change. Where the
 * receipt itself matters, the server is kept silent and the test pushes one built by hand. One
 * test runs the dialog modally and works its buttons from a timer.
 */
#include "SimSession.h"
#include "UOrderNewDlg.h"
#include "UOrderReceiptRec.h"
#include "UPriceSpinEdit.h"
#include "UTradeMessages.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The server numbers its orders itself: "#B2003" reads "#X".
QString ReceiptNumberAsX(QString text)
{
    // The text is taken by value, so replacing in place leaves the label's own text alone. The
    // trailing space belongs to the pattern and is put back.
    return text.replace(QRegularExpression(QStringLiteral("#B\\d+ ")), QStringLiteral("#X "));
}

struct OrderNewDlgServerTest : ::testing::Test {
    TSimSession S;
    // Declared after S and so destroyed before it, while the session the dialog uses still exists.
    std::unique_ptr<TfrmOrderNewDlg> D;

    void SetUp() override
    {
        ASSERT_TRUE(S.Connect());
        S.Record(MsgNewOrder);
        D = std::make_unique<TfrmOrderNewDlg>(S.Context, nullptr);
        D->show();
    }

    // Expects exactly one request, so an order sent twice by a single click fails here too.
    std::unique_ptr<TCustBillItem> SentOrder() const
    {
        auto b = std::make_unique<TCustBillItem>();
        qsizetype used = 0;
        EXPECT_EQ(S.Requests.size(), 1);
        if (!S.Requests.isEmpty())
            EXPECT_TRUE(b->ReadObjectFromBuf(S.Requests[0].constData(), S.Requests[0].size(), used));
        return b;
    }

    bool WaitForPage(int page) { return WaitFor([&] { return D->CurrentPage() == page; }); }
};

} // namespace

TEST_F(OrderNewDlgServerTest, MarketOrderIsSentAndItsReceiptShowsTheSuccessPage)
{
    D->PrepareMarket(QStringLiteral("EURUSD"), ttBuy);
    D->btnOK->click();
    EXPECT_EQ(D->CurrentPage(), TfrmOrderNewDlg::pgWaiting);
    EXPECT_FALSE(D->close()); // the frame cannot close the waiting dialog
    ASSERT_TRUE(WaitForPage(TfrmOrderNewDlg::pgOK));

    const auto sent = SentOrder();
    const TCustBillItem& b = *sent;
    EXPECT_EQ(b.Symbol, QStringLiteral("EURUSD"));
    EXPECT_EQ(b.CustId, QStringLiteral("C1001"));
    EXPECT_EQ(b.itype, 1);
    EXPECT_EQ(b.stype, QStringLiteral("MO"));
    EXPECT_EQ(b.Qty, 2);
    EXPECT_EQ(b.UnitSize, 100000);
    EXPECT_EQ(b.Amount, 200000);
    EXPECT_EQ(b.Leverage, 100);
    EXPECT_EQ(b.State, 1);
    // A buy is sent at Ask, 1.2000. The success page below shows 1.1002, the price of the fill
    // rather than the one sent.
    EXPECT_DOUBLE_EQ(b.OpenPrice, 1.2000);
    EXPECT_DOUBLE_EQ(b.dUnit, 0.0001);
    EXPECT_EQ(b.Stop, 0.0);

    EXPECT_EQ(ReceiptNumberAsX(D->Label26->text()),
        QStringLiteral("市价订单 #X \n\n买入 2.00 欧元/美元 \n\n于价位: 1.1002 成功"));
    EXPECT_TRUE(D->CloseEnabled());
}

TEST_F(OrderNewDlgServerTest, PendingSellLimitShowsItsKindWords)
{
    D->PreparePending(QStringLiteral("EURUSD"), ttSell);
    // An entry above Bid (1.1990) makes a sell order a limit, hence "EL". OpenPrice carries the
    // entry, while Price carries the market price at the time of sending.
    D->edtStopLimit->SetText(QStringLiteral("1.2100"));
    D->RzButton1->click();
    ASSERT_TRUE(WaitForPage(TfrmOrderNewDlg::pgOK));
    const auto sent = SentOrder();
    const TCustBillItem& b = *sent;
    EXPECT_EQ(b.stype, QStringLiteral("EL"));
    EXPECT_EQ(b.State, 2);
    EXPECT_DOUBLE_EQ(b.OpenPrice, 1.2100);
    EXPECT_DOUBLE_EQ(b.Price, 1.1990);
    EXPECT_EQ(ReceiptNumberAsX(D->Label26->text()),
        QStringLiteral("预约订单 #X \n\n卖出限价 2.00 欧元/美元 \n\n于价位: 1.21 成功"));
}

TEST_F(OrderNewDlgServerTest, RefusedOrderShowsTheTextOfItsErrorCodeAndLeadsBack)
{
    D->PrepareMarket(QStringLiteral("EURUSD"), ttSell);
    D->cmbQty->setEditText(QStringLiteral("0"));
    D->btnOK->click();
    ASSERT_TRUE(WaitForPage(TfrmOrderNewDlg::pgFailed));
    EXPECT_EQ(D->Label27->text(), QStringLiteral("无效的交易数量."));
    // Leads back to the page the order was sent from, with the typed quantity still in place.
    D->RzButton6->click();
    EXPECT_EQ(D->CurrentPage(), TfrmOrderNewDlg::pgMarket);
    EXPECT_EQ(D->cmbQty->currentText(), QStringLiteral("0"));
}

TEST_F(OrderNewDlgServerTest, UnknownErrorCodeShowsTheDefaultText)
{
    // Replaces the recording started in SetUp, so the server gives no answer that could arrive
    // before the receipt pushed below.
    S.Record(MsgNewOrder, false);
    D->PrepareMarket(QStringLiteral("EURUSD"), ttSell);
    D->btnOK->click();
    ASSERT_EQ(D->CurrentPage(), TfrmOrderNewDlg::pgWaiting);
    TOrderReceiptRec r;
    r.Status = 5002;
    // A code without a text of its own, which makes the page fall back to the default wording.
    r.ErrorCode = 65000;
    S.Server.PushTrade(MsgOrderReceipt1, r.ToBytes());
    ASSERT_TRUE(WaitForPage(TfrmOrderNewDlg::pgFailed));
    EXPECT_EQ(D->Label27->text(), QStringLiteral("交易发生未知错误."));
}

TEST_F(OrderNewDlgServerTest, CancelledWaitClosesAndALateReceiptIsDropped)
{
    S.Record(MsgNewOrder, false); // the server keeps the order to itself
    D->PrepareMarket(QStringLiteral("EURUSD"), ttBuy);
    D->btnOK->click();
    ASSERT_EQ(D->CurrentPage(), TfrmOrderNewDlg::pgWaiting);
    S.Prompt.Answer = false;
    D->RzButton4->click();
    EXPECT_TRUE(D->isVisible());
    // The first click was declined and left the dialog open; this one confirms, closes it and
    // removes it from the session.
    S.Prompt.Answer = true;
    D->RzButton4->click();
    EXPECT_EQ(S.Prompt.Questions.size(), 2);
    EXPECT_FALSE(D->isVisible());
    EXPECT_EQ(D->result(), QDialog::Rejected);
    EXPECT_EQ(S.Session.ActiveOrderDialog(), nullptr);

    TOrderReceiptRec r;
    r.Status = 5001;
    r.OrderNo = QStringLiteral("B9");
    S.Server.PushTrade(MsgOrderReceipt1, r.ToBytes());
    // The condition never holds, so this runs the event loop for the full 50 ms and gives the late
    // receipt time to arrive. The page staying on waiting then shows that it was dropped.
    WaitFor([] { return false; }, 50);
    EXPECT_EQ(D->CurrentPage(), TfrmOrderNewDlg::pgWaiting);
}

TEST_F(OrderNewDlgServerTest, ModalRunEndsWithOkAfterASuccessfulOrder)
{
    // SetUp has already shown the dialog. Hiding it makes isVisible true again only once
    // ShowMarket has opened it.
    D->hide();
    QTimer drive;
    int step = 0;
    // ShowMarket blocks until the dialog ends, so the clicks have to come from a timer served by
    // its event loop. The step is advanced before each click, so a further tick cannot repeat it.
    QObject::connect(&drive, &QTimer::timeout, [&] {
        if (step == 0 && D->isVisible()) {
            step = 1;
            D->btnOK->click();
        } else if (step == 1 && D->CurrentPage() == TfrmOrderNewDlg::pgOK) {
            step = 2;
            D->RzButton5->click();
        }
    });
    drive.start(2);
    // The dialog is the context object, so the shot is dropped if the dialog is destroyed before
    // the time is up.
    QTimer::singleShot(3000, D.get(), [&] { D->done(QDialog::Rejected); }); // never hang
    EXPECT_TRUE(D->ShowMarket(QStringLiteral("EURUSD"), ttSell));
    EXPECT_EQ(step, 2);
    EXPECT_EQ(S.OpenBills.Count(), 1);
}
