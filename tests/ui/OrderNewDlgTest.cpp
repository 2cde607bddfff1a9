/*
 * Checks the new-order dialog's own logic without a server: what it lists, which prices it
 * proposes, accepts or refuses, and how it builds an order. Company, customer and parameter
 * settings come from the fixture and have to be in place before the dialog is opened. A submission
 * that passes the dialog's checks still fails when sent, which leaves the finished order readable
 * through Bill. The tests set fields and then submit, or push ticks and read the fields back.
 */
#include "DialogFixture.h"
#include "UCustBills.h"
#include "UOrderNewDlg.h"
#include "UOrderReceiptRec.h"
#include "UPriceSpinEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The dialog without a connected session: every send fails, so a
// submission ends on the failed page with the order as it was built.
struct OrderNewDlgTest : ::testing::Test {
    // Declared before D, so the context outlives the dialog that uses it.
    TDialogFixture F;
    std::unique_ptr<TfrmOrderNewDlg> D;

    // Replaces any earlier dialog, so references taken from a previous call are no longer valid.
    // The new one is built before the old one is destroyed.
    TfrmOrderNewDlg& Open()
    {
        D = std::make_unique<TfrmOrderNewDlg>(F.Context, nullptr);
        return *D;
    }
    // Returns a reference to the dialog's own order. Read it before the next submission, which
    // builds the order anew.
    const TCustBillItem& Submitted()
    {
        D->SubmitOrder();
        EXPECT_NE(D->Bill(), nullptr);
        return *D->Bill();
    }
};

} // namespace

TEST_F(OrderNewDlgTest, CreationListsTradableProductsAndTheDefaultQuantities)
{
    auto& d = Open();
    EXPECT_EQ(d.ProductSymbols, QStringList { QStringLiteral("EURUSD") });
    EXPECT_EQ(d.cmbPro->count(), 1);
    // No product is selected until one of the Prepare calls names a symbol.
    EXPECT_EQ(d.cmbPro->currentIndex(), -1);
    EXPECT_EQ(d.cmbQty->count(), 22);
    EXPECT_EQ(d.cmbQty2->count(), 22);
    EXPECT_EQ(d.cmbQty->currentText(), QStringLiteral("2.0"));
    EXPECT_EQ(d.cmbQty2->currentText(), QStringLiteral("2.0"));
    EXPECT_EQ(d.Label20->text(), QStringLiteral("C1001"));
    EXPECT_EQ(d.cmbType->itemText(0), QStringLiteral("市价订单"));
    // The table's built-in text wins over the dialog's own default.
    EXPECT_EQ(d.cmbType->itemText(1), QStringLiteral("委托交易"));
    EXPECT_EQ(d.rbBuy0->text(), QStringLiteral("买入"));
    // Price fields stay read-only until their check box is ticked.
    EXPECT_TRUE(d.edtStop->ReadOnly());
    EXPECT_TRUE(d.edtLimit2->ReadOnly());
}

TEST_F(OrderNewDlgTest, CompanyQuantityListReplacesTheDefaults)
{
    // The default quantity is then looked up in the company's list: 3 is the second of 1;3;5,
    // hence index 1.
    F.Company.QtyList = QStringLiteral("1;3;5");
    F.Customer.DefaultQty = 3;
    auto& d = Open();
    EXPECT_EQ(d.cmbQty->count(), 3);
    EXPECT_EQ(d.cmbQty->currentIndex(), 1);
}

TEST_F(OrderNewDlgTest, MarketEntryRegistersAndSelectsTheSide)
{
    const struct {
        TTradeType Type;
        bool Sell;
    } cases[] = { { ttSell, true }, { ttBuy, false }, { ttAll, false } };
    // Each side gets a fresh dialog, and each must take over as the session's active one. ttAll
    // names no side and falls back to buy.
    for (const auto& c : cases) {
        auto& d = Open();
        // The lower-case symbol has to find EURUSD as well.
        d.PrepareMarket(QStringLiteral("eurusd"), c.Type);
        EXPECT_EQ(F.Session.ActiveOrderDialog(), &d);
        EXPECT_EQ(d.rbSell0->isChecked(), c.Sell);
        EXPECT_EQ(d.CurrentPage(), TfrmOrderNewDlg::pgMarket);
        EXPECT_EQ(d.lblTradeType->text(), QStringLiteral("市价订单"));
        EXPECT_EQ(d.lblSell0->text(), QStringLiteral("1.1990"));
        EXPECT_EQ(d.lblBuy0->text(), QStringLiteral("1.2000"));
        EXPECT_EQ(d.edtAmount->text(), QStringLiteral("200000"));
        // The hint is the distance in price, not in pips: 30 * 0.0001 = 0.0030.
        EXPECT_EQ(d.edtStopHint->text(), QStringLiteral("距离当前价格 0.0030"));
    }
}

