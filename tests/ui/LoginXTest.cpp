// The login window offscreen: restored settings, language switch, the login
// checks in their order, what a login saves, the load's progress, the links
// and the drag area. The network is a script (LoginFixture).
#include "LoginFixture.h"
#include "UAppTitle.h"
#include "UColor.h"
#include "UCustRegister.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <stdexcept>

namespace
{

class LoginXTest : public LoginFixture
{
protected:
    QComboBox* Combo(const char* name) const { return Find<QComboBox>(name); }
    QLineEdit* Edit(const char* name) const { return Find<QLineEdit>(name); }
    QLabel* Label(const char* name) const { return Find<QLabel>(name); }
    // A mark is nothing but the label's text colour, so any other colour counts as unmarked.
    bool Marked(const char* label) const
    {
        return Label(label)->palette().color(QPalette::WindowText) == ToQColor(TfrmLoginX::HighlightColor);
    }
    // Calls the handler directly: it runs even while the button is disabled, has finished login
    // and load on return, and would let an escaping exception reach the test.
    void Press() { FWindow->BitBtn4Click(); }
    // A window ready to log in: a password typed, the agreement accepted.
    TfrmLoginX& Ready(const std::function<void(TClientConfig&)>& prepare = {})
    {
        // The agreement box is not touched here. It matters only in tests that write
        // "confirm.rtf", since without that file it is hidden and does not block the login.
        TfrmLoginX& w = CreateWindow(prepare);
        Combo("cmbUser")->setEditText(QStringLiteral("C1001"));
        // The blanks around the password are removed before the login call, which receives
        // "secret".
        Edit("edtPwd")->setText(QStringLiteral(" secret "));
        return w;
    }
};

TEST_F(LoginXTest, InitialStateOfTheControls)
{
    WriteDistribution();
    CreateWindow();
    EXPECT_EQ(FWindow->size(), QSize(516, 324));
    EXPECT_TRUE(FWindow->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(FWindow->windowTitle(), "Velquor Trader");
    // The title is the program's own: a Qt display name would be appended
    // to every caption, the main window's too.
    EXPECT_EQ(ApplicationTitle(), "Velquor Trader");
    // Qt returns the application name as long as no display name was set, so equality shows that
    // none was set.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    EXPECT_EQ(Label("lblHomePage")->text(), "https://www.example.com/");
    // The window is never shown in this test, so isVisible would be false for every child;
    // isHidden tells which ones were hidden explicitly.
    EXPECT_TRUE(Find<QFrame>("pnOption")->isHidden());
    EXPECT_EQ(Find<QFrame>("pnOption")->pos(), QPoint(0, 140));
    EXPECT_TRUE(Find<QProgressBar>("ProgressBar1")->isHidden());
    EXPECT_TRUE(Find<QCheckBox>("chbRemind")->isChecked());
    EXPECT_EQ(Edit("edtPwd")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Edit("Edit4")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Combo("cmbNet")->currentIndex(), 0);
    // The automatic choice plus the two servers named by WriteDistribution, which puts the second
    // server at index 2.
    EXPECT_EQ(Combo("cmbServer")->count(), 3);
    EXPECT_EQ(Combo("cmbServer")->itemText(0), "自动选择");
    EXPECT_EQ(Combo("cmbServer")->itemText(2), "二号服务器");
    EXPECT_EQ(Combo("cmbtype")->itemText(0), "模拟账户");
    EXPECT_EQ(Combo("cmbtype")->itemText(1), "真实账户");
    EXPECT_TRUE(Find<QPushButton>("BitBtn4")->isDefault());
    // No "confirm.rtf": no agreement step.
    EXPECT_TRUE(Find<QCheckBox>("chbConfirm")->isHidden());
    EXPECT_TRUE(Label("lblConfirm")->isHidden());
    EXPECT_FALSE(Label("Label4")->isHidden());
}

// The stored value is compared with the item texts regardless of case, and the item found decides
// the file: "繁體中文" is item 2 and loads "Traditional.lng". A value that matches no item gives item
// 1. "Simplified.lng" is never written here, so its label shows the built-in text while the
// resource table still carries that file name.
TEST_F(LoginXTest, StartsInTheStoredLanguage)
{
    WriteDistribution();
    WriteLanguage(QStringLiteral("English.lng"), { { "frmLoginX", "Label3", "Account type" } });
    WriteLanguage(QStringLiteral("Traditional.lng"), { { "frmLoginX", "Label3", "帳號類型" } });
    const struct {
        const char* Stored;
        int Index;
        const char* File;
        const char* Label3;
    } cases[] = {
        { "English", 0, "English.lng", "Account type" },
        { "english", 0, "English.lng", "Account type" },
        { "繁體中文", 2, "Traditional.lng", "帳號類型" },
        { "Simplified", 1, "Simplified.lng", "帐号类型" }, // the default is no item
        { "", 1, "Simplified.lng", "帐号类型" },
    };
    for (const auto& c : cases) {
        CreateWindow([&](TClientConfig& cfg) { cfg.SYSResourceFile = QString::fromUtf8(c.Stored); });
        EXPECT_EQ(Combo("cmblanguage")->currentIndex(), c.Index) << c.Stored;
        EXPECT_EQ(FDM->Resources->FileName(), AppFile(QLatin1String(c.File))) << c.Stored;
        EXPECT_EQ(Label("Label3")->text(), QString::fromUtf8(c.Label3)) << c.Stored;
        // The window's own caption and the home-page link are never translated.
        EXPECT_EQ(FWindow->windowTitle(), "Velquor Trader");
        // The text table belongs to the data module, so both are rebuilt and no case sees texts
        // loaded by the one before.
        FWindow.reset();
        FDM.reset();
    }
}

// An index is restored only if its list has such an item. With two servers the valid indexes are 0
// to 2 for the server, 0 to 1 for the account type and 0 to 3 for the proxy. The first case takes
// the last valid index of each list, the second goes one past it.
TEST_F(LoginXTest, StoredIndexesOutsideTheirListsGiveTheFirstItem)
{
    WriteDistribution();
    const struct {
        int Server, Type, Proxy;
        int ServerIndex, TypeIndex, ProxyIndex;
    } cases[] = {
        { 2, 1, 3, 2, 1, 3 },
        { 3, 2, 4, 0, 0, 0 }, // server 3 equals the item count
        { -1, -1, -1, 0, 0, 0 },
        { 99, 0, 99, 0, 0, 0 },
    };
    for (const auto& c : cases) {
        CreateWindow([&](TClientConfig& cfg) {
            cfg.LastServer = c.Server, cfg.LastUserType = c.Type, cfg.ProxyIs = c.Proxy;
        });
        EXPECT_EQ(Combo("cmbServer")->currentIndex(), c.ServerIndex) << c.Server;
        EXPECT_EQ(Combo("cmbtype")->currentIndex(), c.TypeIndex) << c.Type;
        EXPECT_EQ(Combo("ComboBox1")->currentIndex(), c.ProxyIndex) << c.Proxy;
        // The data module may stay, because the next case sets all three fields again before its
        // window reads them.
        FWindow.reset();
    }
}

// The last user is shown only when the stored list contains it, compared in upper case: "c2002" is
// found and shown as "C2002", while "C3003" is not in its list and leaves the box empty although
// that list has two entries.
TEST_F(LoginXTest, RestoresUserAndProxyButNeverThePassword)
{
    WriteDistribution();
    const struct {
        QStringList Users;
        const char* Last;
        const char* Shown;
    } cases[] = {
        { {}, "C1001", "" }, // an empty list keeps the box empty
        { { "C1001", "c2002" }, "c2002", "C2002" },
        { { "C1001", "C2002" }, "C3003", "" },
        { { "C1001" }, "", "" },
    };
    for (const auto& c : cases) {
        CreateWindow([&](TClientConfig& cfg) {
            cfg.UserList = c.Users;
            cfg.LastUser = QLatin1String(c.Last);
            cfg.ProxyIs = 3, cfg.ProxyHost = "proxy.local", cfg.ProxyPort = 1080;
            // A stored user password is put in place on purpose, so the empty password box below
            // proves that it is not restored; the proxy password, by contrast, is.
            cfg.ProxyUser = "pu", cfg.ProxyPassword = "pp", cfg.UserPassword = "stored";
        });
        EXPECT_EQ(Combo("cmbUser")->currentText(), QLatin1String(c.Shown)) << c.Last;
        EXPECT_EQ(Combo("cmbUser")->count(), c.Users.size());
        EXPECT_EQ(Edit("edtPwd")->text(), "");
        EXPECT_EQ(Combo("ComboBox1")->currentIndex(), 3);
        EXPECT_EQ(Edit("Edit1")->text(), "proxy.local");
        EXPECT_EQ(Edit("Edit2")->text(), "1080");
        EXPECT_EQ(Edit("Edit3")->text(), "pu");
        EXPECT_EQ(Edit("Edit4")->text(), "pp");
        FWindow.reset();
    }
}

// A switch changes the texts of the account type items as well, so the selected index has to
// survive that. It is tried with index 1 and then with index 0, so neither a fixed value nor a
// fallback to the first item would pass.
TEST_F(LoginXTest, LanguageSwitchReloadsTheTableAndKeepsTheAccountType)
{
    WriteDistribution();
    // The two account type texts are entries with an empty class name, unlike the texts of the
    // controls, which are filed under "frmLoginX".
    WriteLanguage(QStringLiteral("English.lng"),
        { { "frmLoginX", "Label3", "Account type" }, { "frmLoginX", "BitBtn4", "Login" },
            { "", "PRACTICE", "Practice" }, { "", "LIVE", "Live" } });
    CreateWindow([](TClientConfig& cfg) { cfg.LastUserType = 1; });
    // The window starts on item 1, so choosing 0 is a real change and the combo box emits its
    // signal; setting the current index again would emit nothing.
    Combo("cmblanguage")->setCurrentIndex(0);
    EXPECT_EQ(FDM->Resources->FileName(), AppFile(QStringLiteral("English.lng")));
    EXPECT_EQ(Label("Label3")->text(), "Account type");
    EXPECT_EQ(Find<QPushButton>("BitBtn4")->text(), "Login");
    EXPECT_EQ(Combo("cmbtype")->currentIndex(), 1);
    EXPECT_EQ(Combo("cmbtype")->itemText(0), "Practice");
    EXPECT_EQ(Combo("cmbtype")->itemText(1), "Live");
    Combo("cmbtype")->setCurrentIndex(0);
    Combo("cmblanguage")->setCurrentIndex(2); // no "Traditional.lng": built-in texts
    EXPECT_EQ(FDM->Resources->FileName(), AppFile(QStringLiteral("Traditional.lng")));
    EXPECT_EQ(Combo("cmbtype")->currentIndex(), 0);
    EXPECT_EQ(Combo("cmbtype")->itemText(0), "模拟账户");
    EXPECT_EQ(Combo("cmbtype")->itemText(1), "真实账户");
}

// A password of blanks alone counts as empty: the check stops before the login call and shows no
// message, only the mark and the focus.
TEST_F(LoginXTest, EmptyPasswordMarksItsLabelAndCallsNothing)
{
    WriteDistribution();
    CreateWindow();
    Combo("cmbUser")->setEditText(QStringLiteral("C1001"));
    Edit("edtPwd")->setText(QStringLiteral("   "));
    Press();
    EXPECT_TRUE(Script.Calls.isEmpty());
    EXPECT_TRUE(Marked("Label10"));
    // QWidget::focusWidget names the child that last asked for the focus inside the window, so
    // this works without showing or activating it.
    EXPECT_EQ(FWindow->focusWidget(), Edit("edtPwd"));
    EXPECT_TRUE(Prompt.Infos.isEmpty());
    // The next press clears the mark before it checks again.
    Edit("edtPwd")->setText(QStringLiteral("x"));
    Press();
    EXPECT_FALSE(Marked("Label10"));
    EXPECT_EQ(Script.Calls.size(), 1);
}

// The agreement step exists when "confirm.rtf" lies in the program folder. Until the box is ticked
// a press ends with the mark, the focus on the box and the sound file's full path handed to the
// prompt; after that the same press goes through to the login.
TEST_F(LoginXTest, UnacceptedAgreementBlocksAndPlaysTheWarning)
{
    WriteDistribution();
    WriteFile(QStringLiteral("confirm.rtf"), "{\\rtf1 agreement}");
    WriteFile(QStringLiteral("fengxian.wav"), "RIFF");
    Ready();
    EXPECT_FALSE(Find<QCheckBox>("chbConfirm")->isHidden());
    Press();
    EXPECT_TRUE(Script.Calls.isEmpty());
    EXPECT_TRUE(Marked("lblConfirm"));
    // A password was typed, so only the agreement label may carry a mark.
    EXPECT_FALSE(Marked("Label10"));
    EXPECT_EQ(FWindow->focusWidget(), Find<QCheckBox>("chbConfirm"));
    EXPECT_EQ(Prompt.Sounds, QStringList { AppFile(QStringLiteral("fengxian.wav")) });
    Find<QCheckBox>("chbConfirm")->setChecked(true);
    Press();
    EXPECT_EQ(Script.Calls.size(), 1);
    EXPECT_FALSE(Marked("lblConfirm"));
}

// The window looks for the sound file before it asks for it to be played: without "fengxian.wav"
// the prompt gets no call at all, yet the login is still blocked.
TEST_F(LoginXTest, UnacceptedAgreementWithoutSoundFileIsSilent)
{
    WriteDistribution();
    WriteFile(QStringLiteral("confirm.rtf"), "{\\rtf1 agreement}");
    Ready();
    Press();
    EXPECT_TRUE(Script.Calls.isEmpty());
    EXPECT_TRUE(Prompt.Sounds.isEmpty());
}

TEST_F(LoginXTest, HiddenAgreementDoesNotBlockTheLogin)
{
    WriteDistribution();
    Ready();
    // The box has to be off here; otherwise the login would go through for the ordinary reason and
    // prove nothing about the hidden step.
    ASSERT_FALSE(Find<QCheckBox>("chbConfirm")->isChecked());
    Press();
    ASSERT_EQ(Script.Calls.size(), 1);
    EXPECT_EQ(FWindow->result(), QDialog::Accepted);
}

// Follows one login from the controls to the saved file. The account type, line and server go out
// as combo box indexes, while the line and server that are saved come from the login's answer.
TEST_F(LoginXTest, LoginPassesTheChoicesAndSavesThemOnSuccess)
{
    WriteDistribution();
    WriteLanguage(QStringLiteral("English.lng"), {});
    // The server index is restored from the settings, the other choices are made in the controls
    // below, so both ways into the call are covered.
    Ready([](TClientConfig& cfg) { cfg.LastServer = 2; });
    Combo("cmblanguage")->setCurrentIndex(0);
    Combo("cmbtype")->setCurrentIndex(1);
    Combo("cmbNet")->setCurrentIndex(2);
    // The name is trimmed and put in upper case before the call, so "C1001" is also what the
    // settings and the user list receive.
    Combo("cmbUser")->setEditText(QStringLiteral("  c1001 "));
    // Chosen to differ from the 2 and 2 the window passes, so the checks on LastServer and LastNet
    // can tell the answer from the choice.
    Script.LineOut = 1, Script.ServerOut = 3;
    Press();
    ASSERT_EQ(Script.Calls.size(), 1);
    const TLoginScript::TCall& call = Script.Calls[0];
    EXPECT_EQ(call.User, "C1001");
    EXPECT_EQ(call.Password, "secret");
    EXPECT_EQ(call.AccountType, 1);
    EXPECT_EQ(call.LineNo, 2);
    EXPECT_EQ(call.ServerNo, 2);
    EXPECT_EQ(Script.Loads, 1);
    EXPECT_EQ(FWindow->result(), QDialog::Accepted);
    EXPECT_TRUE(Find<QPushButton>("BitBtn4")->isEnabled());

    // What the next start reads back.
    FWindow.reset();
    FDM.reset();
    CreateDM();
    const TClientConfig& cfg = *FDM->Config;
    EXPECT_EQ(cfg.SYSResourceFile, "English");
    EXPECT_EQ(cfg.LastUserType, 1);
    EXPECT_EQ(cfg.LastUser, "C1001");
    EXPECT_EQ(cfg.LastServer, 3);
    EXPECT_EQ(cfg.LastNet, 1);
    EXPECT_EQ(cfg.UserList, QStringList { "C1001" });
    CreateWindow();
    EXPECT_EQ(Combo("cmbUser")->currentText(), "C1001");
    EXPECT_EQ(Combo("cmblanguage")->currentIndex(), 0);
    EXPECT_EQ(Combo("cmbtype")->currentIndex(), 1);
    EXPECT_EQ(Combo("cmbServer")->currentIndex(), 0); // 3 is no item of two servers
    EXPECT_EQ(Combo("cmbNet")->currentIndex(), 0); // never restored
}

// With the box off, a user remembered earlier is removed and not merely left alone: "OLD" is in
// the settings before the login, and an empty name is read back afterwards.
TEST_F(LoginXTest, RememberMeOffSavesNoUserAndNoPassword)
{
    WriteDistribution();
    Ready([](TClientConfig& cfg) { cfg.LastUser = "OLD"; });
    Find<QCheckBox>("chbRemind")->setChecked(false);
    Press();
    ASSERT_EQ(FWindow->result(), QDialog::Accepted);
    QFile f(AppFile(QStringLiteral("user.cfg")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is searched as raw bytes, so the typed password would be found under whatever key
    // it was written.
    const QByteArray saved = f.readAll();
    EXPECT_FALSE(saved.contains("secret"));
    FWindow.reset();
    FDM.reset();
    CreateDM();
    EXPECT_EQ(FDM->Config->LastUser, "");
    CreateWindow();
    EXPECT_EQ(Combo("cmbUser")->currentText(), "");
    EXPECT_EQ(Edit("edtPwd")->text(), "");
}

// A refused login ends the press before the load: the message is shown, the focus goes to the
// password and the button works again.
TEST_F(LoginXTest, FailedLoginShowsTheMessageAndSavesNothing)
{
    WriteDistribution();
    Ready();
    Script.LoginOk = false;
    Press();
    EXPECT_EQ(Prompt.Infos, QStringList { "login refused" });
    EXPECT_EQ(Script.Loads, 0);
    EXPECT_EQ(FWindow->focusWidget(), Edit("edtPwd"));
    EXPECT_TRUE(Find<QPushButton>("BitBtn4")->isEnabled());
    // A new QDialog already has the result Rejected, so the check can only say that the window was
    // not accepted.
    EXPECT_NE(FWindow->result(), QDialog::Accepted);
    QFile saved(AppFile(QStringLiteral("user.cfg")));
    // Both outcomes pass: no settings file at all, or one without the user's name.
    EXPECT_TRUE(!saved.open(QIODevice::ReadOnly) || !saved.readAll().contains("C1001"));
}

// The login does not count as done when the load after it fails. The second press starts from the
// beginning, which gives two login calls as well as two loads.
TEST_F(LoginXTest, FailedLoadKeepsTheWindowAndTheNextPressLogsInAgain)
{
    WriteDistribution();
    Ready();
    Script.LoadOk = false;
    Press();
    EXPECT_EQ(Prompt.Infos, QStringList { "load failed" });
    EXPECT_NE(FWindow->result(), QDialog::Accepted);
    EXPECT_TRUE(Find<QPushButton>("BitBtn4")->isEnabled());
    Script.LoadOk = true;
    Press();
    EXPECT_EQ(Script.Calls.size(), 2);
    EXPECT_EQ(Script.Loads, 2);
    EXPECT_EQ(FWindow->result(), QDialog::Accepted);
}

// The first press logs in, reports that the settings could not be saved, goes on to the load and
// reports its failure. The second press meets the same obstacle without repeating the report, then
// loads and accepts. That makes two messages, and their order shows that saving comes before
// loading.
TEST_F(LoginXTest, SettingsThatCannotKeepTheProxyPasswordAreReportedOnce)
{
    WriteDistribution();
    WriteFile(QStringLiteral("user.cfg"), "[NetSetting]\r\nFirewallPassword=old-plain\r\n");
    WriteFile(QStringLiteral("blocker"), "a file, not a folder");
    Ready([this](TClientConfig& cfg) {
        // No key file can be made under a file.
        cfg.SetSecretKeyFileName(AppFile(QStringLiteral("blocker/secret.key")));
        // Read after the key path has changed, so the plain password in the file meets a key that
        // cannot be created.
        cfg.ReadUserConfig();
    });
    Script.LoadOk = false;
    Press();
    Script.LoadOk = true;
    Press();
    ASSERT_EQ(FWindow->result(), QDialog::Accepted) << "the login goes on";
    ASSERT_EQ(Prompt.Infos.size(), 2);
    EXPECT_EQ(Prompt.Infos[0], QStringLiteral("用户设置未能保存，保存的密码保持原样。"));
    EXPECT_EQ(Prompt.Infos[1], "load failed");
    QFile f(AppFile(QStringLiteral("user.cfg")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compared byte for byte: a save that cannot keep the password must leave the whole file as it
    // was, not write the rest without it.
    EXPECT_EQ(f.readAll(), QByteArray("[NetSetting]\r\nFirewallPassword=old-plain\r\n"));
}

// The three load handlers are called directly first, with a maximum of 9 and a step of 4, to see
// each effect alone. The press afterwards takes the bar through a whole scripted load, and the
// done call hides it again.
TEST_F(LoginXTest, ProgressBarFollowsTheLoad)
{
    WriteDistribution();
    TfrmLoginX& w = Ready();
    auto* bar = Find<QProgressBar>("ProgressBar1");
    w.OnLoadBegin(FDM.get(), 9);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 9);
    EXPECT_EQ(bar->value(), 0);
    w.OnLoadStep(FDM.get(), 4);
    EXPECT_EQ(bar->value(), 4);
    w.OnLoadEnd(FDM.get());
    EXPECT_TRUE(bar->isHidden());
    // The button is disabled while the login and the load run.
    bool disabledInside = false;
    // Only the login call is replaced; the load is still the scripted one. The button's state is
    // read from inside the call because it is enabled again by the time Press returns.
    w.LoginCall = [&](const QString&, const QString&, uint8_t, int&, int&, QString&) {
        disabledInside = !Find<QPushButton>("BitBtn4")->isEnabled();
        return true;
    };
    Press();
    EXPECT_TRUE(disabledInside);
    EXPECT_TRUE(bar->isHidden());
}

// The port is checked before any proxy value is stored, so a bad port leaves all the old settings
// in place: the host stays "old.host" and the proxy type stays 0 although the controls already
// show new values.
TEST_F(LoginXTest, ProxyInputsReachTheSettingsOnlyWithAWholePort)
{
    WriteDistribution();
    Ready([](TClientConfig& cfg) { cfg.ProxyHost = "old.host", cfg.ProxyPort = 8080; });
    Combo("ComboBox1")->setCurrentIndex(2);
    Edit("Edit1")->setText(QStringLiteral("new.host"));
    // Each text fails in its own way: a number followed by a letter, nothing at all, one more than
    // the largest 16-bit port number, and a negative number.
    for (const char* bad : { "80x", "", "65536", "-1" }) {
        Edit("Edit2")->setText(QLatin1String(bad));
        Press();
        EXPECT_TRUE(Script.Calls.isEmpty()) << bad;
        EXPECT_TRUE(Marked("Label8")) << bad;
        // The panel starts hidden, so the press has to open it or the marked field could not be
        // seen.
        EXPECT_FALSE(Find<QFrame>("pnOption")->isHidden()) << bad;
        EXPECT_EQ(FWindow->focusWidget(), Edit("Edit2"));
        EXPECT_EQ(FDM->Config->ProxyHost, "old.host") << bad;
        EXPECT_EQ(FDM->Config->ProxyIs, 0) << bad;
        EXPECT_TRUE(Find<QPushButton>("BitBtn4")->isEnabled());
    }
    Edit("Edit2")->setText(QStringLiteral("3128"));
    Edit("Edit3")->setText(QStringLiteral("pu"));
    Edit("Edit4")->setText(QStringLiteral("pp"));
    Press();
    EXPECT_FALSE(Marked("Label8"));
    ASSERT_EQ(Script.Calls.size(), 1);
    const TClientConfig& cfg = *FDM->Config;
    EXPECT_EQ(cfg.ProxyIs, 2);
    EXPECT_EQ(cfg.ProxyHost, "new.host");
    EXPECT_EQ(cfg.ProxyPort, 3128);
    EXPECT_EQ(cfg.ProxyUser, "pu");
    EXPECT_EQ(cfg.ProxyPassword, "pp");
}

TEST_F(LoginXTest, NetworkLinkAndPanelButtonToggleThePanel)
{
    WriteDistribution();
    CreateWindow();
    auto* panel = Find<QFrame>("pnOption");
    // The panel is opened by calling the handler but closed with a real click, which also covers
    // the button's connection.
    FWindow->BitBtn1Click();
    EXPECT_FALSE(panel->isHidden());
    Find<QPushButton>("AdvGlowButton2")->click();
    EXPECT_TRUE(panel->isHidden());
}

// The drag area is 516 wide and 120 high, so (515, 119) is its last point and (10, 120) and (516,
// 10) lie just outside. The close picture is left out together with a border of one pixel: one
// pixel off its corner is still client area, two pixels off is caption again.
TEST_F(LoginXTest, DragAreaIsTheTopExceptTheClosePicture)
{
    WriteDistribution();
    CreateWindow();
    const QRect close = Label("Image2")->geometry();
    ASSERT_EQ(close.size(), QSize(17, 17));
    const struct {
        QPoint At;
        int Code;
    } cases[] = {
        { { 0, 0 }, TfrmLoginX::HTCAPTION },
        { { 515, 119 }, TfrmLoginX::HTCAPTION },
        { { 10, 120 }, TfrmLoginX::HTCLIENT },
        { { 516, 10 }, TfrmLoginX::HTCLIENT },
        { close.center(), TfrmLoginX::HTCLIENT },
        { close.topLeft() - QPoint(1, 1), TfrmLoginX::HTCLIENT },
        { close.bottomRight() + QPoint(1, 1), TfrmLoginX::HTCLIENT },
        { close.topLeft() - QPoint(2, 0), TfrmLoginX::HTCAPTION },
        { close.bottomRight() + QPoint(0, 2), TfrmLoginX::HTCAPTION },
        { { 200, 300 }, TfrmLoginX::HTCLIENT },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FWindow->WMNCHitTest(c.At), c.Code) << c.At.x() << "," << c.At.y();
}

// Three drags are tried: from the top, from below the drag area and from the close picture. Only
// the first may move the window, so a single position check at the end covers the other two.
TEST_F(LoginXTest, DraggingTheTopMovesTheWindowButNotOverTheClosePicture)
{
    WriteDistribution();
    CreateWindow();
    FWindow->move(100, 100);
    FWindow->show();
    QWidget* picture = Label("Image1"); // presses on the background reach the window
    // Read back after show instead of assuming (100, 100), in case the platform placed the window
    // elsewhere.
    const QPoint start = FWindow->pos();
    QTest::mousePress(picture, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseMove(picture, QPoint(80, 70));
    QTest::mouseRelease(picture, Qt::LeftButton, {}, QPoint(80, 70));
    // The window moves by the distance between press and move: (80, 70) minus (50, 50) is (30,
    // 20).
    EXPECT_EQ(FWindow->pos(), start + QPoint(30, 20));
    const QPoint moved = FWindow->pos();
    QTest::mousePress(picture, Qt::LeftButton, {}, QPoint(50, 200)); // below the drag area
    QTest::mouseMove(picture, QPoint(90, 230));
    QTest::mouseRelease(picture, Qt::LeftButton, {}, QPoint(90, 230));
    QWidget* close = Label("Image2");
    QTest::mousePress(close, Qt::LeftButton, {}, QPoint(8, 8));
    QTest::mouseMove(picture, QPoint(120, 60));
    EXPECT_EQ(FWindow->pos(), moved);
    FWindow->hide();
}

// Press calls the handler without an event loop in between, so an exception that left the handler
// would reach this check. The button must be enabled again on this path too, or no second try
// would be possible.
TEST_F(LoginXTest, ExceptionOfTheLoginStaysInTheHandler)
{
    WriteDistribution();
    Ready();
    FWindow->LoginCall = [](const QString&, const QString&, uint8_t, int&, int&, QString&) -> bool {
        throw std::runtime_error("broken");
    };
    EXPECT_NO_THROW(Press());
    EXPECT_TRUE(Find<QPushButton>("BitBtn4")->isEnabled());
    EXPECT_NE(FWindow->result(), QDialog::Accepted);
}

TEST_F(LoginXTest, ClosePictureCancels)
{
    WriteDistribution();
    CreateWindow();
    // Shown first because Rejected is also the result of a dialog that was never closed; only the
    // change from visible to hidden proves that the click closed it.
    FWindow->show();
    FWindow->Image2Click();
    EXPECT_EQ(FWindow->result(), QDialog::Rejected);
    EXPECT_FALSE(FWindow->isVisible());
}

TEST_F(LoginXTest, HomePageOpensTheOperatorsAddress)
{
    WriteDistribution([](TSoftDistribution& d) { d.CompHomepage = "www.example.com"; });
    CreateWindow();
    FWindow->lblHomePageClick();
    EXPECT_EQ(Prompt.Urls, QStringList { "http://www.example.com" });
    // The new distribution record is picked up by a new data module, so the old one has to go
    // together with its window.
    FWindow.reset();
    FDM.reset();

    // Only http and https leave the program.
    WriteDistribution([](TSoftDistribution& d) {
        d.CompHomepage = "httpx://www.example.com", d.UserRegType = 1, d.UserRegUrl = "httpfile:/etc/passwd";
    });
    CreateWindow();
    // The prompt belongs to the fixture and still holds the link opened by the first window.
    Prompt.Urls.clear();
    FWindow->lblHomePageClick();
    FWindow->Label4Click();
    EXPECT_TRUE(Prompt.Urls.isEmpty());
}

// UserRegType decides what the registration label does: 2 hides it and 1 opens UserRegUrl. With 0,
// the fixture's default, the label runs the registration form, as the next tests show.
TEST_F(LoginXTest, RegistrationFollowsTheDistributionRecord)
{
    WriteDistribution([](TSoftDistribution& d) { d.UserRegType = 2; });
    CreateWindow();
    EXPECT_TRUE(Label("Label4")->isHidden());
    FWindow.reset();
    FDM.reset();

    WriteDistribution(
        [](TSoftDistribution& d) { d.UserRegType = 1, d.UserRegUrl = "https://www.example.com/open"; });
    CreateWindow();
    int forms = 0;
    // The comma expression counts the call and returns false; the count has to stay 0, because a
    // link replaces the form.
    FWindow->RegisterCall = [&](QString&) { return ++forms, false; };
    FWindow->Label4Click();
    EXPECT_EQ(Prompt.Urls, QStringList { "https://www.example.com/open" });
    EXPECT_EQ(forms, 0);
}

TEST_F(LoginXTest, RegistrationFormRunsOwnedByTheWindow)
{
    WriteDistribution();
    // Starts on the real account, because a created practice account would switch the box to 0; an
    // unchanged 1 shows that closing the form did nothing.
    CreateWindow([](TClientConfig& cfg) { cfg.LastUserType = 1; });
    QWidget* owner = nullptr;
    QTimer closer;
    // Label4Click does not return until the form is closed, so the timer has to act from inside
    // the modal loop. It looks every 5 ms for an active form of this type, notes its parent and
    // closes it.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* form = qobject_cast<TfrmCustRegister*>(QApplication::activeModalWidget())) {
            owner = form->parentWidget();
            form->close();
        }
    });
    closer.start(5);
    FWindow->Label4Click();
    closer.stop();
    EXPECT_EQ(owner, FWindow.get());
    EXPECT_EQ(Combo("cmbtype")->currentIndex(), 1); // closed without an account
    // The form is the window's child while it runs, so it has to be destroyed afterwards or each
    // registration would leave one behind.
    EXPECT_TRUE(FWindow->findChildren<TfrmCustRegister*>().isEmpty());
}

TEST_F(LoginXTest, NewPracticeAccountFillsUserAndPassword)
{
    WriteDistribution();
    CreateWindow([](TClientConfig& cfg) { cfg.LastUserType = 1; });
    // Sets an id and still returns false: the return value alone decides, so the id must not reach
    // the controls.
    FWindow->RegisterCall = [](QString& id) { return id = QStringLiteral("D7001"), false; };
    FWindow->Label4Click();
    EXPECT_EQ(Combo("cmbtype")->currentIndex(), 1); // nothing created
    EXPECT_EQ(Edit("edtPwd")->text(), "");
    // With true the window switches to the practice account and puts the new id into both the user
    // box and the password box.
    FWindow->RegisterCall = [](QString& id) { return id = QStringLiteral("D7001"), true; };
    FWindow->Label4Click();
    EXPECT_EQ(Combo("cmbtype")->currentIndex(), 0);
    EXPECT_EQ(Combo("cmbUser")->currentText(), "D7001");
    EXPECT_EQ(Edit("edtPwd")->text(), "D7001");
}

TEST_F(LoginXTest, TypedUserNameIsUpperCase)
{
    WriteDistribution();
    CreateWindow();
    FWindow->show();
    QLineEdit* edit = Combo("cmbUser")->lineEdit();
    // A combo box has a line edit only while it is editable, and the calls below need one.
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    // The change to upper case happens as the text is entered, not at the login: "ab1" already
    // reads "AB1" without a press.
    edit->insert(QStringLiteral("ab1"));
    EXPECT_EQ(Combo("cmbUser")->currentText(), "AB1");
}

} // namespace
