/*
 * Shows an indicator library in a grid and edits a private copy of it, WorkLibrary.
 * FillIndicatorGrid writes the copy into the cells, and ShowIndicator puts one indicator's remark
 * and parameters beside it and records it in CurrentIndicator. User edits come back through the
 * grids' change signals: the indicator handler finds its target by the name in column 0, the
 * parameter handler by row within CurrentIndicator. FFilling is shared by the signal handlers and
 * SetCell, so that text written by the program is not taken for user input.
 */
#include "TfrmIndicatorsCfg.h"

#include "TfrmIndContent.h"
#include "ToolsUtils.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmIndicatorsCfg::TfrmIndicatorsCfg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmIndicatorsCfg"));
    grdInds = new QTableWidget(1, 3, this);
    grdInds->setObjectName(QStringLiteral("grdInds"));
    grdInds->setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("标题"), QStringLiteral("分类")});
    grdInds->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdInds->setSelectionMode(QAbstractItemView::SingleSelection);
    grdInds->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdInds->verticalHeader()->hide();
    grdParms = new QTableWidget(1, 2, this);
    grdParms->setObjectName(QStringLiteral("grdParms"));
    grdParms->setHorizontalHeaderLabels({QStringLiteral("参数"), QStringLiteral("值")});
    grdParms->verticalHeader()->hide();
    mmRemark = new QPlainTextEdit(this);
    mmRemark->setObjectName(QStringLiteral("mmRemark"));
    Button3 = new QPushButton(QStringLiteral("增加"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    // Both edit buttons start hidden; FillIndicatorGrid shows them once Execute has set Editable.
    Button3->hide();
    Button1 = new QPushButton(QStringLiteral("删除"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->hide();
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    connect(grdInds, &QTableWidget::cellClicked, this, [this](int row, int) { grdIndsClick(row); });
    connect(grdInds, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { grdIndsDblClick(row); });
    // itemChanged also fires when the program sets a cell, so FFilling must be tested here.
    // Without it, filling the grid would write each cell back into WorkLibrary.
    connect(grdInds, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!FFilling)
            grdIndsSetEditText(item->column(), item->row(), item->text());
    });
    connect(grdParms, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!FFilling)
            grdParmsSetEditText(item->column(), item->row(), item->text());
    });
    connect(Button3, &QPushButton::clicked, this, &TfrmIndicatorsCfg::Button3Click);
    connect(Button1, &QPushButton::clicked, this, &TfrmIndicatorsCfg::Button1Click);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Default way of asking for a name; the member is public and may be replaced. The ok flag, not
    // the returned text, tells a cancel.
    AskName = [this](QString& name) {
        bool ok = false;
        name = QInputDialog::getText(this, QStringLiteral("指标"), QStringLiteral("请输入名称:"), QLineEdit::Normal,
                                     QString(), &ok);
        return ok;
    };

    auto* details = new QVBoxLayout;
    details->addWidget(grdParms, 1);
    details->addWidget(mmRemark, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(grdInds, 3);
    top->addLayout(details, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button3);
    buttons->addWidget(Button1);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    resize(640, 420);
}

// A cell that was never filled has no item, so it reads as an empty string.
QString TfrmIndicatorsCfg::CellText(QTableWidget* grid, int row, int col) const
{
    const QTableWidgetItem* item = grid->item(row, col);
    return item ? item->text() : QString();
}

// Writes a cell without triggering the edit handlers. The old flag is restored rather than set to
// false, so a caller that is already filling stays in that state. A new item belongs to the grid
// once it is set.
void TfrmIndicatorsCfg::SetCell(QTableWidget* grid, int row, int col, const QString& text)
{
    const bool filling = FFilling;
    FFilling = true;
    if (QTableWidgetItem* item = grid->item(row, col))
        item->setText(text);
    else
        grid->setItem(row, col, new QTableWidgetItem(text));
    FFilling = filling;
}

// Edits reach Library only through the second Assign, so a cancel leaves it as it was. Editable
// must be set before the grid is filled, because FillIndicatorGrid reads it for the buttons and
// edit triggers.
bool TfrmIndicatorsCfg::Execute(TIndicators& Library, bool AEditable)
{
    WorkLibrary.Assign(Library);
    Editable = AEditable;
    FillIndicatorGrid();
    if (exec() != QDialog::Accepted)
        return false;
    Library.Assign(WorkLibrary);
    return true;
}

// Row r holds library item r, and Button1Click relies on that when it deletes by row. An empty
// library still gets one blank row, which Button3Click fills first.
void TfrmIndicatorsCfg::FillIndicatorGrid()
{
    const int n = WorkLibrary.Count();
    grdInds->clearContents();
    grdInds->setRowCount(std::max(n, 1));
    for (int r = 0; r < n; ++r) {
        const TIndicator* ind = WorkLibrary.GetItem(r);
        SetCell(grdInds, r, 0, ind->SName);
        SetCell(grdInds, r, 1, ind->STitle);
        SetCell(grdInds, r, 2, ind->GroupName);
    }
    if (n > 0)
        ShowIndicator(CellText(grdInds, 0, 0));
    Button3->setVisible(Editable);
    Button1->setVisible(Editable);
    // A double click is left out of the triggers because it opens the text dialog through
    // grdIndsDblClick.
    grdInds->setEditTriggers(Editable ? QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked
                                      : QAbstractItemView::NoEditTriggers);
}

