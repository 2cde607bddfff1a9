/*
 * Runs the login window: it restores the stored choices, checks the input, logs in, loads the
 * account data and closes as accepted only when all of that worked. The constructor builds the
 * controls first and then calls FormCreate, which fills them from the configuration and
 * distribution data in FDM. Login, loading and registration go through replaceable callbacks that
 * default to the methods here. The language box retranslates the whole window when it changes.
 * Having no frame, the window also does its own moving and closing.
 */
#include "UloginX.h"

#include "ToolsUtils.h"
#include "UAppDialogContext.h"
#include "UAppTitle.h"
#include "UClickLabel.h"
#include "UClientConfig.h"
#include "UCustRegister.h"
#include "USYSResources.h"
#include "USoftDistribution.h"
#include "USysDebugLog.h"
#include "UWarningDlg.h"
#include "UWidgetTranslatableForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QValidator>
#include <QWindow>

#include <exception>

namespace
{

constexpr int kWidth = 516;
constexpr int kHeight = 324;
// The labels and inputs stand in two columns at these x positions, in the window and in the option
// panel alike, so the rows line up.
constexpr int kLabelX = 150;
constexpr int kInputX = 230;
constexpr int kInputW = 170;
constexpr int kRowH = 20;

// The box takes what is typed in upper case.
class TUpperCaseValidator final : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        // The line edit takes the changed string back, so the text turns to upper case while it is
        // typed. Nothing is ever refused.
        input = input.toUpper();
        return Acceptable;
    }
};

// Enables the button again when the handler ends, however it ends.
class TButtonLock final
{
public:
    explicit TButtonLock(QPushButton* button)
        : FButton(button)
    {
        // Keeps a second click from starting another login while a call or message box inside the
        // first one runs the event loop.
        FButton->setEnabled(false);
    }
    ~TButtonLock() { FButton->setEnabled(true); }

private:
    QPushButton* FButton;
};

QPixmap DefaultBackground()
{
    QPixmap pm(kWidth, kHeight);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, kHeight);
    g.setColorAt(0, QColor(1, 52, 90));
    // The two stops close together make a sharp edge instead of a blend: 0.37 and 0.38 of 324 are
    // about y 120 and 123, just above the first input row at 128.
    g.setColorAt(0.37, QColor(60, 120, 180));
    g.setColorAt(0.38, QColor(236, 240, 246));
    g.setColorAt(1, QColor(210, 220, 234));
    p.fillRect(pm.rect(), g);
    // A dark foot under the white home-page link.
    p.fillRect(QRect(0, kHeight - 38, kWidth, 38), QColor(1, 52, 90));
    return pm;
}

QPixmap ClosePicture()
{
    QPixmap pm(17, 17);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(4, 4, 12, 12);
    p.drawLine(12, 4, 4, 12);
    return pm;
}

// A stored index that is no item of the box gives its first item.
void SelectStoredIndex(QComboBox* box, int index)
{
    // With three items a stored 2 is kept, while 3 or -1 gives 0.
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : 0);
}

} // namespace

TfrmLoginX::TfrmLoginX(TAppDM& dm, QWidget* owner)
    : QDialog(owner)
    , FDM(dm)
{
    // cmblanguageChange passes this name to TranslateForm, so it must agree with the form's name
    // in the language files.
    setObjectName(QStringLiteral("frmLoginX"));
    setProperty("Tag", 99);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(kWidth, kHeight);
    QFont f;
    f.setFamilies({ QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC"),
        QStringLiteral("WenQuanYi Zen Hei") });
    f.setPointSize(9);
    setFont(f);
    // Set before the controls exist, so any handler finds them filled. Each can be replaced from
    // outside; DoLogin and Label4Click treat an empty one as a failed call.
    LoginCall = [this](const QString& u, const QString& p, uint8_t t, int& l, int& s, QString& m) {
        return DefaultLogin(u, p, t, l, s, m);
    };
    LoadCall = [this](QString& m, const TAppDM::TMaxEvent& a, const TAppDM::TDoneEvent& b,
                   const TAppDM::TStepEvent& c) { return DefaultLoad(m, a, b, c); };
    RegisterCall = [this](QString& id) { return DefaultRegister(id); };
    BuildControls();
    // Uses the fixed size set above: the window's own centre is (257, 161).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormCreate();
}