TEST_F(OrderNewDlgTest, DisablePendBillLocksTheTypeToMarket)
{
    F.SetParam(QStringLiteral("DisablePendBill"), QStringLiteral("1"));
    auto& d = Open();
    // A pending order is asked for on purpose; the parameter overrides it and the market page
    // opens.
    d.PreparePending(QStringLiteral("EURUSD"), ttBuy);
    EXPECT_EQ(d.CurrentPage(), TfrmOrderNewDlg::pgMarket);
    EXPECT_EQ(d.cmbType->currentIndex(), 0);
    EXPECT_FALSE(d.cmbType->isEnabled());
}

TEST_F(OrderNewDlgTest, PendingEntryStartsOnTheBoundAndKeepsATypedValue)
{
    auto& d = Open();
    d.PreparePending(QStringLiteral("EURUSD"), ttSell);
    EXPECT_EQ(d.CurrentPage(), TfrmOrderNewDlg::pgPending);
    EXPECT_EQ(d.lblTradeType->text(), d.cmbType->itemText(1));
    // A sell limit 10 pips above Bid.
    EXPECT_EQ(d.edtStopLimit->Text(), QStringLiteral("1.2000"));
    d.edtStopLimit->SetText(QStringLiteral("1.2500"));
    // The tick moves the proposed entry along with Bid, but a value the user typed must not be
    // overwritten.
    F.PushTick(QStringLiteral("EURUSD"), 1.1995, 1.2005);
    EXPECT_EQ(d.edtStopLimit->Text(), QStringLiteral("1.2500"));
    // The kind box moves a value on the wrong side of the new default.
    d.cmbPendType->setCurrentIndex(1);
    // Qt emits activated only when the user picks an entry, so the test sends it after
    // setCurrentIndex.
    Q_EMIT d.cmbPendType->activated(1);
    // The second kind is a sell stop, proposed 10 pips below the new Bid: 1.1995 - 0.0010 =
    // 1.1985. The typed 1.2500 lies above that and is replaced.
    EXPECT_EQ(d.edtStopLimit->Text(), QStringLiteral("1.1985"));
}

// The kind is derived from the entry and the price of the order's side, Ask for a buy and Bid for
// a sell. Above it a buy is "ES" and a sell "EL"; below it the two change places. An entry equal
// to the price counts as below.
TEST_F(OrderNewDlgTest, PendingKindFollowsTheEntryPrice)
{
    const struct {
        TTradeType Side;
        const char* Entry;
        const char* Kind;
    } cases[] = {
        { ttBuy, "1.2100", "ES" }, { ttBuy, "1.1900", "EL" }, { ttBuy, "1.2000", "EL" },
        { ttSell, "1.2100", "EL" }, { ttSell, "1.1900", "ES" }, { ttSell, "1.1990", "ES" },
    };
    for (const auto& c : cases) {
        auto& d = Open();
        d.PreparePending(QStringLiteral("EURUSD"), c.Side);
        d.edtStopLimit->SetText(QLatin1String(c.Entry));
        const TCustBillItem& b = Submitted();
        EXPECT_EQ(b.stype, QLatin1String(c.Kind)) << c.Entry;
        EXPECT_EQ(b.State, 2);
        EXPECT_DOUBLE_EQ(b.Price, c.Side == ttSell ? 1.1990 : 1.2000);
    }
}

