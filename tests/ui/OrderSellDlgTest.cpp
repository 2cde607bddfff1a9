/*
 * Exercises the dialog that closes a position or changes its stop and limit. PrepareClose and
 * PrepareStopLimit look up the position and its product, fill the page and, on success, register
 * the dialog with the session, which routes receipts to it until it is destroyed. From there
 * SubmitClose builds a separate close record from the chosen quantity, while the OK button of the
 * update page validates and sends only a real change. Quotes reach the dialog after Timer1 has
 * attached it, and each one refreshes its copy of the position.
 */
#include "OrderBillsFixture.h"
#include "UColor.h"
#include "UOrderReceiptRec.h"
#include "UOrderSellDlg.h"
#include "UPriceSpinEdit.h"
#include "UTradeMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The text colour is read from the palette, where the dialog's colouring of the price ends up.
QColor TextColor(const QLineEdit* e)
{
    return e->palette().color(QPalette::Text);
}

// The dialog without a connected session: a close fails to send and a
// change fails to reach the server, so both show what was built.
struct OrderSellDlgTest : ::testing::Test {
    // Must outlive D, whose destructor still withdraws its registration from F.Session; members
    // are destroyed in reverse order.
    TOrderBillsFixture F;
    std::unique_ptr<TfrmOrderSellDlg> D;

    // The old dialog is gone once this returns, so its release of the registration comes before
    // the new dialog registers in a Prepare call.
    TfrmOrderSellDlg& Open()
    {
        D = std::make_unique<TfrmOrderSellDlg>(F.Context, nullptr);
        return *D;
    }
};

} // namespace

TEST_F(OrderSellDlgTest, ClosePageShowsThePositionWithItsWholeQuantity)
{
    auto& d = Open();
    ASSERT_TRUE(d.PrepareClose(QStringLiteral("B100")));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Order # B100"));
    EXPECT_EQ(d.CurrentPage(), TfrmOrderSellDlg::pgClose);
    EXPECT_EQ(d.lblTradeType->text(), QStringLiteral("市价平仓"));
    EXPECT_EQ(d.Label20->text(), QStringLiteral("C1001"));
    EXPECT_EQ(d.cmbPro->currentText(), QStringLiteral("欧元/美元"));
    EXPECT_EQ(d.sEdit2->text(), QStringLiteral("B100"));
    EXPECT_EQ(d.cmbBS->currentText(), QStringLiteral("买入"));
    EXPECT_EQ(d.RzEdit2->text(), QStringLiteral("1.1900"));
    EXPECT_EQ(d.edtCPrice->text(), QStringLiteral("1.1990")); // a buy closes at the bid
    EXPECT_EQ(d.sEdit1->text(), QStringLiteral("450.00"));
    // 5 lots of 100000 each.
    EXPECT_EQ(d.edtAmount->text(), QStringLiteral("500000"));
    EXPECT_EQ(d.cmbQty->count(), 5);
    EXPECT_EQ(d.cmbQty->currentText(), QStringLiteral("5.0"));
    EXPECT_EQ(d.cmbQty2->currentText(), QStringLiteral("5.0"));
    // Registered as soon as the page is prepared, before anything is sent.
    EXPECT_EQ(F.Session.ActiveOrderDialog(), &d);
}

TEST_F(OrderSellDlgTest, ClosePriceAndColourFollowTheSide)
{
    struct TCase {
        int Side;
        const char* Price;
        unsigned Color;
    };
    // Closing is a trade on the other side: a buy is sold at the bid in the sell colour, a sell is
    // bought back at the ask in the buy colour.
    for (const TCase c : { TCase { 1, "1.1990", TfrmOrderSellDlg::SellColor },
             TCase { 0, "1.2000", TfrmOrderSellDlg::BuyColor } }) {
        F.Position().itype = c.Side;
        auto& d = Open();
        ASSERT_TRUE(d.PrepareClose(QStringLiteral("B100")));
        EXPECT_EQ(d.edtCPrice->text(), QLatin1String(c.Price)) << c.Side;
        EXPECT_EQ(d.edtCPrice2->text(), QLatin1String(c.Price)) << c.Side;
        EXPECT_EQ(TextColor(d.edtCPrice), ToQColor(c.Color)) << c.Side;
    }
}