// ---- controls ----------------------------------------------------------------

QLabel* TfrmLoginX::AddLabel(QWidget* parent, const char* name, const QString& text, const QRect& at)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(at);
    return l;
}

TClickLabel* TfrmLoginX::AddLink(const char* name, const QString& text, const QRect& at)
{
    auto* l = new TClickLabel(text, this);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(at);
    l->setCursor(Qt::PointingHandCursor);
    return l;
}

QComboBox* TfrmLoginX::AddCombo(QWidget* parent, const char* name, const QStringList& items, const QRect& at)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    c->setGeometry(at);
    return c;
}

QLineEdit* TfrmLoginX::AddEdit(QWidget* parent, const char* name, const QRect& at)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setGeometry(at);
    return e;
}

void TfrmLoginX::BuildControls()
{
    // Created first, because later siblings are stacked above earlier ones; made later, the
    // picture would cover the controls.
    Image1 = AddLabel(this, "Image1", QString(), QRect(0, 0, kWidth, kHeight));
    Image1->setPixmap(DefaultBackground());
    Image1->setScaledContents(true);
    Image2 = AddLink("Image2", QString(), QRect(kWidth - 17 - 8, 8, 17, 17));
    Image2->setPixmap(ClosePicture());
    connect(Image2, &TClickLabel::clicked, this, &TfrmLoginX::Image2Click);
    BuildInputs();
    BuildLinks();
    // Created last, so the panel lies over the inputs and links when it is shown.
    BuildOptionPanel();
}

void TfrmLoginX::BuildInputs()
{
    AddLabel(this, "Label1", QStringLiteral("选择语言"), QRect(kLabelX, 128, 70, kRowH));
    // The order is fixed by cmblanguageChange, which picks the language file by index.
    cmblanguage = AddCombo(this, "cmblanguage",
        { QStringLiteral("English"), QStringLiteral("简体中文"), QStringLiteral("繁體中文") },
        QRect(kInputX, 128, kInputW, kRowH));
    cmblanguage->setCurrentIndex(1);
    Label3 = AddLabel(this, "Label3", QStringLiteral("帐号类型"), QRect(kLabelX, 154, 70, kRowH));
    // The index itself is handed to the login as the account type and stored as LastUserType: 0 is
    // practice, 1 is live.
    cmbtype = AddCombo(this, "cmbtype", { QStringLiteral("模拟账户"), QStringLiteral("实盘账户") },
        QRect(kInputX, 154, kInputW, kRowH));
    cmbtype->setCurrentIndex(1);
    AddLabel(this, "Label2", QStringLiteral("用户账户"), QRect(kLabelX, 180, 70, kRowH));
    cmbUser = AddCombo(this, "cmbUser", {}, QRect(kInputX, 180, kInputW, kRowH));
    cmbUser->setEditable(true);
    // Text confirmed with Enter is not added to the list; the names come only from the stored user
    // list.
    cmbUser->setInsertPolicy(QComboBox::NoInsert);
    cmbUser->setValidator(new TUpperCaseValidator(cmbUser));
    Label10 = AddLabel(this, "Label10", QStringLiteral("用户密码"), QRect(kLabelX, 206, 70, kRowH));
    edtPwd = AddEdit(this, "edtPwd", QRect(kInputX, 206, kInputW, kRowH));
    edtPwd->setEchoMode(QLineEdit::Password);
    chbRemind = new QCheckBox(this);
    chbRemind->setObjectName(QStringLiteral("chbRemind"));
    chbRemind->setGeometry(kInputX, 234, 16, 16);
    chbRemind->setChecked(true);
    AddLabel(this, "Label12", QStringLiteral("记住我?"), QRect(kInputX + 18, 234, 60, 16));
    chbConfirm = new QCheckBox(this);
    chbConfirm->setObjectName(QStringLiteral("chbConfirm"));
    chbConfirm->setGeometry(kInputX + 80, 234, 16, 16);
    // Connected after the index was set above, so building the box does not start a translation.
    connect(cmblanguage, &QComboBox::currentIndexChanged, this, &TfrmLoginX::cmblanguageChange);
}

