/*
 * Drives the dialog for a pending order through its widgets: PrepareOrder copies the listed order
 * P200 into the controls and derives the ranges of stop and limit from its entry price, then
 * clicks on the buttons validate and send. Tests alter the order in the fixture before they call
 * PrepareOrder, because that call is what reads it. As nothing is connected, a request that gets
 * out leaves a text in F.Prompt.Infos, and an empty list there proves that validation held the
 * request back.
 */
#include "OrderBillsFixture.h"
#include "UOrderPendDlg.h"
#include "UPriceSpinEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The dialog without a connected session: every request fails.
struct OrderPendDlgTest : ::testing::Test {
    // Declared before D so that it is destroyed after it: the dialog is built on this fixture's
    // context.
    TOrderBillsFixture F;
    std::unique_ptr<TfrmOrderPendDlg> D;

    // Each call replaces the dialog of the call before, so a reference returned earlier is dead
    // from then on.
    TfrmOrderPendDlg& Open()
    {
        D = std::make_unique<TfrmOrderPendDlg>(F.Context, nullptr);
        return *D;
    }
};

} // namespace

TEST_F(OrderPendDlgTest, ShowsTheOrderWithRangesFromItsEntryPrice)
{
    auto& d = Open();
    ASSERT_TRUE(d.PrepareOrder(QStringLiteral("P200")));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Pending Order # P200"));
    EXPECT_EQ(d.cmbType->count(), 1);
    EXPECT_EQ(d.lblTradeType->text(), d.cmbType->itemText(0));
    EXPECT_EQ(d.cmbBS2->count(), 4);
    EXPECT_EQ(d.cmbBS2->currentIndex(), 2); // buy limit
    EXPECT_EQ(d.edtCPrice2->text(), QStringLiteral("1.1900"));
    EXPECT_EQ(d.edtAmount2->text(), QStringLiteral("200000"));
    EXPECT_EQ(d.cmbQty2->currentText(), QStringLiteral("2.0"));
    EXPECT_EQ(d.edtStopHint2->text(), QStringLiteral("距离委托价格 0.0030"));
    EXPECT_EQ(d.edtLimitHint2->text(), QStringLiteral("距离委托价格 0.0020"));
    // A buy: stop at most 30 pips under the entry, limit at least 20 above.
    EXPECT_DOUBLE_EQ(d.edtStop2->Minimum(), 0);
    // Entry 1.1900 less 30 pips of 0.0001.
    EXPECT_DOUBLE_EQ(d.edtStop2->Maximum(), 1.1870);
    EXPECT_DOUBLE_EQ(d.edtLimit2->Minimum(), 1.1920);
    EXPECT_DOUBLE_EQ(d.edtLimit2->Maximum(), TfrmOrderPendDlg::UpperBound);
    EXPECT_TRUE(d.edtStop2->ReadOnly());
    // The pending dialog waits for no receipt.
    EXPECT_EQ(F.Session.ActiveOrderDialog(), nullptr);
}

TEST_F(OrderPendDlgTest, KindItemFollowsSideAndEntryKind)
{
    struct TCase {
        int Side;
        const char* Kind;
        int Item;
    };
    // The items run sell limit, sell stop, buy limit, buy stop: a buy adds 2, a stop entry adds 1.
    for (const TCase c : { TCase { 1, "EL", 2 }, TCase { 1, "ES", 3 }, TCase { 0, "EL", 0 }, TCase { 0, "ES", 1 } }) {
        F.Pending().itype = c.Side;
        F.Pending().stype = QLatin1String(c.Kind);
        auto& d = Open();
        ASSERT_TRUE(d.PrepareOrder(QStringLiteral("P200")));
        EXPECT_EQ(d.cmbBS2->currentIndex(), c.Item) << c.Side << c.Kind;
    }
}