// Empties the title, remark and parameter cells but does not touch CurrentIndicator; ShowIndicator
// resets that itself.
void TfrmIndicatorsCfg::ClearDetails()
{
    setWindowTitle(QString());
    mmRemark->clear();
    grdParms->clearContents();
    grdParms->setRowCount(1);
}

// Looks the indicator up in WorkLibrary and copies its details to the controls. With an unknown
// name the details stay blank and CurrentIndicator stays null, which makes grdParmsSetEditText
// ignore edits.
void TfrmIndicatorsCfg::ShowIndicator(const QString& Name)
{
    ClearDetails();
    CurrentIndicator = nullptr;
    TIndicator* ind = WorkLibrary.FindByName(Name);
    if (!ind)
        return;
    mmRemark->setPlainText(ind->Remark);
    const TIndParas& paras = ind->Parameters();
    // An indicator without parameters keeps one blank row.
    grdParms->setRowCount(std::max(paras.Count(), 1));
    for (int i = 0; i < paras.Count(); ++i) {
        SetCell(grdParms, i, 0, paras.GetItem(i)->STitle);
        SetCell(grdParms, i, 1, paras.GetItem(i)->Value);
    }
    CurrentIndicator = ind;
    setWindowTitle(QStringLiteral("%1 - %2").arg(ind->SName, ind->STitle));
}

void TfrmIndicatorsCfg::grdIndsClick(int ARow)
{
    if (ARow < 0 || ARow >= grdInds->rowCount())
        return;
    ClearDetails();
    ShowIndicator(CellText(grdInds, ARow, 0));
}

// Opens the indicator's text in TfrmIndContent, in design mode only. The dialog works on a local
// string, so a cancel changes nothing in WorkLibrary.
void TfrmIndicatorsCfg::grdIndsDblClick(int ARow)
{
    if (!Editable || ARow < 0 || ARow >= grdInds->rowCount())
        return;
    const QString name = CellText(grdInds, ARow, 0);
    TIndicator* ind = WorkLibrary.FindByName(name);
    if (!ind)
        return;
    QString text = ind->GetText();
    TfrmIndContent dlg(this);
    if (!dlg.Execute(name, text))
        return;
    ind->SetText(text);
    // The new text can change title and group, so both cells are read back from the indicator, and
    // the details are rebuilt after them.
    SetCell(grdInds, ARow, 1, ind->STitle);
    SetCell(grdInds, ARow, 2, ind->GroupName);
    ShowIndicator(name);
}

// Column 1 goes to STitle and column 2 to GroupName, at once and in the work copy.
void TfrmIndicatorsCfg::grdIndsSetEditText(int ACol, int ARow, const QString& Value)
{
    if (ACol == 0 || ARow < 0)
        return;
    TIndicator* ind = WorkLibrary.FindByName(CellText(grdInds, ARow, 0));
    if (!ind)
        return;
    if (ACol == 1)
        ind->STitle = Value;
    else if (ACol == 2)
        ind->GroupName = Value;
}

void TfrmIndicatorsCfg::grdParmsSetEditText(int ACol, int ARow, const QString& Value)
{
    if (ACol != 1 || ARow < 0 || !CurrentIndicator)
        return;
    // Rows are the parameters in order; the first column shows titles,
    // which need not equal the names.
    TIndParas& paras = CurrentIndicator->Parameters();
    // The blank row of an indicator without parameters ends here: row 0 is not below a count of 0,
    // so the edit is dropped.
    if (ARow < paras.Count())
        paras.GetItem(ARow)->Value = Value;
}

void TfrmIndicatorsCfg::Button3Click()
{
    QString name;
    if (!AskName || !AskName(name))
        return;
    // Must be read before AddIndicator, which changes the count. With three indicators the new one
    // gets row 3 and the grid grows to four rows; with none it takes row 0 and the grid keeps its
    // single row.
    const bool placeholder = WorkLibrary.Count() == 0;
    WorkLibrary.AddIndicator(name, QString());
    // An empty library shows one blank row, which the first indicator takes.
    const int row = placeholder ? 0 : grdInds->rowCount();
    if (!placeholder)
        grdInds->setRowCount(row + 1);
    SetCell(grdInds, row, 0, name);
}

// currentRow is -1 when no cell is current, and the blank row of an empty library fails the Count
// test; in both cases no question is asked. The grid is refilled even after a refusal, which
// brings the details back to the first indicator.
void TfrmIndicatorsCfg::Button1Click()
{
    const int row = grdInds->currentRow();
    if (row >= 0 && row < WorkLibrary.Count() && ConfirmBox(this, QStringLiteral("是否确定要删除该指标？")))
        WorkLibrary.Delete(row);
    FillIndicatorGrid();
}
