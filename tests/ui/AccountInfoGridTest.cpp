/*
 * Checks the account information grid, which shows one customer as eight rows of caption and
 * figure. The fixture holds a customer and a grid. The tests change the customer directly, call
 * one of the refresh methods and then read the cells back as text. Cells are addressed as column,
 * then data row, so (1, 7) is the last figure. The grid keeps a pointer to the customer, which is
 * why later changes to it can show up without another SetCustomer.
 */
#include "GridTestUtil.h"
#include "UCustomers.h"
#include "UQMAccountInfoGrid.h"
#include "USYSResources.h"

#include <QTest>

namespace {

class AccountGrid : public GridTest {
protected:
    // Declared before the grid that points to it, so it is destroyed after the grid.
    TCustomerItem Customer;
    TQMAccountInfoGrid Grid;
};

} // namespace

TEST_F(AccountGrid, FiguresAndTheirFormats)
{
    Customer.CustId = "8001";
    Customer.FirstName = "张三";
    Customer.Balance = 1234567.891;
    Customer.Equity = 9740;
    Customer.MC = 0;
    Customer.MTMpl = -1234.5;
    Customer.usedMrg = 1000;
    Customer.usblMrg = 8740;
    Grid.SetCustomer(&Customer);
    // The values are grouped in thousands and rounded to two decimals, so 1234567.891 becomes
    // 1,234,567.89. The last row is derived: equity 9740 over used margin 1000, times 100, gives
    // 974.00%.
    const QStringList col1 = { "张三", "1,234,567.89", "9,740.00", "0.00", "-1,234.50", "1,000.00", "8,740.00",
        "974.00%" };
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(Grid.GetDataCell(1, k), col1[k]) << k;
    EXPECT_EQ(Grid.GetDataCell(0, 0), "8001");
    EXPECT_EQ(Grid.ColTitle(0), "基本信息资料");

    // With no used margin the ratio has a zero divisor, and the row must show 0.00%.
    Customer.usedMrg = 0;
    Grid.RefreshValues();
    EXPECT_EQ(Grid.GetDataCell(1, 7), "0.00%");
}

TEST_F(AccountGrid, IdentityChangesShowAfterTheRightRefresh)
{
    Customer.CustId = "8001";
    Customer.FirstName = "A";
    Grid.SetCustomer(&Customer);
    Customer.CustId = "8002";
    Customer.FirstName = "B";
    Grid.RefreshValues();
    EXPECT_EQ(Grid.GetDataCell(1, 0), "B");
    EXPECT_EQ(Grid.GetDataCell(0, 0), "8001"); // only Refresh writes the number
    Grid.Refresh();
    EXPECT_EQ(Grid.GetDataCell(0, 0), "8002");
}

TEST_F(AccountGrid, WithoutCustomerOnlyTheTitleCell)
{
    // Both refreshes must cope with no customer having been set.
    Grid.Refresh();
    Grid.RefreshValues();
    EXPECT_EQ(Grid.ColTitle(0), "基本信息资料");
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(Grid.GetDataCell(1, k), "");
}

TEST_F(AccountGrid, LayoutTitlesAndLook)
{
    EXPECT_EQ(Grid.DataRowCount(), 8);
    EXPECT_EQ(Grid.DataColCount(), 2);
    EXPECT_EQ(Grid.width(), 217);
    EXPECT_EQ(Grid.ColWidth(0), 105);
    EXPECT_EQ(Grid.ColWidth(1), 110);
    TSYSResources res;
    // Only the title of row 7 is in the table, so the other rows show their built-in captions.
    res.SetResource("TQMAccountInfoGrid", "TQMAccountInfoGrid_GridTitle(7)", true, "Risk");
    Grid.Resources = &res;
    Grid.LoadTitles();
    EXPECT_EQ(Grid.GetDataCell(0, 1), "余额");
    EXPECT_EQ(Grid.GetDataCell(0, 6), "可用保证金");
    EXPECT_EQ(Grid.GetDataCell(0, 7), "Risk");
    EXPECT_EQ(Grid.GetDataCell(0, 0), ""); // row 0 holds the customer number

    Grid.ApplyLook();
    EXPECT_FALSE(Grid.ShowSelection());
    EXPECT_EQ(Grid.TitleRowHeight(), 22);
    // GetCellColor counts the title as row 0, so row 3 here is data row 2. The captions in column
    // 0 are bold, the figures are not.
    auto bold = [&](int ACol, int ARow) {
        TCellStyle s { QColor(), QFont(), QColor() };
        Grid.GetCellColor(ACol, ARow, false, s);
        return s.Font.bold();
    };
    EXPECT_TRUE(bold(0, 0));
    EXPECT_TRUE(bold(1, 0));
    EXPECT_TRUE(bold(0, 3));
    EXPECT_FALSE(bold(1, 3));
}

TEST_F(AccountGrid, FiguresLeftForLaterWaitWhileHidden)
{
    Customer.Equity = 1;
    Grid.SetCustomer(&Customer);
    Customer.Equity = 2;
    Grid.RefreshValuesLater();
    RunFrame();
    // The model's text is what was last written, while GetDataCell gives the customer's present
    // value. Comparing the two shows whether a write took place.
    EXPECT_EQ(Grid.GridModel()->Text(1, 2), "1.00"); // hidden: not written
    EXPECT_EQ(Grid.GetDataCell(1, 2), "2.00");      // but read as they stand
    Customer.Equity = 3;
    Grid.RefreshValuesLater();
    Grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Grid));
    RunFrame();
    EXPECT_EQ(Grid.GridModel()->Text(1, 2), "3.00"); // shown: written with the frame
}
