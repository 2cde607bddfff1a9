/*
 * Drives the customer registration dialog through its fields and buttons against a simulated
 * trading session. SetUp builds and shows the dialog with a valid form, and each test then changes
 * a field, the server's answer or the context before submitting. Results are read from three
 * places: the requests recorded by the session, the messages given to the prompt, and the state of
 * the dialog itself. Execute blocks while the dialog is open, so its clicks are queued with timers
 * first.
 */
#include "SimSession.h"
#include "UCustRegister.h"
#include "UTradeMessages.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

struct CustRegisterTest : ::testing::Test {
    TSimSession S;
    std::unique_ptr<TfrmCustRegister> D;

    void SetUp() override
    {
        S.Record(MsgRegisterCustomer);
        D = std::make_unique<TfrmCustRegister>(S.Context, nullptr);
        D->SetTrading(&S.Session);
        D->show();
        FillValid();
    }
    QLineEdit* Edit(const char* name) const { return D->findChild<QLineEdit*>(QLatin1String(name)); }
    QLabel* Label(const char* name) const { return D->findChild<QLabel*>(QLatin1String(name)); }
    // A marked field shows as pure red text on its label; the label must exist, as the pointer is
    // used unchecked.
    bool IsRed(const char* label) const
    {
        return Label(label)->palette().color(QPalette::WindowText) == QColor(255, 0, 0);
    }
    // The blanks around the name and before the address are deliberate: the success test expects
    // the name trimmed but the address sent as typed.
    void FillValid()
    {
        Edit("Edit1")->setText(QStringLiteral(" 张三 "));
        Edit("Edit2")->setText(QStringLiteral("11010519491231002x"));
        Edit("Edit3")->setText(QStringLiteral("北京"));
        Edit("Edit4")->setText(QStringLiteral("010-1234"));
        Edit("Edit5")->setText(QStringLiteral("13800138000"));
        Edit("Edit6")->setText(QStringLiteral("a@b.cn"));
        Edit("Edit7")->setText(QStringLiteral(" 长安街1号"));
    }
    // Lists all marked labels, so comparing with a single name also proves that the others are not
    // red.
    QStringList RedLabels() const
    {
        QStringList red;
        for (const char* l : { "Label1", "Label2", "Label5", "Label6", "Label7", "Label8", "Label9" })
            if (IsRed(l))
                red << QLatin1String(l);
        return red;
    }
};

} // namespace

TEST_F(CustRegisterTest, FieldChecksStopAtTheFirstFaultWithoutARequest)
{
    // Each row puts one value into an otherwise valid form. Where Label is empty the value is
    // acceptable, and the fault is expected at Label7 instead.
    const struct {
        const char* Edit;
        const char* Text;
        const char* Label; // empty: passes this check
    } cases[] = {
        { "Edit1", "  ", "Label1" },
        { "Edit3", "", "Label5" },
        { "Edit2", "11010519491231002", "Label2" },   // 17 characters
        { "Edit2", "11010519491231002Y", "Label2" },  // 'Y' is no check letter
        { "Edit2", "11010519491231002x", "" },
        { "Edit6", " ", "Label8" },
        { "Edit7", "   ", "Label9" },                  // spaces only
        { "Edit4", "123456", "Label6" },              // six digits
        { "Edit4", "123-456", "" },                   // seven of digits and a dash
        { "Edit5", "1380013800a", "Label7" },
    };
    // The same dialog serves all rows, so each click must also clear the mark of the row before:
    // after " " in Edit1 reddens Label1, the empty Edit3 must leave only Label5 red.
    for (const auto& c : cases) {
        FillValid();
        Edit(c.Edit)->setText(QLatin1String(c.Text));
        // With "11010519491231002x" the whole form would be valid and a request would go out; "12"
        // in Edit5 holds it back.
        if (!*c.Label)
            Edit("Edit5")->setText(QStringLiteral("12")); // stop at the last check instead
        D->Button1Click();
        const QString expected = *c.Label ? QLatin1String(c.Label) : QStringLiteral("Label7");
        EXPECT_EQ(RedLabels(), QStringList { expected }) << c.Edit << " " << c.Text;
    }
    EXPECT_TRUE(S.Requests.isEmpty());
    EXPECT_TRUE(S.Prompt.Infos.isEmpty());
}