void TfrmLoginX::BuildLinks()
{
    lblConfirm = AddLink("lblConfirm", QStringLiteral("同意入市协议"), QRect(kInputX + 98, 234, 100, 16));
    connect(lblConfirm, &TClickLabel::clicked, this, &TfrmLoginX::lblConfirmClick);
    BitBtn4 = new QPushButton(QStringLiteral("登录"), this);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    BitBtn4->setGeometry(kInputX, 256, 80, 26);
    // Enter in an input field presses this button.
    BitBtn4->setDefault(true);
    connect(BitBtn4, &QPushButton::clicked, this, &TfrmLoginX::BitBtn4Click);
    Label4 = AddLink("Label4", QStringLiteral("注册模拟帐号"), QRect(kInputX + 90, 262, 80, 16));
    connect(Label4, &TClickLabel::clicked, this, &TfrmLoginX::Label4Click);
    Label13 = AddLink("Label13", QStringLiteral("网络设置"), QRect(kInputX + 175, 262, 60, 16));
    connect(Label13, &TClickLabel::clicked, this, &TfrmLoginX::BitBtn1Click);
    for (QLabel* l : { static_cast<QLabel*>(Label4), static_cast<QLabel*>(Label13) }) {
        QFont u = l->font();
        u.setUnderline(true);
        l->setFont(u);
    }
    lblHomePage = AddLink("lblHomePage", QString(), QRect(0, 292, kWidth, 16));
    lblHomePage->setProperty("Tag", 99);
    lblHomePage->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    lblHomePage->setStyleSheet(QStringLiteral("color: white"));
    connect(lblHomePage, &TClickLabel::clicked, this, &TfrmLoginX::lblHomePageClick);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(0, kHeight - 10, kWidth, 10);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();
}

void TfrmLoginX::BuildOptionPanel()
{
    pnOption = new QFrame(this);
    pnOption->setObjectName(QStringLiteral("pnOption"));
    // Covers y 140 to 316, and with it the login button and the link that opened the panel. That
    // is why the panel has a button of its own, wired to the same toggle.
    pnOption->setGeometry(0, 140, kWidth, 176);
    pnOption->setAutoFillBackground(true);
    pnOption->setFrameShape(QFrame::StyledPanel);
    AddLabel(pnOption, "Label5", QStringLiteral("网络线路"), QRect(kLabelX, 6, 70, kRowH));
    cmbNet = AddCombo(pnOption, "cmbNet",
        { QStringLiteral("自动选择"), QStringLiteral("电信线路"), QStringLiteral("联通线路") },
        QRect(kInputX, 6, kInputW, kRowH));
    AddLabel(pnOption, "Label6", QStringLiteral("服务器"), QRect(kLabelX, 32, 70, kRowH));
    cmbServer = AddCombo(pnOption, "cmbServer", {}, QRect(kInputX, 32, kInputW, kRowH));
    AddLabel(pnOption, "Label7", QStringLiteral("代理类型"), QRect(kLabelX, 58, 70, kRowH));
    ComboBox1 = AddCombo(pnOption, "ComboBox1",
        { QStringLiteral("None"), QStringLiteral("HTTP"), QStringLiteral("SOCKS4"),
            QStringLiteral("SOCKS5") },
        QRect(kInputX, 58, kInputW, kRowH));
    Label8 = AddLabel(pnOption, "Label8", QStringLiteral("主机名称"), QRect(kLabelX, 84, 70, kRowH));
    Edit1 = AddEdit(pnOption, "Edit1", QRect(kInputX, 84, 115, kRowH));
    Edit2 = AddEdit(pnOption, "Edit2", QRect(kInputX + 120, 84, 50, kRowH));
    AddLabel(pnOption, "Label9", QStringLiteral("用户名称"), QRect(kLabelX, 110, 70, kRowH));
    Edit3 = AddEdit(pnOption, "Edit3", QRect(kInputX, 110, kInputW, kRowH));
    AddLabel(pnOption, "Label11", QStringLiteral("用户密码"), QRect(kLabelX, 136, 70, kRowH));
    Edit4 = AddEdit(pnOption, "Edit4", QRect(kInputX, 136, kInputW, kRowH));
    // A proxy password is a secret like any other.
    Edit4->setEchoMode(QLineEdit::Password);
    AdvGlowButton2 = new QPushButton(QStringLiteral("确定"), pnOption);
    AdvGlowButton2->setObjectName(QStringLiteral("AdvGlowButton2"));
    AdvGlowButton2->setGeometry(kInputX + kInputW + 10, 134, 60, 24);
    // Push buttons in a dialog are auto-default and would take over Enter when focused; this one
    // leaves it to the login button.
    AdvGlowButton2->setAutoDefault(false);
    connect(AdvGlowButton2, &QPushButton::clicked, this, &TfrmLoginX::BitBtn1Click);
    pnOption->hide();
}

