/*
 * Shows one customer's number, name and account figures in eight fixed rows of label and value.
 * Refresh writes at once, while RefreshValuesLater only sets FValuesDue and asks for a frame. The
 * pending write then runs in FrameRefresh if the grid is visible, or in RowNeeded if a cell is
 * painted or read sooner, so several ticks can share one write. WriteValues relies on its callers
 * to hold FLock and to have checked FCustomer.
 */
#include "UQMAccountInfoGrid.h"

#include "ToolsUtils.h"
#include "UCustomers.h"

#include <mutex>

namespace {

// Titles of data rows 1 to 7 (row 0 shows the customer's number).
const char* const kRowTitles[TQMAccountInfoGrid::kRows] = {
    "", "余额", "净值", "冻结", "盈亏", "已用保证金", "可用保证金", "风险率",
};

QString Figure(double Value)
{
    return FormatAmount(Value, 2, false);
}

} // namespace

TQMAccountInfoGrid::TQMAccountInfoGrid(QWidget* Owner) : TQMColGrid(Owner, QStringLiteral("TQMAccountInfoGrid"))
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SetDataRowCount(kRows);
    SetDataColCount(2);
    SetBandsActive(true);
    const TGridColumnDef defs[] = { { "", 105, 0, Qt::AlignLeft }, { "", 110, 0, Qt::AlignRight } };
    SetupColumns(defs, 2);
    // The width must be set before SaveColSizes, which records it as the reference for later
    // scaling: 105 + 110 + 2 = 217 pixels.
    resize(105 + 110 + 2, height());
    SaveColSizes();
}

void TQMAccountInfoGrid::SetCustomer(TCustomerItem* Customer)
{
    FCustomer = Customer;
    Refresh();
}

void TQMAccountInfoGrid::RefreshValuesLater()
{
    FValuesDue = true;
    RequestFrame();
}

void TQMAccountInfoGrid::FrameRefresh()
{
    // A hidden grid is written when it is shown again.
    if (FValuesDue && isVisible())
        RefreshValues();
}

void TQMAccountInfoGrid::RowNeeded(int)
{
    if (FValuesDue)
        RefreshValues();
}

void TQMAccountInfoGrid::WriteValues()
{
    FValuesDue = false;
    const TCustomerItem& c = *FCustomer;
    const QString values[kRows] = {
        c.FirstName,
        Figure(c.Balance),
        Figure(c.Equity),
        Figure(c.MC),
        Figure(c.MTMpl),
        Figure(c.usedMrg),
        Figure(c.usblMrg),
        Figure(c.MarginLevel()) + QLatin1Char('%'),
    };
    for (int k = 0; k < kRows; ++k) {
        // Only a figure that reads differently is repainted.
        if (GridModel()->SetText(1, k, values[k]))
            ShowCellAtFrame(1, k);
    }
}

void TQMAccountInfoGrid::Refresh()
{
    SetColTitle(0, QStringLiteral("基本信息资料"));
    std::lock_guard lock(FLock);
    if (!FCustomer)
        return;
    SetDataCell(0, 0, FCustomer->CustId);
    WriteValues();
    RepaintAll();
}

void TQMAccountInfoGrid::RefreshValues()
{
    std::lock_guard lock(FLock);
    if (!FCustomer)
        return;
    WriteValues();
}

void TQMAccountInfoGrid::LoadTitles()
{
    // Starts at 1 because Refresh puts the customer's number in row 0. Row 1 is looked up as
    // "TQMAccountInfoGrid_GridTitle(1)", with the built-in title as the default.
    for (int k = 1; k < kRows; ++k)
        SetDataCell(0, k, GetTitle(TitleKey(k), QString::fromUtf8(kRowTitles[k])));
    RepaintCol(0);
}

void TQMAccountInfoGrid::ApplyLook()
{
    // The base look turns the selection on and sets another title height, so it has to run before
    // the two calls below.
    TQMColGrid::ApplyLook();
    SetShowSelection(false);
    SetTitleRowHeight(22);
}

void TQMAccountInfoGrid::GetCellColor(int ACol, int ARow, bool Selected, TCellStyle& Style)
{
    TQMColGrid::GetCellColor(ACol, ARow, Selected, Style);
    if (ARow >= FixedRows() && ACol - FixedCols() != 0)
        return;
    // One bold face per font, not one per painted cell.
    TBoldFont& b = FBold[ARow < FixedRows() ? 0 : 1];
    // The cached bold font is rebuilt only when the incoming font changes. Handing out the same
    // copy also lets the quick isCopyOf test in DrawCellText succeed.
    if (!b.Valid || !b.Source.isCopyOf(Style.Font)) {
        b.Valid = true;
        b.Source = Style.Font;
        b.Bold = Style.Font;
        b.Bold.setBold(true);
    }
    Style.Font = b.Bold;
}
