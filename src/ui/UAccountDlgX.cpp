/*
 * Shows the current customer's account figures in read-only fields and keeps them up to date while
 * quotes arrive. The constructor creates the fields and ends with FormCreate, which fills them
 * once and starts the tick updates. After that DoTickUpdate calls ShowFigures whenever the
 * customer is marked as recalculated. The figures are read from the customer item and only
 * formatted here.
 */
#include "UAccountDlgX.h"

#include "UCustomers.h"
#include "ToolsUtils.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmAccountDlgX::TfrmAccountDlgX(const TDialogContext& context, QWidget* owner) : TfrmBaseDlgEx(context, owner)
{
    setObjectName(QStringLiteral("frmAccountDlgX"));
    setWindowTitle(QStringLiteral("账户信息"));
    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    top->addLayout(grid);
    // The running row number makes the order of the calls the order on screen, so a field can be
    // inserted without renumbering the others.
    int row = 0;
    edtAccount = AddField(grid, row++, "edtAccount", QStringLiteral("账户："));
    edtName = AddField(grid, row++, "edtName", QStringLiteral("客户名称："));
    edtTrades = AddField(grid, row++, "edtTrades", QStringLiteral("订单数："));
    edtMt = AddField(grid, row++, "edtMt", QStringLiteral("浮动盈/亏："));
    edtComm = AddField(grid, row++, "edtComm", QStringLiteral("加工费："));
    edtPrm = AddField(grid, row++, "edtPrm", QStringLiteral("隔夜费："));
    edtNet = AddField(grid, row++, "edtNet", QStringLiteral("净值盈/亏："));
    edtBalance = AddField(grid, row++, "edtBalance", QStringLiteral("余额："));
    edtEquity = AddField(grid, row++, "edtEquity", QStringLiteral("净值："));
    edtMC = AddField(grid, row++, "edtMC", QStringLiteral("冻结："));
    edtusedMrg = AddField(grid, row++, "edtusedMrg", QStringLiteral("已用保证金："));
    edtusedMrgScale = AddField(grid, row++, "edtusedMrgScale", QStringLiteral("已用保证金%："));
    edtusblMrg = AddField(grid, row++, "edtusblMrg", QStringLiteral("可用保证金："));
    edtusblMrgScale = AddField(grid, row++, "edtusblMrgScale", QStringLiteral("可用保证金%："));
    auto* buttons = new QHBoxLayout;
    top->addLayout(buttons);
    RzButton3 = new QPushButton(QStringLiteral("退出"), this);
    RzButton3->setObjectName(QStringLiteral("RzButton3"));
    // In a dialog, Enter would otherwise press an auto-default button and close the window.
    RzButton3->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(RzButton3);
    connect(RzButton3, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    // Must stay last, because it writes to the fields created above.
    FormCreate();
}

QLineEdit* TfrmAccountDlgX::AddField(QGridLayout* grid, int row, const char* name, const QString& label)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(name));
    // Read-only rather than disabled, so a figure can still be selected and copied.
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignRight);
    grid->addWidget(new QLabel(label, this), row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

void TfrmAccountDlgX::FormCreate()
{
    TfrmBaseDlgEx::FormCreate();
    // Filled at once, so the window does not stay blank until a tick arrives.
    ShowFigures();
    StartTickUpdates();
}

void TfrmAccountDlgX::ShowFigures()
{
    const TCustomerItem* c = AppCustomer();
    // Without a customer the fields keep what they last showed.
    if (!c)
        return;
    edtAccount->setText(c->CustId);
    edtName->setText(c->FirstName);
    edtTrades->setText(FormatAmount(c->OpenTrades, 0));
    // The floating result, both charges and the net result pass true as third argument; the other
    // figures leave it at its default.
    edtMt->setText(FormatAmount(c->MTMpl, 2, true));
    edtComm->setText(FormatAmount(c->Comm, 2, true));
    edtPrm->setText(FormatAmount(c->Prms, 2, true));
    edtNet->setText(FormatAmount(c->Netpl, 2, true));
    edtBalance->setText(FormatAmount(c->Balance, 2));
    edtEquity->setText(FormatAmount(c->Equity, 2));
    edtMC->setText(FormatAmount(c->MC, 2));
    edtusedMrg->setText(FormatAmount(c->usedMrg, 2));
    edtusedMrgScale->setText(FormatAmount(c->usedMrgScale, 2));
    edtusblMrg->setText(FormatAmount(c->usblMrg, 2));
    edtusblMrgScale->setText(FormatAmount(c->usblMrgScale, 2));
}

void TfrmAccountDlgX::DoTickUpdate(TTickUpdateObserver*, const TTickRec& tick)
{
    // Kept even when the figures stay as they are, so LastTick returns the latest tick delivered.
    FTick = tick;
    const TCustomerItem* c = AppCustomer();
    // A tick that did not lead to a recompute leaves the texts alone.
    if (c && c->Recalculated)
        ShowFigures();
}