// ---- creation ----------------------------------------------------------------

QString TfrmLoginX::AppFile(const QString& name) const
{
    return FDM.AppDir() + QLatin1Char('/') + name;
}

void TfrmLoginX::FormCreate()
{
    // Read from a label that DoLogin never marks, so it is the plain text colour that clears the
    // marks on the others.
    FNormalColor = Label3->palette().color(QPalette::WindowText);
    pnOption->move(0, 140);
    pnOption->hide();
    const TSoftDistribution* d = FDM.Distribution.get();
    // Type 2 offers no registration at all; Label4Click decides between a web page and the
    // built-in form for the other types.
    if (d && d->UserRegType == 2) Label4->hide();
    if (QFileInfo(AppFile(QStringLiteral("login.png"))).isFile()) {
        const QPixmap picture(AppFile(QStringLiteral("login.png")));
        // A file that cannot be read as a picture leaves the drawn background. Any size fits,
        // since the label scales its contents.
        if (!picture.isNull()) Image1->setPixmap(picture);
    }
    if (d) {
        SetApplicationTitle(d->SoftName);
        setWindowTitle(d->SoftName);
        lblHomePage->setText(d->CompHomepage);
    }
    FillServers();
    SelectLanguage();
    if (FDM.Config) SelectStoredIndex(cmbtype, FDM.Config->LastUserType);
    RestoreUser();
    RestoreProxy();
    // Without an agreement to read there is nothing to agree to. Hiding the check box also lifts
    // the check in DoLogin, which tests isHidden().
    if (!QFileInfo(AppFile(QStringLiteral("confirm.rtf"))).isFile()) {
        lblConfirm->hide();
        chbConfirm->hide();
    }
}

void TfrmLoginX::FillServers()
{
    cmbServer->clear();
    // Item 0 is the automatic choice, so the box is never empty and index 0 is right when there is
    // no configuration.
    cmbServer->addItem(QStringLiteral("自动选择"));
    if (const TSoftDistribution* d = FDM.Distribution.get())
        for (const QString* name : { &d->TradeHostName, &d->TradeHostName2, &d->TradeHostName3,
                 &d->TradeHostName4, &d->TradeHostName5 })
            if (!name->isEmpty()) cmbServer->addItem(*name);
    SelectStoredIndex(cmbServer, FDM.Config ? FDM.Config->LastServer : 0);
}