TEST_F(OrderSellDlgTest, RemainingQuantityNotInTheListIsOfferedAndChosen)
{
    F.Position().Qty = 14;
    // 14 - 2 = 12 is left to close. The list ends at 10, so 12 is put in front and chosen;
    // otherwise the default would leave part of the position open.
    F.Position().CloseQty = 2;
    auto& d = Open();
    ASSERT_TRUE(d.PrepareClose(QStringLiteral("B100")));
    EXPECT_EQ(d.cmbQty->itemText(0), QStringLiteral("12"));
    EXPECT_EQ(d.cmbQty->currentText(), QStringLiteral("12"));
    EXPECT_EQ(d.cmbQty->itemText(d.cmbQty->count() - 1), QStringLiteral("10"));
}

TEST_F(OrderSellDlgTest, CloseRecordIsTheOppositeSideForTheChosenQuantity)
{
    F.Position().Stop = 1.1800;
    // Set to something other than 0 so that the reset in the close record shows.
    F.Position().reserved_1 = 7;
    auto& d = Open();
    ASSERT_TRUE(d.PrepareClose(QStringLiteral("B100")));
    // Changing the quantity recalculates the amount at once: 2 x 100000.
    d.cmbQty->setCurrentText(QStringLiteral("2"));
    EXPECT_EQ(d.edtAmount->text(), QStringLiteral("200000"));
    d.SubmitClose();
    // The send fails without a connection, but the record has been built by then and can be
    // inspected through CloseBill.
    EXPECT_EQ(d.CurrentPage(), TfrmOrderSellDlg::pgFailed);
    EXPECT_FALSE(d.Label27->text().isEmpty());
    EXPECT_TRUE(d.btnOK->isEnabled());

    const TCustBillItem& c = d.CloseBill();
    // The close is an order of its own: it has no identity yet, is of kind CT and refers to the
    // position through RefBillId. Its side is flipped from 1 to 0, and it carries only the chosen
    // quantity, with nothing closed so far.
    EXPECT_EQ(c.FId, 0);
    EXPECT_EQ(c.BillId, QString());
    EXPECT_EQ(c.stype, QStringLiteral("CT"));
    EXPECT_EQ(c.reserved_1, 0);
    EXPECT_EQ(c.itype, 0);
    EXPECT_EQ(c.Qty, 2);
    EXPECT_EQ(c.CloseQty, 0);
    EXPECT_EQ(c.Amount, 200000);
    EXPECT_EQ(c.CloseAmount, 0);
    EXPECT_EQ(c.RefBillId, QStringLiteral("B100"));
    // The rest is the position's.
    EXPECT_EQ(c.Symbol, QStringLiteral("EURUSD"));
    EXPECT_EQ(c.CustId, QStringLiteral("C1001"));
    EXPECT_DOUBLE_EQ(c.OpenPrice, 1.1900);
    EXPECT_DOUBLE_EQ(c.Stop, 1.1800);

    // Back on the close page the failed page's button leads.
    d.RzButton6->click();
    EXPECT_EQ(d.CurrentPage(), TfrmOrderSellDlg::pgClose);
}

TEST_F(OrderSellDlgTest, QuantitiesInScaledUnitsAreRoundedNotTruncated)
{
    F.Customer.UnitSize = 10000; // factor 0.1
    // 5 units times the factor 0.1 are shown as 0.5.
    F.Position().Qty = 5;
    F.Position().UnitSize = 10000;
    F.Position().itype = 0;
    auto& d = Open();
    ASSERT_TRUE(d.PrepareClose(QStringLiteral("B100")));
    EXPECT_EQ(d.cmbQty->currentText(), QStringLiteral("0.5"));
    // 0.3 / 0.1 is 2.9999999999999996 in binary; cut off, it would close 2 units instead of 3. The
    // amount follows from the rounded units: 3 x 10000.
    d.cmbQty->setCurrentText(QStringLiteral("0.3"));
    d.SubmitClose();
    EXPECT_EQ(d.CloseBill().Qty, 3);
    EXPECT_EQ(d.CloseBill().Amount, 30000);
    EXPECT_EQ(d.CloseBill().itype, 1);
}

