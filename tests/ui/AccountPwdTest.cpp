/*
 * Drives the change-password dialog against a simulated trading session, from the checks made
 * locally to the server's answer. A submit first tests the old password against the customer's
 * stored hash, then the new one against its confirmation, and marks the labels of the fields at
 * fault in red. Only input that passes is sent, as a record that carries a hash instead of the
 * password. A success moves the new hash into both the simulated account and the client's
 * customer, so later checks and logins depend on it. The session must be connected before the
 * dialog is used.
 */
#include "SimSession.h"
#include "ToolsUtils.h"
#include "UAccountPwd.h"
#include "UChangePasswordRec.h"
#include "UTradeMessages.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

struct AccountPwdTest : ::testing::Test {
    TSimSession S;
    std::unique_ptr<TfrmAccountPwd> D;

    void SetUp() override
    {
        // Has the session keep the change requests, which the tests read back from S.Requests.
        S.Record(MsgChangePassword);
        // The dialog checks the old password against this hash, so 123456 is the right answer in
        // the tests that follow.
        S.Customer.password = PasswordHash16(QStringLiteral("123456"));
        ASSERT_TRUE(S.Connect());
        Open();
    }
    // Replaces any earlier dialog with a fresh one, so a test can make a second change after the
    // first has closed its window.
    void Open()
    {
        D = std::make_unique<TfrmAccountPwd>(S.Context, nullptr);
        D->show();
    }
    QLineEdit* Edit(const char* name) const { return D->findChild<QLineEdit*>(QLatin1String(name)); }
    // Gives the names of the labels drawn in pure red, in the fixed order Label1 to Label3, so the
    // result can be compared with a list.
    QStringList RedLabels() const
    {
        QStringList red;
        for (const char* l : { "Label1", "Label2", "Label3" })
            if (D->findChild<QLabel*>(QLatin1String(l))->palette().color(QPalette::WindowText) == QColor(255, 0, 0))
                red << QLatin1String(l);
        return red;
    }
    // Calls the button's handler directly, so what follows the call sees the outcome of the whole
    // submit, including any wait for a reply.
    void Submit(const QString& oldPwd, const QString& newPwd, const QString& confirm)
    {
        Edit("Edit1")->setText(oldPwd);
        Edit("Edit2")->setText(newPwd);
        Edit("Edit3")->setText(confirm);
        D->btnOk2Click();
    }
    // Looks the text up in the same table as the dialog's context, so the tests do not depend on
    // its wording.
    QString SuccessText()
    {
        return S.Resources.GetResource(QString(), QStringLiteral("ChangePasswordSucc"), QStringLiteral("操作成功."));
    }
    bool FieldsEmpty() const
    {
        return Edit("Edit1")->text().isEmpty() && Edit("Edit2")->text().isEmpty() && Edit("Edit3")->text().isEmpty();
    }
};

} // namespace

TEST_F(AccountPwdTest, LocalChecksMarkLabelsAndSendNothing)
{
    const struct {
        const char* Old;
        const char* New;
        const char* Confirm;
        QStringList Red;
    } cases[] = {
        { "12345", "abc", "abc", { "Label1" } },
        { "12345", "", "", { "Label1" } },               // the old password is checked first
        { "123456", "", "", { "Label2", "Label3" } },
        { "123456", "   ", "   ", { "Label2", "Label3" } }, // spaces only is empty
        { "123456", "abc", "abd", { "Label2", "Label3" } },
        { "123456", "abc", "Abc", { "Label2", "Label3" } }, // the confirmation is compared exactly
    };
    // One dialog serves all the cases, so marks left from the case before would show: after Label1
    // alone, the third case must clear it and mark the other two.
    for (const auto& c : cases) {
        Submit(QLatin1String(c.Old), QLatin1String(c.New), QLatin1String(c.Confirm));
        EXPECT_EQ(RedLabels(), c.Red) << c.Old << "/" << c.New << "/" << c.Confirm;
        EXPECT_TRUE(D->isVisible());
    }
    // Every case above was stopped locally, so neither a request nor a message may have come out.
    EXPECT_TRUE(S.Requests.isEmpty());
    EXPECT_TRUE(S.Prompt.Infos.isEmpty());
}

// Calls the static check without a dialog or a session. The old password is compared without
// regard to case or outer spaces; the new one and its confirmation are trimmed too, but their case
// counts.
TEST(AccountPwdCheck, HashRulesOfTheTwoChecks)
{
    const QString stored = PasswordHash16(QStringLiteral("Secret9"));
    const struct {
        const char* Old;
        const char* New;
        const char* Confirm;
        TfrmAccountPwd::TPwdCheck Expected;
    } cases[] = {
        { "secret9", "n1", "n1", TfrmAccountPwd::pcOk },      // any case of the old password
        { " SECRET9 ", "n1", "n1", TfrmAccountPwd::pcOk },    // surrounding spaces
        { "Secret", "n1", "n1", TfrmAccountPwd::pcOldWrong },
        { "Secret9", "n1", "n1 ", TfrmAccountPwd::pcOk },     // trailing space of the confirmation
        { "Secret9", " n1", "n1", TfrmAccountPwd::pcOk },
        { "Secret9", "n1", "N1", TfrmAccountPwd::pcNewRefused },
        { "Secret9", "", "", TfrmAccountPwd::pcNewRefused },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TfrmAccountPwd::CheckPasswords(stored, QLatin1String(c.Old), QLatin1String(c.New),
                      QLatin1String(c.Confirm)),
            c.Expected)
            << c.Old << "/" << c.New << "/" << c.Confirm;
    // The stored hash may come in either case.
    EXPECT_EQ(TfrmAccountPwd::CheckPasswords(stored.toLower(), QStringLiteral("Secret9"), QStringLiteral("a"),
                  QStringLiteral("a")),
        TfrmAccountPwd::pcOk);
}

