/*
 * Shows the account form and turns its fields into a registration request. Execute runs the
 * dialog; each press of the submit button goes through Button1Click, which checks the fields,
 * prepares the connection, registers and closes the form on success. The new id in the read-only
 * Edit8 is the sign of success: HasNewAccount reads it, and Execute relies on that instead of the
 * dialog's result code.
 */
#include "UCustRegister.h"

#include "UClientTrading.h"
#include "UColor.h"
#include "UCustomers.h"
#include "USYSResources.h"
#include "ToolsUtils.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The hourglass for as long as the submission runs.
class TWaitCursor final {
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Keeps a button disabled while a request waits: the wait serves input.
class TBusyButton final {
public:
    explicit TBusyButton(QPushButton* b) : FButton(b) { FButton->setEnabled(false); }
    // Called once the account exists, so the button stays disabled and the same form cannot be
    // sent twice.
    void Keep() { FKeep = true; }
    ~TBusyButton()
    {
        // Runs on every way out of Button1Click, so each early return gives the button back for
        // another try.
        if (!FKeep)
            FButton->setEnabled(true);
    }

private:
    QPushButton* FButton;
    bool FKeep = false;
};

} // namespace

TfrmCustRegister::TfrmCustRegister(const TDialogContext& context, QWidget* owner) : TfrmBaseDlgEx(context, owner)
{
    setObjectName(QStringLiteral("frmCustRegister"));
    setWindowTitle(QStringLiteral("Customer Register"));
    auto* top = new QVBoxLayout(this);
    auto* headline = new QLabel(QStringLiteral("请填写下列所有字段以开设账户"), this);
    headline->setObjectName(QStringLiteral("Label3"));
    auto* section = new QLabel(QStringLiteral("个人资料"), this);
    section->setObjectName(QStringLiteral("Label4"));
    top->addWidget(headline);
    top->addWidget(section);
    auto* grid = new QGridLayout;
    top->addLayout(grid);
    // Label numbers run apart from edit numbers because Label3 and Label4 are the headings: Edit3
    // goes with Label5. Code that needs the pair uses the buddy link, not the numbers.
    Edit1 = AddEdit(grid, 0, QStringLiteral("Edit1"), QStringLiteral("Label1"), QStringLiteral("名称:"), 15);
    Edit2 = AddEdit(grid, 1, QStringLiteral("Edit2"), QStringLiteral("Label2"), QStringLiteral("身份证号:"), 18);
    Edit2->setToolTip(QStringLiteral("18位身份证号码"));
    Edit3 = AddEdit(grid, 2, QStringLiteral("Edit3"), QStringLiteral("Label5"), QStringLiteral("地区:"), 20);
    Edit4 = AddEdit(grid, 3, QStringLiteral("Edit4"), QStringLiteral("Label6"), QStringLiteral("电话:"), 20);
    Edit4->setToolTip(QStringLiteral("电话号码"));
    Edit5 = AddEdit(grid, 4, QStringLiteral("Edit5"), QStringLiteral("Label7"), QStringLiteral("手机："), 20);
    Edit6 = AddEdit(grid, 5, QStringLiteral("Edit6"), QStringLiteral("Label8"), QStringLiteral("E-mail:"), 30);
    Edit7 = AddEdit(grid, 6, QStringLiteral("Edit7"), QStringLiteral("Label9"), QStringLiteral("地址:"), 100);
    // A length of 0 means that AddEdit sets no limit.
    Edit8 = AddEdit(grid, 7, QStringLiteral("Edit8"), QStringLiteral("Label10"), QStringLiteral("帐号ID"), 0);
    Edit9 = AddEdit(grid, 8, QStringLiteral("Edit9"), QStringLiteral("Label11"), QStringLiteral("密码"), 0);
    // Read-only, so that text in Edit8 comes from a finished registration and not from typing;
    // HasNewAccount depends on it.
    Edit8->setReadOnly(true);
    Edit9->setReadOnly(true);
    auto* buttons = new QHBoxLayout;
    top->addLayout(buttons);
    AdvGlowButton1 = new QPushButton(QStringLiteral("提交"), this);
    AdvGlowButton1->setObjectName(QStringLiteral("AdvGlowButton1"));
    AdvGlowButton2 = new QPushButton(QStringLiteral("关闭"), this);
    AdvGlowButton2->setObjectName(QStringLiteral("AdvGlowButton2"));
    // Without this, Enter in a field would press one of the buttons, as dialogs make push buttons
    // auto-default.
    AdvGlowButton1->setAutoDefault(false);
    AdvGlowButton2->setAutoDefault(false);
    buttons->addWidget(AdvGlowButton1);
    buttons->addWidget(AdvGlowButton2);
    connect(AdvGlowButton1, &QPushButton::clicked, this, &TfrmCustRegister::Button1Click);
    // Closing also ends with Accepted, so the result code does not tell whether an account was
    // made.
    connect(AdvGlowButton2, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    FormCreate();
}

QLineEdit* TfrmCustRegister::AddEdit(QGridLayout* grid, int row, const QString& editName, const QString& labelName,
    const QString& label, int maxLength)
{
    auto* l = new QLabel(label, this);
    l->setObjectName(labelName);
    auto* e = new QLineEdit(this);
    e->setObjectName(editName);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    // LabelOf finds the label through this link; without it a refused field could not be marked.
    l->setBuddy(e);
    grid->addWidget(l, row, 0);
    grid->addWidget(e, row, 1);
    return e;
}

QLabel* TfrmCustRegister::LabelOf(QLineEdit* edit) const
{
    for (QLabel* l : findChildren<QLabel*>())
        if (l->buddy() == edit)
            return l;
    return nullptr;
}

bool TfrmCustRegister::Execute(TClientTrading* trading, QString& newCustId)
{
    // Null is allowed here: Button1Click then falls back to the program's own session.
    FTrading = trading;
    exec();
    if (!HasNewAccount())
        return false;
    // The caller's variable is written only on success and keeps its old value otherwise.
    newCustId = NewCustId;
    return true;
}

bool TfrmCustRegister::HasNewAccount() const
{
    return !Edit8->text().trimmed().isEmpty();
}

void TfrmCustRegister::ResetLabels()
{
    // An empty palette lets the label inherit its colours again, which removes the mark of an
    // earlier refusal. Edit8 and Edit9 are left out because CheckFields does not test them.
    for (QLineEdit* e : { Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7 })
        if (QLabel* l = LabelOf(e))
            l->setPalette(QPalette());
}

void TfrmCustRegister::Refuse(QLineEdit* edit)
{
    if (QLabel* l = LabelOf(edit)) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, ToQColor(RefusedColor));
        l->setPalette(p);
    }
    edit->setFocus();
}