TEST_F(OrderNewDlgTest, RefusedPriceTurnsItsFieldRedAndSendsNothing)
{
    auto& d = Open();
    d.PrepareMarket(QStringLiteral("EURUSD"), ttSell);
    d.chbStop->click();
    EXPECT_FALSE(d.edtStop->ReadOnly());
    // Checking the box puts the range's minimum in.
    EXPECT_EQ(d.edtStop->Text(), QStringLiteral("1.2030"));
    // Ten pips under the minimum of 1.2030, so the field is marked and the page stays. The next
    // try at 1.2040 clears the mark and gets as far as sending.
    d.edtStop->SetText(QStringLiteral("1.2020"));
    d.SubmitOrder();
    EXPECT_TRUE(d.edtStop->IsMarked());
    EXPECT_EQ(d.CurrentPage(), TfrmOrderNewDlg::pgMarket);
    d.edtStop->SetText(QStringLiteral("1.2040"));
    d.SubmitOrder();
    EXPECT_FALSE(d.edtStop->IsMarked());
    // Not connected: the send fails and says so.
    EXPECT_EQ(d.CurrentPage(), TfrmOrderNewDlg::pgFailed);
    EXPECT_FALSE(d.Label27->text().isEmpty());
    d.RzButton6->click();
    EXPECT_EQ(d.CurrentPage(), TfrmOrderNewDlg::pgMarket);
    EXPECT_EQ(d.edtStop->Text(), QStringLiteral("1.2040"));

    d.cmbType->setCurrentIndex(1);
    Q_EMIT d.cmbType->activated(1);
    // An entry of 0 is refused on the pending page in the same way, before anything is sent.
    d.edtStopLimit->SetText(QStringLiteral("0"));
    d.SubmitOrder();
    EXPECT_TRUE(d.edtStopLimit->IsMarked());
    EXPECT_EQ(d.CurrentPage(), TfrmOrderNewDlg::pgPending);
}

TEST_F(OrderNewDlgTest, QuantityIsTheNearestWholeNumberOfUnits)
{
    // With a lot of 100000, a unit is 0.1 lot, so 0.3 lots become 3 units and an Amount of 3 *
    // 10000 = 30000. Dividing by the leverage of 100 gives the usedMrg of 300.
    F.Customer.UnitSize = 10000; // a unit of 0.1 lot
    auto& d = Open();
    d.PrepareMarket(QStringLiteral("EURUSD"), ttBuy);
    d.cmbQty->setEditText(QStringLiteral("0.3"));
    const TCustBillItem& b = Submitted();
    EXPECT_EQ(b.Qty, 3);
    EXPECT_EQ(b.UnitSize, 10000);
    EXPECT_EQ(b.Amount, 30000);
    EXPECT_EQ(b.itype, 1);
    EXPECT_EQ(b.stype, QStringLiteral("MO"));
    // A buy opens at Ask and would close at Bid, so the two prices differ by the spread.
    EXPECT_DOUBLE_EQ(b.OpenPrice, 1.2000);
    EXPECT_DOUBLE_EQ(b.ClosePrice, 1.1990);
    EXPECT_DOUBLE_EQ(b.usedMrg, 300.0);
    EXPECT_EQ(b.Leverage, 100);
}

TEST_F(OrderNewDlgTest, QuantityThatIsNoNumberSendsNothingAndSaysSo)
{
    auto& d = Open();
    d.PrepareMarket(QStringLiteral("EURUSD"), ttBuy);
    // "1e30" does parse as a number but gives more units than an int can hold, so it is refused
    // like the texts that are no number.
    for (const char* text : { "abc", "", "1e30" }) {
        d.cmbQty->setEditText(QLatin1String(text));
        d.SubmitOrder();
        EXPECT_EQ(d.CurrentPage(), TfrmOrderNewDlg::pgFailed) << text;
        EXPECT_EQ(d.Label27->text(), QStringLiteral("无效的交易数量.")) << text;
        d.RzButton6->click(); // back to the order as it was
        EXPECT_EQ(d.CurrentPage(), TfrmOrderNewDlg::pgMarket) << text;
        EXPECT_EQ(d.cmbQty->currentText(), QLatin1String(text));
    }
}

TEST_F(OrderNewDlgTest, LeverageZeroGivesNoMargin)
{
    // The margin is the amount divided by the leverage, so zero needs its own case and yields 0.
    F.Customer.Leverage = 0;
    auto& d = Open();
    d.PrepareMarket(QStringLiteral("EURUSD"), ttBuy);
    const TCustBillItem& b = Submitted();
    EXPECT_EQ(b.usedMrg, 0.0);
}