TEST_F(CustRegisterTest, SuccessShowsTheNewLoginAndCloses)
{
    D->Button1Click();
    ASSERT_EQ(S.Requests.size(), 1);
    TCustomerItem sent;
    qsizetype used = 0;
    // Reads the payload back with the item's own reader, so the checks below are on fields, not
    // byte positions.
    ASSERT_TRUE(sent.ReadObjectFromBuf(S.Requests[0].constData(), S.Requests[0].size(), used));
    EXPECT_EQ(sent.FirstName, QStringLiteral("张三"));
    EXPECT_EQ(sent.Address, QStringLiteral(" 长安街1号")); // as typed
    EXPECT_EQ(sent.IDCard, QStringLiteral("11010519491231002x"));
    EXPECT_EQ(sent.itype, 0);
    EXPECT_EQ(sent.bCanFund, 1);
    EXPECT_EQ(sent.bCanTrade, 1);
    // The request carries no customer id; the id comes back with the answer and lands in
    // NewCustId.
    EXPECT_EQ(sent.CustId, QString());

    ASSERT_FALSE(D->NewCustId.isEmpty());
    EXPECT_EQ(Edit("Edit8")->text(), D->NewCustId);
    EXPECT_EQ(Edit("Edit9")->text(), D->NewCustId);
    // The new id is both login name and first password; one arg() call fills both %1 marks.
    EXPECT_EQ(S.Prompt.Infos,
        QStringList { QStringLiteral("注册账户成功, 登录名: %1  密码: %1").arg(D->NewCustId) });
    EXPECT_FALSE(D->findChild<QPushButton*>(QStringLiteral("AdvGlowButton1"))->isEnabled());
    EXPECT_FALSE(D->isVisible());
    EXPECT_EQ(D->result(), QDialog::Accepted);
}

TEST_F(CustRegisterTest, RefusalShowsTheFixedTextAndKeepsTheEntries)
{
    S.Server.TradeHandlers.insert(MsgRegisterCustomer, [this](TSimLink& link, const TSimRequest& r) {
        // The length 4 is given because the data holds zero bytes, at which a plain C string would
        // end.
        S.Server.Reply(link, r, TSimTradeTable::ErrorReplyCode, QByteArray("\x75\x4e\x00\x00", 4));
    });
    D->Button1Click();
    EXPECT_EQ(S.Prompt.Infos, QStringList { QStringLiteral("注册账户失败,请稍后再试.") });
    EXPECT_TRUE(D->isVisible());
    EXPECT_TRUE(D->findChild<QPushButton*>(QStringLiteral("AdvGlowButton1"))->isEnabled());
    // The entries stay, blanks included, so the user can submit again without retyping.
    EXPECT_EQ(Edit("Edit1")->text(), QStringLiteral(" 张三 "));
    EXPECT_TRUE(D->NewCustId.isEmpty());
}

TEST_F(CustRegisterTest, FailedPreparationShowsItsMessageAndSendsNothing)
{
    TDialogContext context = S.Context;
    // Changes only this copy of the context. D was already built from S.Context, hence the second
    // dialog below.
    context.PrepareRegistration = [](QString& msg) {
        msg = QStringLiteral("网络连接失败");
        return false;
    };
    TfrmCustRegister d(context, nullptr);
    d.SetTrading(&S.Session);
    // Copies the valid entries from D, so the field checks pass and the preparation step is
    // reached.
    for (const char* e : { "Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7" })
        d.findChild<QLineEdit*>(QLatin1String(e))->setText(Edit(e)->text());
    d.Button1Click();
    EXPECT_EQ(S.Prompt.Infos, QStringList { QStringLiteral("网络连接失败") });
    EXPECT_TRUE(S.Requests.isEmpty());
}

TEST_F(CustRegisterTest, ExecuteReportsWhetherAnAccountWasCreated)
{
    // SetUp has shown the dialog already; it is hidden so that Execute opens it itself.
    D->hide();
    QString id = QStringLiteral("unchanged");
    QTimer::singleShot(0, D.get(), [this] { D->findChild<QPushButton*>(QStringLiteral("AdvGlowButton2"))->click(); });
    EXPECT_FALSE(D->Execute(&S.Session, id));
    // Cancelling leaves the caller's id untouched.
    EXPECT_EQ(id, QStringLiteral("unchanged"));

    QTimer::singleShot(0, D.get(), [this] { D->findChild<QPushButton*>(QStringLiteral("AdvGlowButton1"))->click(); });
    // If no account is created within 3 seconds, this rejects the dialog and the expectation below
    // fails instead of blocking the run.
    QTimer::singleShot(3000, D.get(), [this] { D->done(QDialog::Rejected); }); // never hang
    EXPECT_TRUE(D->Execute(&S.Session, id));
    EXPECT_EQ(id, D->NewCustId);
    EXPECT_TRUE(id.startsWith(QLatin1Char('P')));
}

TEST_F(CustRegisterTest, SubmitIsDisabledWhileTheRequestWaits)
{
    // The answer takes 100 ms and the timer looks at the button after 30 ms, in the middle of the
    // wait.
    S.Server.Scenario.CodeDelayMs.insert(MsgRegisterCustomer, 100);
    auto* submit = D->findChild<QPushButton*>(QStringLiteral("AdvGlowButton1"));
    // Starts as true, so the test also fails if the timer never fires.
    bool enabledDuringWait = true;
    QTimer::singleShot(30, D.get(), [&] { enabledDuringWait = submit->isEnabled(); });
    D->Button1Click();
    EXPECT_FALSE(enabledDuringWait);
    EXPECT_FALSE(D->NewCustId.isEmpty());
}
