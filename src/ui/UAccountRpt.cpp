/*
 * Shows the current customer read-only and asks for a date range in a modal dialog. The
 * constructor builds the controls and ends with FormCreate, which fills in the customer and
 * presets the range. Execute runs the dialog and hands the two dates back once the submit button
 * has accepted them. Outside the dialog dates are day-count doubles, inside the edits they are UTC
 * date-times; SetRange, FromDate and ToDate convert between the two.
 */
#include "UAccountRpt.h"

#include "UCustomers.h"
#include "USYSParams.h"
#include "ToolsUtils.h"

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmAccountRpt::TfrmAccountRpt(const TDialogContext& context, QWidget* owner) : TfrmBaseDlgEx(context, owner)
{
    setObjectName(QStringLiteral("frmAccountRpt"));
    setWindowTitle(QStringLiteral("客户报表"));
    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    top->addLayout(grid);
    edtAccount = AddEdit(grid, 0, QStringLiteral("edtAccount"), QStringLiteral("账户："));
    edtName = AddEdit(grid, 1, QStringLiteral("edtName"), QStringLiteral("客户名称："));
    DateTimePicker1 = AddDate(grid, 2, QStringLiteral("DateTimePicker1"), QStringLiteral("起始日期："));
    DateTimePicker2 = AddDate(grid, 3, QStringLiteral("DateTimePicker2"), QStringLiteral("截止日期："));
    auto* buttons = new QHBoxLayout;
    top->addLayout(buttons);
    AdvGlowButton4 = new QPushButton(QStringLiteral("提交"), this);
    AdvGlowButton4->setObjectName(QStringLiteral("AdvGlowButton4"));
    RzButton3 = new QPushButton(QStringLiteral("取消"), this);
    RzButton3->setObjectName(QStringLiteral("RzButton3"));
    // With auto-default off on both buttons, pressing Enter in a field neither submits nor cancels
    // the dialog.
    AdvGlowButton4->setAutoDefault(false);
    RzButton3->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(AdvGlowButton4);
    buttons->addWidget(RzButton3);
    connect(AdvGlowButton4, &QPushButton::clicked, this, &TfrmAccountRpt::AdvGlowButton4Click);
    connect(RzButton3, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    // Has to come last: the base class translates controls that already exist, and the preset
    // writes into both date edits.
    FormCreate();
}

QLineEdit* TfrmAccountRpt::AddEdit(QGridLayout* grid, int row, const QString& name, const QString& label)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    grid->addWidget(new QLabel(label, this), row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

QDateTimeEdit* TfrmAccountRpt::AddDate(QGridLayout* grid, int row, const QString& name, const QString& label)
{
    // A date edit that keeps the time of day of the value it was given.
    auto* edit = new QDateTimeEdit(this);
    edit->setObjectName(name);
    edit->setTimeSpec(Qt::UTC);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setCalendarPopup(true);
    grid->addWidget(new QLabel(label, this), row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

void TfrmAccountRpt::FormCreate()
{
    TfrmBaseDlgEx::FormCreate();
    // Without a customer both fields stay empty and the dates can still be chosen.
    if (const TCustomerItem* c = AppCustomer()) {
        edtAccount->setText(c->CustId);
        edtName->setText(c->FirstName);
    }
    // The server's clock decides the current month; the local clock serves only when there are no
    // system parameters.
    const double now = Context().SYSParams ? Context().SYSParams->ServerNow() : TSYSParams::LocalNow();
    SetRange(MonthStart(now), now);
}

double TfrmAccountRpt::MonthStart(double dateTime)
{
    QDate date;
    QTime time;
    if (!DecodeDateTime(dateTime, date, time))
        return dateTime;
    // Drops the day and the time: 45366.5 (15 March 2024, 12:00) becomes 45352.0 (1 March 2024,
    // 00:00).
    return EncodeDateTime(QDate(date.year(), date.month(), 1), QTime(0, 0));
}

namespace {

// The edits hold wall-clock values in UTC, so no daylight-saving gap of the
// local zone moves them.
QDateTime ToEditValue(double value)
{
    QDate d;
    QTime t;
    // An invalid QDateTime is ignored by the edit's setDateTime, so a value that can't be decoded
    // leaves the edit as it was.
    if (!DecodeDateTime(value, d, t))
        return QDateTime();
    return QDateTime(d, t, Qt::UTC);
}

} // namespace

void TfrmAccountRpt::SetRange(double fromDate, double toDate)
{
    DateTimePicker1->setDateTime(ToEditValue(fromDate));
    DateTimePicker2->setDateTime(ToEditValue(toDate));
}

double TfrmAccountRpt::FromDate() const
{
    return QDateTimeToDateTime(DateTimePicker1->dateTime());
}

double TfrmAccountRpt::ToDate() const
{
    return QDateTimeToDateTime(DateTimePicker2->dateTime());
}

void TfrmAccountRpt::AdvGlowButton4Click()
{
    // Compares the full values, including the time of day that the display format hides. Equal
    // values pass; with a start after the end the click does nothing and the dialog stays open.
    if (DateTimePicker2->dateTime() >= DateTimePicker1->dateTime())
        done(QDialog::Accepted);
}

bool TfrmAccountRpt::Execute(double& fromDate, double& toDate)
{
    // On cancel the caller's two variables are left untouched.
    if (exec() != QDialog::Accepted)
        return false;
    fromDate = FromDate();
    toDate = ToDate();
    return true;
}