TEST_F(AccountPwdTest, SuccessSendsTheHashRecordAndKeepsTheNewHash)
{
    Submit(QStringLiteral("123456"), QStringLiteral(" NewPass "), QStringLiteral("NewPass"));
    ASSERT_EQ(S.Requests.size(), 1);
    const QByteArray sent = S.Requests[0];
    const QString hash = PasswordHash16(QStringLiteral("NewPass"));
    // The record is 41 bytes, filled with zeros. The account number takes bytes 0 to 4 of its
    // field, zeros follow up to byte 20, and the hash starts at byte 21. Both replacements keep
    // the length, so the whole record can be compared.
    QByteArray expected(41, '\0');
    expected.replace(0, 5, "C1001");
    expected.replace(21, hash.size(), hash.toLatin1());
    EXPECT_EQ(sent, expected);
    // The typed password must not appear anywhere in what was sent.
    EXPECT_FALSE(sent.contains("NewPass"));
    EXPECT_EQ(S.Account.PasswordHash, hash);
    EXPECT_EQ(S.Customer.password, hash);
    EXPECT_EQ(S.Prompt.Infos, QStringList { SuccessText() });
    EXPECT_FALSE(D->isVisible());
    EXPECT_EQ(D->result(), QDialog::Accepted);
    EXPECT_TRUE(FieldsEmpty());
    EXPECT_TRUE(RedLabels().isEmpty());

    // A second change is checked against the password now in force.
    Open();
    // The first password was replaced above, so it now fails as the old one and nothing is sent.
    // The next submit passes with another case and brings the count to two, not three.
    Submit(QStringLiteral("123456"), QStringLiteral("third"), QStringLiteral("third"));
    EXPECT_EQ(RedLabels(), QStringList { QStringLiteral("Label1") });
    Submit(QStringLiteral("newpass"), QStringLiteral("third"), QStringLiteral("third"));
    EXPECT_EQ(S.Requests.size(), 2);
    EXPECT_EQ(S.Account.PasswordHash, PasswordHash16(QStringLiteral("third")));
}

TEST_F(AccountPwdTest, RefusalAndSilenceKeepTheWindowOpen)
{
    // The server refuses a change for another account.
    S.Customer.CustId = QStringLiteral("C9999");
    // The input passes the local checks, so the refusal comes from the server. The customer must
    // keep the old hash, or the next try would be checked against a password that was never
    // accepted.
    Submit(QStringLiteral("123456"), QStringLiteral("abc"), QStringLiteral("abc"));
    ASSERT_EQ(S.Prompt.Infos.size(), 1);
    EXPECT_NE(S.Prompt.Infos[0], SuccessText());
    EXPECT_FALSE(S.Prompt.Infos[0].isEmpty());
    EXPECT_TRUE(D->isVisible());
    EXPECT_TRUE(FieldsEmpty());
    EXPECT_EQ(S.Customer.password, PasswordHash16(QStringLiteral("123456")));
    EXPECT_TRUE(D->findChild<QPushButton*>(QStringLiteral("btnOk2"))->isEnabled());

    // No reply at all.
    S.Customer.CustId = QStringLiteral("C1001");
    // From here the change request is recorded but not answered. The short timeout keeps the wait
    // brief.
    S.Record(MsgChangePassword, false);
    S.Session.ReplyTimeout = 50;
    S.Session.SetConnected(false);
    ASSERT_TRUE(S.Connect());
    Submit(QStringLiteral("123456"), QStringLiteral("abc"), QStringLiteral("abc"));
    ASSERT_EQ(S.Prompt.Infos.size(), 2);
    EXPECT_NE(S.Prompt.Infos[1], SuccessText());
    // A refusal and a missing reply must be told apart by their messages.
    EXPECT_NE(S.Prompt.Infos[1], S.Prompt.Infos[0]);
    EXPECT_TRUE(D->isVisible());
    EXPECT_EQ(S.Customer.password, PasswordHash16(QStringLiteral("123456")));
}

TEST_F(AccountPwdTest, ReconnectAfterAChangeLogsInWithTheNewPassword)
{
    TCustomerItem login(nullptr);
    login.CustId = QStringLiteral("C1001");
    login.password = PasswordHash16(QStringLiteral("123456"));
    int error = 0;
    // A real login comes first, so that the session has one to repeat when the connection returns.
    ASSERT_TRUE(S.Session.CustomerLogin(login, error)) << error;
    S.Customer.bOnline = 1;
    Submit(QStringLiteral("123456"), QStringLiteral("fresh"), QStringLiteral("fresh"));
    ASSERT_EQ(S.Account.PasswordHash, PasswordHash16(QStringLiteral("fresh")));

    // The login used the hash of 123456, but the account now holds that of the new password. The
    // account must count one repeated login after the drop.
    S.Session.SetConnected(false);
    S.Session.SetConnected(true);
    EXPECT_TRUE(WaitFor([&] { return S.Account.Relogins == 1; }));
}

TEST_F(AccountPwdTest, CancelClearsTheFields)
{
    Edit("Edit1")->setText(QStringLiteral("123456"));
    // Clicks the real button, so its connection to the dialog is covered as well.
    D->findChild<QPushButton*>(QStringLiteral("RzButton3"))->click();
    EXPECT_EQ(D->result(), QDialog::Rejected);
    EXPECT_TRUE(FieldsEmpty());
    EXPECT_EQ(Edit("Edit1")->echoMode(), QLineEdit::Password);
}