bool TfrmCustRegister::CheckFields()
{
    auto filled = [](QLineEdit* e) { return !e->text().trimmed().isEmpty(); };
    // The order of the rows decides which field is reported, and it differs from the order on the
    // form: with both Edit2 and Edit3 empty, Edit3 is refused first.
    const struct {
        QLineEdit* Edit;
        bool Passes;
    } checks[] = {
        { Edit1, filled(Edit1) },
        { Edit3, filled(Edit3) },
        { Edit2, IsValidIdCardNo(Edit2->text().trimmed()) },
        { Edit6, filled(Edit6) },
        { Edit7, filled(Edit7) },
        { Edit4, IsValidPhoneNo(Edit4->text().trimmed()) },
        { Edit5, IsValidPhoneNo(Edit5->text().trimmed()) },
    };
    for (const auto& c : checks)
        if (!c.Passes) {
            // Stops at the first failure, so one label at most is marked and the focus goes to its
            // field.
            Refuse(c.Edit);
            return false;
        }
    return true;
}

void TfrmCustRegister::Button1Click()
{
    ResetLabels();
    if (!CheckFields())
        return;
    // Starts after the field checks, so a refused form never touches the button or the cursor.
    TBusyButton busy(AdvGlowButton1);
    TWaitCursor wait;
    QString msg;
    const auto& prepare = Context().PrepareRegistration;
    // The step is optional: with no function set, registration goes straight on.
    if (prepare && !prepare(msg)) {
        ShowInfoBox(this, msg);
        return;
    }
    TClientTrading* trading = FTrading ? FTrading : AppTrading();
    if (!trading) {
        ShowInfoBox(this, GetResource(QStringLiteral("RegistCustFailed"), QStringLiteral("注册账户失败,请稍后再试.")));
        return;
    }
    TCustomerItem customer;
    customer.CustId.clear();
    customer.FirstName = Edit1->text().trimmed();
    // The main window's caption shows type 0 as PRACTICE.
    customer.itype = 0;
    customer.IDCard = Edit2->text();
    customer.Area = Edit3->text();
    customer.Address = Edit7->text();
    customer.Tel = Edit4->text();
    customer.Mobile = Edit5->text();
    customer.Email = Edit6->text();
    customer.bCanFund = 1;
    customer.bCanTrade = 1;
    trading->SetConnected(true);
    if (!trading->RegisterCustomer(customer, msg)) {
        ShowInfoBox(this, GetResource(QStringLiteral("RegistCustFailed"), QStringLiteral("注册账户失败,请稍后再试.")));
        return;
    }
    // Has to be set before done(), because Execute tests this field as soon as exec() returns.
    Edit8->setText(customer.CustId);
    Edit9->setText(customer.CustId);
    NewCustId = customer.CustId;
    ShowInfoBox(this,
        TSYSResources::FormatText(GetResource(QStringLiteral("RegistCustSuccess"),
                                      QStringLiteral("注册账户成功, 登录名: %s  密码: %s")),
            { customer.CustId, customer.CustId }));
    busy.Keep();
    done(QDialog::Accepted);
}