void TfrmLoginX::SelectLanguage()
{
    // Despite its name the setting holds the caption of a language item, as SaveChoices stores it,
    // so it is compared with the item texts. No match gives item 1.
    const QString stored = FDM.Config ? FDM.Config->SYSResourceFile : QString();
    int index = 1;
    for (int i = 0; i < cmblanguage->count(); ++i)
        if (cmblanguage->itemText(i).compare(stored, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    {
        // Setting the index signals only when it really changes. The signal is blocked and the
        // handler called once by hand, so the texts are loaded exactly once in either case.
        const QSignalBlocker quiet(cmblanguage);
        cmblanguage->setCurrentIndex(index);
    }
    cmblanguageChange();
}

void TfrmLoginX::RestoreUser()
{
    if (!FDM.Config) return;
    QStringList users;
    for (const QString& u : std::as_const(FDM.Config->UserList))
        users << u.toUpper();
    cmbUser->addItems(users);
    if (users.isEmpty()) return;
    // Both sides are in upper case, so a stored "ab12" finds "AB12". An empty last user, as saved
    // when the name is not to be remembered, gives -1.
    const int last = FDM.Config->LastUser.isEmpty() ? -1 : int(users.indexOf(FDM.Config->LastUser.toUpper()));
    cmbUser->setCurrentIndex(last);
    // The first name added to an empty box becomes the current one; the field is cleared so that
    // it is not offered as the last user.
    if (last < 0) cmbUser->setEditText(QString());
}

void TfrmLoginX::RestoreProxy()
{
    if (!FDM.Config) return;
    const TClientConfig& c = *FDM.Config;
    // A stored kind outside the four items falls back to the first, "None".
    SelectStoredIndex(ComboBox1, c.ProxyIs);
    Edit1->setText(c.ProxyHost);
    Edit2->setText(QString::number(c.ProxyPort));
    Edit3->setText(c.ProxyUser);
    Edit4->setText(c.ProxyPassword);
}

// ---- language ----------------------------------------------------------------

void TfrmLoginX::cmblanguageChange()
{
    const int index = cmblanguage->currentIndex();
    const QString name = index == 1 ? QStringLiteral("Simplified")
        : index == 2                ? QStringLiteral("Traditional")
                                    : QStringLiteral("English");
    TSYSResources* texts = FDM.Resources.get();
    // Without a text table the built-in captions stay.
    if (!texts) return;
    texts->SetFileName(AppFile(name + QStringLiteral(".lng")));
    texts->LoadFromFile();
    // Made afresh for each translation, so its component list matches the controls that exist now.
    TWidgetTranslatableForm form(*this);
    texts->TranslateForm(form, objectName());
    // The adapter reports only labels, buttons and group boxes, so the items of a combo box are
    // translated here. Changing an item's text keeps the selection.
    cmbtype->setItemText(
        0, texts->GetResource(QString(), QStringLiteral("PRACTICE"), QStringLiteral("模拟账户")));
    cmbtype->setItemText(
        1, texts->GetResource(QString(), QStringLiteral("LIVE"), QStringLiteral("真实账户")));
}

// ---- login -------------------------------------------------------------------

void TfrmLoginX::Paint(QLabel* label, const QColor& color)
{
    // Works on a copy of the label's palette, so only the text colour changes.
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

bool TfrmLoginX::CheckProxyPort(int& port)
{
    bool ok = false;
    // A text that is no number leaves ok false: " 8080 " passes after trimming, while "80a", an
    // empty field and 70000 are refused. The check applies whatever proxy kind is chosen.
    port = Edit2->text().trimmed().toInt(&ok);
    if (ok && port >= 0 && port <= 65535) return true;
    // Marked before anything is copied, so no setting is changed half-way.
    Paint(Label8, ToQColor(HighlightColor));
    // The field lies on the option panel, which has to be open for the person to see the mark and
    // the cursor.
    pnOption->show();
    Edit2->setFocus();
    return false;
}

void TfrmLoginX::BitBtn4Click()
{
    // A button handler: nothing may escape into the event loop.
    try {
        DoLogin();
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("TfrmLoginX.BitBtn4Click: ") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        DebugLog(QStringLiteral("TfrmLoginX.BitBtn4Click: unknown exception"));
    }
}

void TfrmLoginX::DoLogin()
{
    // Clears the marks of the last attempt; each check below marks only the field it stops at.
    Paint(Label10, FNormalColor);
    Paint(lblConfirm, FNormalColor);
    Paint(Label8, FNormalColor);
    const QString password = edtPwd->text().trimmed();
    // Checked after trimming, so a password of blanks counts as empty.
    if (password.isEmpty()) {
        Paint(Label10, ToQColor(HighlightColor));
        edtPwd->setFocus();
        return;
    }
    // Hidden counts as set aside, whether the window is shown yet or not.
    if (!chbConfirm->isHidden() && !chbConfirm->isChecked()) {
        Paint(lblConfirm, ToQColor(HighlightColor));
        chbConfirm->setFocus();
        PlayWaveFile(AppFile(QStringLiteral("fengxian.wav")));
        return;
    }
    int port = 0;
    if (!CheckProxyPort(port)) return;
    // Copied before the login call, so that it already finds the new proxy settings in the
    // configuration. They are written to disk only by SaveChoices, after a successful login.
    if (TClientConfig* c = FDM.Config.get()) {
        c->ProxyIs = ComboBox1->currentIndex();
        c->ProxyHost = Edit1->text();
        c->ProxyPort = port;
        c->ProxyUser = Edit3->text();
        c->ProxyPassword = Edit4->text();
    }
    // Lives to the end of the method, so the button comes back on each return and also when a call
    // throws.
    const TButtonLock lock(BitBtn4);
    // Passed by reference, so the login can change them; SaveChoices stores the values as they
    // come back.
    int lineNo = cmbNet->currentIndex(), serverNo = cmbServer->currentIndex();
    QString msg;
    const QString user = cmbUser->currentText().trimmed().toUpper();
    if (!LoginCall || !LoginCall(user, password, uint8_t(cmbtype->currentIndex()), lineNo, serverNo, msg)) {
        ShowInfoBox(this, msg);
        edtPwd->setFocus();
        return;
    }
    // Done before the loading, so the choices are kept even if the account data then fails to
    // load.
    SaveChoices(user, lineNo, serverNo);
    // Keeps a text left by the login from being shown as the reason of a failed load.
    msg.clear();
    const bool loaded = LoadCall
        && LoadCall(
            msg, [this](TAppDM* s, int max) { OnLoadBegin(s, max); }, [this](TAppDM* s) { OnLoadEnd(s); },
            [this](TAppDM* s, int pos) { OnLoadStep(s, pos); });
    if (!loaded) {
        ShowInfoBox(this, msg);
        return;
    }
    // The only way to an accepted dialog here: logged in and loaded. Each failure above leaves the
    // window open for another try.
    accept();
}

void TfrmLoginX::SaveChoices(const QString& user, int lineNo, int serverNo)
{
    TClientConfig* c = FDM.Config.get();
    if (!c) return;
    c->SYSResourceFile = cmblanguage->currentText();
    c->LastUserType = cmbtype->currentIndex();
    // The name as it logged in, so the next start finds it in the list.
    c->LastUser = chbRemind->isChecked() ? user : QString();
    c->LastServer = serverNo;
    c->LastNet = lineNo;
    // The save stands first in the condition, so it is tried at every login; the flag only
    // silences the message after its first showing.
    if (c->SaveUserConfig() || FSaveFailureShown)
        return;
    // The login goes on; the person learns once that nothing was stored.
    FSaveFailureShown = true;
    const QString dflt = QStringLiteral("用户设置未能保存，保存的密码保持原样。");
    ShowInfoBox(this, FDM.Resources ? FDM.Resources->GetResource(QString(), QStringLiteral("UserConfigNotSaved"), dflt)
                                     : dflt);
}

bool TfrmLoginX::DefaultLogin(const QString& user, const QString& password, uint8_t accountType, int& lineNo,
    int& serverNo, QString& msg)
{
    return FDM.Login(user, password, accountType, lineNo, serverNo, msg);
}

bool TfrmLoginX::DefaultLoad(QString& msg, const TAppDM::TMaxEvent& onSetMax,
    const TAppDM::TDoneEvent& onDone, const TAppDM::TStepEvent& onProgress)
{
    return FDM.LoadAccountData(msg, onSetMax, onDone, onProgress);
}

void TfrmLoginX::OnLoadBegin(TAppDM*, int max)
{
    // A maximum of 0 gives the range 0 to 0, which Qt draws as a busy indicator instead of a
    // share.
    ProgressBar1->setRange(0, max);
    ProgressBar1->setValue(0);
    ProgressBar1->show();
}

void TfrmLoginX::OnLoadStep(TAppDM*, int position)
{
    ProgressBar1->setValue(position);
}

void TfrmLoginX::OnLoadEnd(TAppDM*)
{
    ProgressBar1->hide();
}

bool TfrmLoginX::Execute()
{
    // Blocks until the window closes; false means it was closed without a completed login.
    return exec() == QDialog::Accepted;
}

// ---- links and panel ---------------------------------------------------------

void TfrmLoginX::Image2Click()
{
    // Closes with the rejected result, so Execute returns false.
    QDialog::reject();
}

void TfrmLoginX::lblHomePageClick()
{
    if (FDM.Distribution) OpenUrl(FDM.Distribution->CompHomepage);
}

void TfrmLoginX::BitBtn1Click()
{
    // isHidden() tells the panel's own state even while the window is not on screen, so one
    // handler can both open and close it.
    pnOption->setVisible(pnOption->isHidden());
}

void TfrmLoginX::lblConfirmClick()
{
    // Only shows the text; the check box still has to be ticked by hand.
    TfrmWarningDlg dlg(AppDialogContext(FDM), FDM.AppDir(), this);
    dlg.exec();
}

void TfrmLoginX::Label4Click()
{
    // Type 1 registers on a web page, which hands nothing back, so the fields stay as they are.
    if (FDM.Distribution && FDM.Distribution->UserRegType == 1) {
        OpenUrl(FDM.Distribution->UserRegUrl);
        return;
    }
    QString newCustId;
    // A cancelled or failed registration leaves the account type, name and password untouched.
    if (!RegisterCall || !RegisterCall(newCustId)) return;
    // Item 0 is the practice account, the kind that was just registered.
    cmbtype->setCurrentIndex(0);
    cmbUser->setEditText(newCustId);
    // A new practice account's first password is its login name.
    edtPwd->setText(newCustId);
}

bool TfrmLoginX::DefaultRegister(QString& newCustId)
{
    TfrmCustRegister form(AppDialogContext(FDM), this);
    // The new name comes back through newCustId, and the result tells the caller whether to use
    // it.
    return form.Execute(FDM.Trading.get(), newCustId);
}

// ---- drag area ---------------------------------------------------------------

int TfrmLoginX::WMNCHitTest(const QPoint& clientPos) const
{
    const QRect area(0, 0, width(), DragAreaHeight);
    // The close picture, with one pixel around it, is left out of the drag area: at x 491, y 8 and
    // 17 wide this spares x 490 to 508 and y 7 to 25.
    const QRect close = Image2->geometry().adjusted(-1, -1, 1, 1);
    return area.contains(clientPos) && !close.contains(clientPos) ? HTCAPTION : HTCLIENT;
}

void TfrmLoginX::keyPressEvent(QKeyEvent* event)
{
    // Only the close picture ends the window; Escape does not.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    // Other keys keep their usual effect, such as Enter pressing the default button.
    QDialog::keyPressEvent(event);
}

void TfrmLoginX::mousePressEvent(QMouseEvent* event)
{
    // Only a left press in the drag area starts a move; anything else gets the normal handling.
    if (event->button() != Qt::LeftButton || WMNCHitTest(event->position().toPoint()) != HTCAPTION) {
        QDialog::mousePressEvent(event);
        return;
    }
    event->accept();
    // When the window system takes over the move, FDragging stays false and mouseMoveEvent does
    // not interfere.
    if (windowHandle() && windowHandle()->startSystemMove()) return;
    // No move by the window system (offscreen, some X servers): follow the mouse.
    FDragging = true;
    // The distance from the window's corner to the mouse stays fixed during the drag. A press at
    // (300, 210) on a window at (250, 200) gives (50, 10); moving the mouse to (320, 215) then
    // puts the window at (270, 205).
    FDragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void TfrmLoginX::mouseMoveEvent(QMouseEvent* event)
{
    if (!FDragging) {
        QDialog::mouseMoveEvent(event);
        return;
    }
    move(event->globalPosition().toPoint() - FDragOffset);
}

void TfrmLoginX::mouseReleaseEvent(QMouseEvent* event)
{
    // Cleared on any release, including one that ends no drag, so the window cannot stay attached
    // to the mouse.
    FDragging = false;
    QDialog::mouseReleaseEvent(event);
}
