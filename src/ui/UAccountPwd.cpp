/*
 * Lets the customer change the account password. btnOk2Click has CheckPasswords compare the input
 * with the stored hash, marks the labels of refused fields, and otherwise passes a hash of the new
 * password to the trading session, never the text itself. On success the customer item takes the
 * new hash and the dialog closes.
 */
#include "UAccountPwd.h"

#include "UClientTrading.h"
#include "UColor.h"
#include "UCustomers.h"
#include "ToolsUtils.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmAccountPwd::TfrmAccountPwd(const TDialogContext& context, QWidget* owner) : TfrmBaseDlgEx(context, owner)
{
    setObjectName(QStringLiteral("frmAccountPwd"));
    setWindowTitle(QStringLiteral("设置密码"));
    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    top->addLayout(grid);
    Edit1 = AddEdit(grid, 0, QStringLiteral("Edit1"), QStringLiteral("Label1"), QStringLiteral("旧密码："), Label1);
    Edit2 = AddEdit(grid, 1, QStringLiteral("Edit2"), QStringLiteral("Label2"), QStringLiteral("新密码："), Label2);
    Edit3 = AddEdit(grid, 2, QStringLiteral("Edit3"), QStringLiteral("Label3"), QStringLiteral("确认密码："), Label3);
    auto* buttons = new QHBoxLayout;
    top->addLayout(buttons);
    btnOk2 = new QPushButton(QStringLiteral("提交"), this);
    btnOk2->setObjectName(QStringLiteral("btnOk2"));
    RzButton3 = new QPushButton(QStringLiteral("取消"), this);
    RzButton3->setObjectName(QStringLiteral("RzButton3"));
    // Enter in a password field must neither submit nor cancel through an auto-default button.
    btnOk2->setAutoDefault(false);
    RzButton3->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(btnOk2);
    buttons->addWidget(RzButton3);
    connect(btnOk2, &QPushButton::clicked, this, &TfrmAccountPwd::btnOk2Click);
    connect(RzButton3, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    FormCreate();
}

QLineEdit* TfrmAccountPwd::AddEdit(QGridLayout* grid, int row, const QString& name, const QString& labelName,
    const QString& label, QLabel*& labelOut)
{
    // The label goes back through the reference into its member, so that Refuse can colour it
    // later.
    labelOut = new QLabel(label, this);
    labelOut->setObjectName(labelName);
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setEchoMode(QLineEdit::Password);
    labelOut->setBuddy(edit);
    grid->addWidget(labelOut, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

TfrmAccountPwd::TPwdCheck TfrmAccountPwd::CheckPasswords(const QString& storedHash, const QString& oldPwd,
    const QString& newPwd, const QString& confirmPwd)
{
    // The old password is hashed as typed, without trimming; letter case in the stored hash does
    // not matter.
    if (PasswordHash16(oldPwd).compare(storedHash, Qt::CaseInsensitive) != 0)
        return pcOldWrong;
    // Outer blanks do not count: " abc " and "abc" agree, while a password of blanks alone is
    // refused as empty.
    const QString fresh = newPwd.trimmed();
    if (fresh.isEmpty() || fresh != confirmPwd.trimmed())
        return pcNewRefused;
    return pcOk;
}

void TfrmAccountPwd::btnOk2Click()
{
    // Clears the marks of an earlier attempt, so only the current refusal shows.
    ResetLabels();
    TCustomerItem* customer = AppCustomer();
    TClientTrading* trading = AppTrading();
    if (!customer || !trading)
        return;
    switch (CheckPasswords(customer->password, Edit1->text(), Edit2->text(), Edit3->text())) {
    case pcOldWrong:
        Refuse(Label1);
        return;
    case pcNewRefused:
        // The check does not tell an empty password from a mismatch, so both labels are marked.
        Refuse(Label2);
        Refuse(Label3);
        return;
    case pcOk:
        break;
    }
    // Trimmed as in CheckPasswords, so the hash fits the text that was compared. It has to be
    // taken before the fields are cleared.
    const QString newHash = PasswordHash16(Edit2->text().trimmed());
    // A copy, because the customer's fields may be replaced during the wait.
    const QString custId = customer->CustId;
    // The fields have served their purpose whatever the answer.
    ClearFields();
    // The wait serves input: no second request while this one runs.
    btnOk2->setEnabled(false);
    QString msg;
    const bool ok = trading->ChangePassword(custId, 0, newHash, msg);
    btnOk2->setEnabled(true);
    if (!ok) {
        // The dialog stays open for another try with empty fields, and the stored hash is
        // unchanged.
        ShowInfoBox(this, msg);
        return;
    }
    // A further change is checked against the new hash. Written after the
    // wait, since a customer update served during it replaces the fields.
    customer->password = newHash;
    ShowInfoBox(this, GetResource(QStringLiteral("ChangePasswordSucc"), QStringLiteral("操作成功.")));
    done(QDialog::Accepted);
}

// Cancel, Esc and the window's close button end here as well as a success, so typed passwords do
// not stay in the closed dialog.
void TfrmAccountPwd::done(int result)
{
    ClearFields();
    TfrmBaseDlgEx::done(result);
}

void TfrmAccountPwd::ResetLabels()
{
    // An empty palette sets no colours of its own, so the label takes the inherited ones again.
    for (QLabel* l : { Label1, Label2, Label3 })
        l->setPalette(QPalette());
}

void TfrmAccountPwd::Refuse(QLabel* label)
{
    // Starts from the label's own palette so that only the text colour changes.
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, ToQColor(RefusedColor));
    label->setPalette(p);
}

void TfrmAccountPwd::ClearFields()
{
    for (QLineEdit* e : { Edit1, Edit2, Edit3 })
        e->clear();
}
