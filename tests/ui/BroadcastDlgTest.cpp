/*
 * Covers the viewer for broadcast messages, which shows one entry of a mail list at a time. The
 * dialog points to a list it does not own and keeps an index into it; the back and forward buttons
 * move that index and are enabled only where a neighbour exists. ShowLatest opens the window on
 * the newest entry, which is the last in the list. Most tests fill the list by hand, while the
 * last one lets a simulated server push messages through the session, whose change signal brings
 * up the viewer.
 */
#include "SimSession.h"
#include "UBroadcastDlg.h"
#include "UMails.h"
#include "UTradeMessages.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// Add returns the new entry as a more general type, hence the cast. The list owns the entry.
void AddMail(TMails& Mails, const QString& Subject, const QString& From, const QString& Content)
{
    auto* m = static_cast<TMailItem*>(Mails.Add());
    m->subject = Subject;
    m->mailfrom = From;
    m->content = Content;
}

class Broadcast : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Entry i gets S, F and T with its number, so the text on screen tells which one is shown:
        // index 2 is S3.
        for (int i = 1; i <= 3; ++i)
            AddMail(Mails, QStringLiteral("S%1").arg(i), QStringLiteral("F%1").arg(i), QStringLiteral("T%1").arg(i));
        Dlg.Mails = &Mails;
    }
    bool Buttons(bool Back, bool Forward) const
    {
        return Dlg.Button1->isEnabled() == Back && Dlg.Button2->isEnabled() == Forward;
    }

    // The order matters: the dialog is built from the fixture's context and points to the list, so
    // both come before it and are destroyed after it.
    TDialogFixture Fixture;
    TMails Mails;
    TfrmBroadcastDlg Dlg { Fixture.Context, nullptr };
};

} // namespace