TEST_F(OrderPendDlgTest, SellRangesAndCheckBoxDefaults)
{
    // For a sell the ranges swap ends: the stop starts at 1.1900 + 0.0030 = 1.1930, the limit ends
    // at 1.1900 - 0.0020 = 1.1880.
    F.Pending().itype = 0;
    auto& d = Open();
    ASSERT_TRUE(d.PrepareOrder(QStringLiteral("P200")));
    EXPECT_DOUBLE_EQ(d.edtStop2->Minimum(), 1.1930);
    EXPECT_DOUBLE_EQ(d.edtStop2->Maximum(), TfrmOrderPendDlg::UpperBound);
    EXPECT_DOUBLE_EQ(d.edtLimit2->Maximum(), 1.1880);
    // Ticking a box without a price fills in the bound nearest to the entry, here the minimum for
    // the stop and the maximum for the limit, and unlocks the edit.
    d.chbStop2->click();
    d.chbLimit2->click();
    EXPECT_EQ(d.edtStop2->Text(), QStringLiteral("1.1930"));
    EXPECT_EQ(d.edtLimit2->Text(), QStringLiteral("1.1880"));
    EXPECT_FALSE(d.edtLimit2->ReadOnly());
}

TEST_F(OrderPendDlgTest, SetPricesAreShownChecked)
{
    // A price other than 0 counts as set: its box starts ticked and its edit is open for typing
    // without a click.
    F.Pending().Stop = 1.1800;
    F.Pending().Limit = 1.2000;
    auto& d = Open();
    ASSERT_TRUE(d.PrepareOrder(QStringLiteral("P200")));
    EXPECT_TRUE(d.chbStop2->isChecked());
    EXPECT_TRUE(d.chbLimit2->isChecked());
    EXPECT_EQ(d.edtStop2->Text(), QStringLiteral("1.1800"));
    EXPECT_EQ(d.edtLimit2->Text(), QStringLiteral("1.2000"));
    EXPECT_FALSE(d.edtStop2->ReadOnly());
}

TEST_F(OrderPendDlgTest, MissingOrderOrProductOpensNothing)
{
    // P201 is in the list, but its symbol leads to no product, so the lookup gets one step further
    // than for NONE and must fail as well.
    F.PendBills.AddBill(QStringLiteral("P201"))->Symbol = QStringLiteral("XAUUSD");
    for (const char* id : { "NONE", "P201" }) {
        auto& d = Open();
        EXPECT_FALSE(d.PrepareOrder(QLatin1String(id))) << id;
    }
}

TEST_F(OrderPendDlgTest, RefusedStopOrLimitIsMarkedAndNotSent)
{
    auto& d = Open();
    ASSERT_TRUE(d.PrepareOrder(QStringLiteral("P200")));
    d.chbStop2->click();
    // Only 20 pips under the entry; the highest stop allowed is 1.1870.
    d.edtStop2->SetValue(1.1880);
    d.btnOk2->click();
    EXPECT_TRUE(d.edtStop2->IsMarked());
    // Now on the bound, so the next click must clear the old mark and go on to the limit, where
    // 1.1910 is below the minimum of 1.1920.
    d.edtStop2->SetValue(1.1870);
    d.chbLimit2->click();
    d.edtLimit2->SetValue(1.1910);
    d.btnOk2->click();
    EXPECT_FALSE(d.edtStop2->IsMarked());
    EXPECT_TRUE(d.edtLimit2->IsMarked());
    EXPECT_TRUE(F.Prompt.Infos.isEmpty());
}

TEST_F(OrderPendDlgTest, FailedRequestsShowTheSessionTextWithoutAQuestion)
{
    auto& d = Open();
    ASSERT_TRUE(d.PrepareOrder(QStringLiteral("P200")));
    d.btnOk2->click(); // unchanged is still sent
    d.RzButton1->click();
    // One text for each of the two buttons; both are enabled again afterwards, so the user can
    // retry.
    EXPECT_EQ(F.Prompt.Infos.size(), 2);
    EXPECT_TRUE(F.Prompt.Questions.isEmpty());
    EXPECT_TRUE(d.btnOk2->isEnabled());
    EXPECT_TRUE(d.RzButton1->isEnabled());
    // The copy is the order as listed, not the refused change.
    EXPECT_EQ(d.Bill().Stop, 0.0);
}