// The pending order fills Price and Stop, which the market order after it leaves unset. A value
// left over from the first build would show up in the second.
TEST_F(OrderNewDlgTest, EachBuildStartsFromAnEmptyOrder)
{
    auto& d = Open();
    d.PreparePending(QStringLiteral("EURUSD"), ttBuy);
    d.chbStop2->click();
    d.edtStop2->SetText(QStringLiteral("1.1900"));
    // Checked in full before the next submission, since the reference points at the order the
    // dialog holds.
    const TCustBillItem& pending = Submitted();
    EXPECT_DOUBLE_EQ(pending.Price, 1.2000);
    EXPECT_DOUBLE_EQ(pending.Stop, 1.1900);
    d.RzButton6->click();
    d.cmbType->setCurrentIndex(0);
    Q_EMIT d.cmbType->activated(0);
    const TCustBillItem& market = Submitted();
    EXPECT_EQ(market.Price, 0.0);
    EXPECT_EQ(market.Stop, 0.0);
    EXPECT_EQ(market.State, 1);
}

TEST_F(OrderNewDlgTest, DownAndUpButtonsStepOrJumpToTheRange)
{
    auto& d = Open();
    d.PrepareMarket(QStringLiteral("EURUSD"), ttBuy);
    d.chbLimit->click(); // buy limit: minimum Bid + 20 pips
    EXPECT_EQ(d.edtLimit->Text(), QStringLiteral("1.2010"));
    // 1.2010 + 0.0100 = 1.2110, and the down button takes the same step back to the minimum.
    d.edtLimit->UpButton()->click(); // increment: 100 pips
    EXPECT_EQ(d.edtLimit->Text(), QStringLiteral("1.2110"));
    d.edtLimit->DownButton()->click();
    EXPECT_EQ(d.edtLimit->Text(), QStringLiteral("1.2010"));
    d.chbStop->click(); // buy stop: range [0, Bid - 30 pips] jumps to the maximum
    EXPECT_EQ(d.edtStop->Text(), QStringLiteral("1.1960"));
    // Switching the side clears both.
    d.rbSell0->setChecked(true);
    // A buy stop lies below the market and a sell stop above it, so the old 1.1960 cannot be kept.
    // The new minimum is Ask + 30 pips, 1.2030.
    EXPECT_EQ(d.edtStop->Value(), 0.0);
    EXPECT_DOUBLE_EQ(d.edtStop->Minimum(), 1.2030);
}

TEST_F(OrderNewDlgTest, TicksRefreshPricesAndBounds)
{
    auto& d = Open();
    d.Timer1->setInterval(1);
    d.PrepareMarket(QStringLiteral("EURUSD"), ttSell);
    // The timer attaches the dialog to the ticks, so the push has to wait until that has happened.
    // Its short interval keeps the wait brief.
    ASSERT_TRUE(WaitFor([&] { return d.TickAttached; }));
    F.PushTick(QStringLiteral("EURUSD"), 1.3000, 1.3010);
    EXPECT_EQ(d.lblSell0->text(), QStringLiteral("1.3000"));
    EXPECT_EQ(d.lblBuy->text(), QStringLiteral("1.3010"));
    // The bound follows the new Ask: 1.3010 + 0.0030 = 1.3040.
    EXPECT_DOUBLE_EQ(d.edtStop->Minimum(), 1.3040);
}

TEST_F(OrderNewDlgTest, UnknownSymbolSelectsNothingAndSubmitDoesNothing)
{
    auto& d = Open();
    d.PrepareMarket(QStringLiteral("XAUUSD"), ttBuy);
    EXPECT_EQ(d.cmbPro->currentIndex(), -1);
    // With no product selected, submitting neither fills the order nor leaves the market page.
    d.SubmitOrder();
    EXPECT_EQ(d.Bill()->Symbol, QString());
    EXPECT_EQ(d.CurrentPage(), TfrmOrderNewDlg::pgMarket);
}

TEST_F(OrderNewDlgTest, ReceiptOutsideTheWaitingPageIsDropped)
{
    auto& d = Open();
    d.PrepareMarket(QStringLiteral("EURUSD"), ttBuy);
    TOrderReceiptRec r;
    r.Status = 5001;
    r.OrderNo = QStringLiteral("B1");
    // Handed straight to the dialog with no order under way. Outside the waiting page even a
    // receipt with an order number must change neither the page nor the result text.
    d.OrderReceipt(r);
    EXPECT_EQ(d.CurrentPage(), TfrmOrderNewDlg::pgMarket);
    EXPECT_TRUE(d.Label26->text().isEmpty());
}