TEST_F(Broadcast, DesignValues)
{
    EXPECT_EQ(Dlg.windowTitle(), QStringLiteral("系统广播"));
    EXPECT_TRUE(Dlg.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(Dlg.isModal());
    EXPECT_TRUE(Dlg.Edit1->isReadOnly());
    EXPECT_TRUE(Dlg.Memo2->isReadOnly());
    EXPECT_EQ(Dlg.Button3->text(), QStringLiteral("退出"));
    EXPECT_EQ(Dlg.findChild<QPushButton*>(QStringLiteral("Button1")), Dlg.Button1);
    // This dialog has no use for prices, so the tick delay of its base must not have been started.
    EXPECT_FALSE(Dlg.TickAttached);
    EXPECT_FALSE(Dlg.Timer1->isActive());
}

TEST_F(Broadcast, NavigationTable)
{
    Dlg.ShowLatest();
    EXPECT_TRUE(Dlg.isVisible());
    // The steps build on each other: each one starts at the index the row before has left. The
    // first has no step and checks the state after ShowLatest.
    const struct {
        void (TfrmBroadcastDlg::*Step)();
        int Index;
        const char* Subject;
        bool Back, Forward;
    } steps[] = {
        { nullptr, 2, "S3", true, false },
        { &TfrmBroadcastDlg::Button1Click, 1, "S2", true, true },
        { &TfrmBroadcastDlg::Button1Click, 0, "S1", false, true },
        { &TfrmBroadcastDlg::Button2Click, 1, "S2", true, true },
        { &TfrmBroadcastDlg::Button2Click, 2, "S3", true, false },
    };
    for (const auto& s : steps) {
        if (s.Step)
            (Dlg.*s.Step)();
        EXPECT_EQ(Dlg.MailIndex, s.Index) << s.Subject;
        EXPECT_EQ(Dlg.Edit1->text(), QString::fromUtf8(s.Subject));
        EXPECT_EQ(Dlg.Edit2->text(), QStringLiteral("F%1").arg(s.Index + 1));
        EXPECT_EQ(Dlg.Memo2->toPlainText(), QStringLiteral("T%1").arg(s.Index + 1));
        EXPECT_TRUE(Buttons(s.Back, s.Forward)) << s.Subject;
    }
    // The buttons themselves drive the same steps.
    QTest::mouseClick(Dlg.Button1, Qt::LeftButton);
    EXPECT_EQ(Dlg.Edit1->text(), QStringLiteral("S2"));
}

TEST_F(Broadcast, IndexOutsideListOnlySetsButtons)
{
    // Puts S2 on screen first, so it can be seen that an index outside the list leaves the fields
    // as they were.
    Dlg.ShowMail(1);
    Dlg.ShowMail(7);
    EXPECT_EQ(Dlg.Edit1->text(), QStringLiteral("S2"));
    // Index 7 lies past the end of three entries, so there is something behind it but nothing
    // ahead; -1 is the reverse.
    EXPECT_TRUE(Buttons(true, false));
    Dlg.ShowMail(-1);
    EXPECT_EQ(Dlg.Edit1->text(), QStringLiteral("S2"));
    EXPECT_TRUE(Buttons(false, true));
}

TEST_F(Broadcast, EmptyOrMissingListShowsNothing)
{
    TMails none;
    Dlg.Mails = &none;
    Dlg.ShowLatest();
    EXPECT_TRUE(Dlg.isVisible());
    EXPECT_TRUE(Dlg.Edit1->text().isEmpty());
    EXPECT_TRUE(Dlg.Memo2->toPlainText().isEmpty());
    EXPECT_TRUE(Buttons(false, false));

    Dlg.Mails = nullptr;
    // Enables both buttons by hand, so the check proves that PositionLast turns them off when
    // there is no list.
    Dlg.Button1->setEnabled(true);
    Dlg.Button2->setEnabled(true);
    Dlg.PositionLast();
    EXPECT_TRUE(Buttons(false, false));
}

TEST_F(Broadcast, NewMessageMovesToIt)
{
    Dlg.ShowLatest();
    // Steps back to S2 first, so that the move to the new entry cannot come from having stayed at
    // the end.
    Dlg.Button1Click();
    AddMail(Mails, QStringLiteral("S4"), QStringLiteral("F4"), QStringLiteral("T4"));
    Dlg.ShowLatest();
    EXPECT_EQ(Dlg.MailIndex, 3);
    EXPECT_EQ(Dlg.Edit1->text(), QStringLiteral("S4"));
    EXPECT_TRUE(Buttons(true, false));
}

TEST_F(Broadcast, CloseHidesAndKeepsTheWindow)
{
    Dlg.ShowLatest();
    // The button only hides the window, so the same dialog can be shown again with its list still
    // in place.
    Dlg.Button3Click();
    EXPECT_FALSE(Dlg.isVisible());
    Dlg.ShowLatest();
    EXPECT_TRUE(Dlg.isVisible());
    EXPECT_EQ(Dlg.Edit1->text(), QStringLiteral("S3"));
}

TEST_F(Broadcast, TextIsPlainAndSplitIntoLines)
{
    // Uses each of the three line ends once, so four lines must result. The markup has to appear
    // as typed, and the image it names must not be turned into one.
    AddMail(Mails, QStringLiteral("<b>x</b>"), QStringLiteral("desk"),
        QStringLiteral("one\r\ntwo\nthree\rfour <b>bold</b> <img src=\"file:///etc/hostname\">"));
    Dlg.ShowLatest();
    EXPECT_EQ(Dlg.Edit1->text(), QStringLiteral("<b>x</b>"));
    EXPECT_EQ(Dlg.Memo2->document()->blockCount(), 4);
    EXPECT_EQ(Dlg.Memo2->document()->findBlockByNumber(3).text(),
        QStringLiteral("four <b>bold</b> <img src=\"file:///etc/hostname\">"));

    // A break at the end opens an empty last line, so "a\r\n" gives 2. Only \r followed by \n
    // counts as one break; \n followed by \r counts as two and leaves an empty line between.
    const struct {
        const char* In;
        int Lines;
    } cases[] = { { "", 1 }, { "a", 1 }, { "a\r\n", 2 }, { "a\n\nb", 3 }, { "a\r\rb", 3 }, { "a\n\rb", 3 } };
    for (const auto& c : cases)
        EXPECT_EQ(TfrmBroadcastDlg::SplitLines(QString::fromUtf8(c.In)).size(), c.Lines) << c.In;
}

TEST(BroadcastServer, PushedMessagesReachTheViewer)
{
    TSimSession sim;
    TMails mails;
    sim.Session.Mails = &mails;
    TfrmBroadcastDlg dlg(sim.Context, nullptr);
    dlg.Mails = &mails;
    // Connected before the session is, so the first push cannot be missed. Naming the dialog as
    // context ends the connection when the dialog is destroyed.
    QObject::connect(&sim.Session, &TClientTrading::OnMailsChange, &dlg, [&dlg] { dlg.ShowLatest(); });
    ASSERT_TRUE(sim.Connect());

    // The client-ready message makes the server push its broadcasts (6514).
    ASSERT_TRUE(sim.Session.SendClientReady());
    ASSERT_TRUE(WaitFor([&] { return dlg.isVisible(); }));
    EXPECT_EQ(dlg.Edit1->text(), QStringLiteral("Welcome"));
    EXPECT_EQ(dlg.Edit2->text(), QStringLiteral("Dealing desk"));
    EXPECT_EQ(dlg.Memo2->toPlainText(), QStringLiteral("Welcome to the simulated dealing server."));

    // A second push appends: the viewer moves to the newest.
    TMails more;
    AddMail(more, QStringLiteral("Closed"), QStringLiteral("Desk"), QStringLiteral("Market closed\nSee you"));
    // A buffer with room to spare; WriteToBuf reports the length it used, and the payload is cut
    // to that before it is sent.
    QByteArray payload(8192, '\0');
    qsizetype len = 0;
    ASSERT_TRUE(more.WriteToBuf(payload.data(), payload.size(), len));
    payload.resize(len);
    sim.Server.PushTrade(MsgMails, payload);
    ASSERT_TRUE(WaitFor([&] { return mails.Count() == 2; }));
    EXPECT_EQ(dlg.Edit1->text(), QStringLiteral("Closed"));
    EXPECT_EQ(dlg.Memo2->document()->blockCount(), 2);
    // Two entries with the second on show: there is one to go back to and none ahead.
    EXPECT_TRUE(dlg.Button1->isEnabled());
    EXPECT_FALSE(dlg.Button2->isEnabled());
}