TEST_F(OrderSellDlgTest, QuantityThatIsNoNumberSendsNothingAndSaysSo)
{
    auto& d = Open();
    ASSERT_TRUE(d.PrepareClose(QStringLiteral("B100")));
    // No number, zero and empty text all have to end in the same refusal, since none of them is a
    // quantity that can be closed.
    for (const char* text : { "abc", "0", "" }) {
        d.cmbQty->setCurrentText(QLatin1String(text));
        d.SubmitClose();
        EXPECT_EQ(d.CurrentPage(), TfrmOrderSellDlg::pgFailed) << text;
        // This text tells the refusal from a failed send, which leads to the same page.
        EXPECT_EQ(d.Label27->text(), QStringLiteral("无效的交易数量.")) << text;
        // Leaves the failed page so that the next text starts from the close page again.
        d.RzButton6->click();
        EXPECT_EQ(d.CurrentPage(), TfrmOrderSellDlg::pgClose) << text;
    }
    // Still empty, so the quantity is checked before the close record is filled.
    EXPECT_EQ(d.CloseBill().stype, QString());
}

TEST_F(OrderSellDlgTest, MissingPositionOrProductOpensNothingAndLeavesNoRegistration)
{
    F.OpenBills.AddBill(QStringLiteral("B101"))->Symbol = QStringLiteral("XAUUSD"); // not tradable
    for (const char* id : { "NONE", "B101" }) {
        auto& d = Open();
        // Both ways in must fail on the same dialog, and neither may leave it registered, or the
        // session would hold a dialog that was never opened.
        EXPECT_FALSE(d.PrepareClose(QLatin1String(id))) << id;
        EXPECT_FALSE(d.PrepareStopLimit(QLatin1String(id))) << id;
        EXPECT_EQ(F.Session.ActiveOrderDialog(), nullptr) << id;
    }
}

TEST_F(OrderSellDlgTest, DestructionReleasesTheRegistration)
{
    ASSERT_TRUE(Open().PrepareClose(QStringLiteral("B100")));
    EXPECT_EQ(F.Session.ActiveOrderDialog(), D.get());
    // Without the release the session would keep a pointer to a destroyed dialog and hand it the
    // next receipt.
    D.reset();
    EXPECT_EQ(F.Session.ActiveOrderDialog(), nullptr);
}

TEST_F(OrderSellDlgTest, ReceiptOutsideTheWaitingPageIsDropped)
{
    auto& d = Open();
    ASSERT_TRUE(d.PrepareClose(QStringLiteral("B100")));
    TOrderReceiptRec r;
    // The receipt names the right position and reports success, so the page alone is the reason to
    // drop it: nothing has been sent that it could answer.
    r.OrderNo = QStringLiteral("B100");
    r.Status = kReceiptDone;
    r.Price = 1.1990;
    d.OrderReceipt(r);
    EXPECT_EQ(d.CurrentPage(), TfrmOrderSellDlg::pgClose);
    EXPECT_EQ(d.Label26->text(), QString());
}

TEST_F(OrderSellDlgTest, PositionRemovedWhileOpenKeepsItsLastCopy)
{
    auto& d = Open();
    ASSERT_TRUE(d.PrepareClose(QStringLiteral("B100")));
    // Attaching to the quotes happens in the timer, so the event loop has to run first; a tick
    // pushed before TickAttached is set would not reach the dialog.
    d.Timer1->start(0);
    ASSERT_TRUE(WaitFor([&] { return d.TickAttached; }));
    // The new profit is written to the list only; the dialog picks it up with the next tick.
    F.Position().MTMpl = 520;
    F.PushTick(QStringLiteral("EURUSD"), 1.2000, 1.2010);
    EXPECT_EQ(d.Bill().MTMpl, 520);
    EXPECT_EQ(d.sEdit1->text(), QStringLiteral("520.00"));
    EXPECT_EQ(d.edtCPrice->text(), QStringLiteral("1.2000"));

    // The next tick finds no position to copy. The dialog must keep the last one, because the
    // close record is built from it.
    F.OpenBills.DeleteBill(QStringLiteral("B100"));
    F.PushTick(QStringLiteral("EURUSD"), 1.2001, 1.2011);
    EXPECT_EQ(d.Bill().BillId, QStringLiteral("B100"));
    EXPECT_EQ(d.Bill().MTMpl, 520);
    d.cmbQty->setCurrentText(QStringLiteral("1"));
    // The close can still be submitted and refers to the removed position by its number.
    d.SubmitClose();
    EXPECT_EQ(d.CloseBill().RefBillId, QStringLiteral("B100"));
    EXPECT_EQ(d.CloseBill().Qty, 1);
}

TEST_F(OrderSellDlgTest, StopLimitPageTakesBoundsOnlyForPricesThePositionLacks)
{
    // Only the limit is set, so one page shows both cases: a stop without a price and a limit with
    // one.
    F.Position().Limit = 1.2100;
    auto& d = Open();
    ASSERT_TRUE(d.PrepareStopLimit(QStringLiteral("B100")));
    EXPECT_EQ(d.CurrentPage(), TfrmOrderSellDlg::pgUpdate);
    EXPECT_EQ(d.lblTradeType->text(), QStringLiteral("止损止盈"));
    EXPECT_EQ(d.cmbBS2->currentIndex(), 1);
    EXPECT_EQ(d.edtStopHint2->text(), QStringLiteral("距离当前价格 0.0030"));
    // No stop yet: a buy's stop lies at most 30 pips under the bid.
    EXPECT_FALSE(d.chbStop2->isChecked());
    EXPECT_TRUE(d.edtStop2->ReadOnly());
    EXPECT_DOUBLE_EQ(d.edtStop2->Minimum(), 0);
    // Bid 1.1990 less 30 pips. An open position is measured from the current price, not from its
    // opening price of 1.1900.
    EXPECT_DOUBLE_EQ(d.edtStop2->Maximum(), 1.1960);
    // The limit is set: its edit keeps its range.
    EXPECT_TRUE(d.chbLimit2->isChecked());
    EXPECT_FALSE(d.edtLimit2->ReadOnly());
    EXPECT_EQ(d.edtLimit2->Text(), QStringLiteral("1.2100"));
    // 0 is the untouched maximum of the edit: no range was set for it.
    EXPECT_DOUBLE_EQ(d.edtLimit2->Maximum(), 0);

    // Ticking fills in the bound, the highest stop a buy may have now.
    d.chbStop2->click();
    EXPECT_FALSE(d.edtStop2->ReadOnly());
    EXPECT_EQ(d.edtStop2->Text(), QStringLiteral("1.1960"));
}

TEST_F(OrderSellDlgTest, UnchangedStopAndLimitCloseWithoutARequest)
{
    F.Position().Stop = 1.1850;
    auto& d = Open();
    ASSERT_TRUE(d.PrepareStopLimit(QStringLiteral("B100")));
    // -1 stands for "not finished"; the dialog's own results are 0 and 1.
    int finished = -1;
    QObject::connect(&d, &QDialog::finished, [&](int r) { finished = r; });
    d.btnOk2->click();
    // Rejected tells the caller that nothing was changed, although OK was clicked.
    EXPECT_EQ(finished, QDialog::Rejected);
    EXPECT_TRUE(F.Prompt.Infos.isEmpty()); // a request would have failed here
}

TEST_F(OrderSellDlgTest, RefusedStopIsMarkedAndNotSent)
{
    auto& d = Open();
    ASSERT_TRUE(d.PrepareStopLimit(QStringLiteral("B100")));
    d.chbStop2->click();
    // 10 pips under the bid of 1.1990, where 30 are required: the highest stop allowed is 1.1960.
    d.edtStop2->SetValue(1.1980);
    d.btnOk2->click();
    EXPECT_TRUE(d.edtStop2->IsMarked());
    EXPECT_FALSE(d.edtLimit2->IsMarked());
    // A request would have failed and left a text here.
    EXPECT_TRUE(F.Prompt.Infos.isEmpty());
}

TEST_F(OrderSellDlgTest, FailedChangeShowsTheSessionTextAndStays)
{
    F.Position().Stop = 1.1850;
    auto& d = Open();
    ASSERT_TRUE(d.PrepareStopLimit(QStringLiteral("B100")));
    // The box starts ticked because the position has a stop, so this click unticks it. Going from
    // 1.1850 to none is a change and is sent.
    d.chbStop2->click(); // removing a stop is not checked
    ASSERT_FALSE(d.chbStop2->isChecked());
    d.btnOk2->click();
    ASSERT_EQ(F.Prompt.Infos.size(), 1);
    EXPECT_FALSE(F.Prompt.Infos[0].isEmpty());
    EXPECT_FALSE(d.edtStop2->IsMarked());
    // The button works again and the page stays, so the change can be retried after a failure.
    EXPECT_TRUE(d.btnOk2->isEnabled());
    EXPECT_EQ(d.CurrentPage(), TfrmOrderSellDlg::pgUpdate);
}
