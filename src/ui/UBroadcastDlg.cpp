/*
 * Shows broadcast messages one at a time in a non-modal window, reading them from a list it does
 * not own. Mails has to be assigned before ShowLatest, which goes to the last message and brings
 * the window up. PositionLast and the paging buttons set MailIndex and pass it to ShowMail, which
 * fills the fields and decides which paging buttons are enabled.
 */
#include "UBroadcastDlg.h"

#include "UColor.h"
#include "UMails.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

constexpr TColor kFormColor = 14459979;
constexpr TColor kTextBackground = 1710618;

void DarkText(QWidget* W, const QFont& Font)
{
    // Changes a copy of the widget's own palette, so the colour roles not set here keep their
    // values.
    QPalette p = W->palette();
    p.setColor(QPalette::Base, ToQColor(kTextBackground));
    p.setColor(QPalette::Text, Qt::gray);
    W->setPalette(p);
    W->setFont(Font);
}

QFont PixelFont(const QString& Family, int Pixels)
{
    QFont f(Family);
    // Unlike a point size, a pixel size does not follow the screen's logical DPI.
    f.setPixelSize(Pixels);
    return f;
}

QLineEdit* ReadOnlyEdit(const QString& Name, QWidget* Parent)
{
    auto* e = new QLineEdit(Parent);
    e->setObjectName(Name);
    e->setReadOnly(true);
    DarkText(e, PixelFont(QStringLiteral("宋体"), 13));
    return e;
}

QPushButton* Button(const QString& Name, const QString& Caption, QWidget* Parent)
{
    auto* b = new QPushButton(Caption, Parent);
    b->setObjectName(Name);
    // Keeps Enter from paging or closing the window by accident.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TfrmBroadcastDlg::TfrmBroadcastDlg(const TDialogContext& Context, QWidget* Owner) : TfrmBaseDlgEx(Context, Owner)
{
    setObjectName(QStringLiteral("frmBroadcastDlg"));
    setWindowTitle(QStringLiteral("系统广播"));
    // Adds to the flags the base class has set. Done before the first show, because setting window
    // flags hides a visible window.
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    setModal(false);
    setFont(PixelFont(QStringLiteral("宋体"), 13));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, ToQColor(kFormColor));
    setPalette(p);
    BuildControls();
    // Translates the captions; the viewer never follows ticks.
    FormCreate();
}

void TfrmBroadcastDlg::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);

    auto* top = new QHBoxLayout();
    auto* subject = new QLabel(QStringLiteral("主题"), this);
    subject->setObjectName(QStringLiteral("Label1"));
    auto* sender = new QLabel(QStringLiteral("发送人"), this);
    sender->setObjectName(QStringLiteral("Label2"));
    Edit1 = ReadOnlyEdit(QStringLiteral("Edit1"), this);
    Edit2 = ReadOnlyEdit(QStringLiteral("Edit2"), this);
    top->addWidget(subject);
    // The two edits share the width left by the labels 3 to 1 in favour of the subject.
    top->addWidget(Edit1, 3);
    top->addWidget(sender);
    top->addWidget(Edit2, 1);
    layout->addLayout(top);

    Memo2 = new QPlainTextEdit(this);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    Memo2->setReadOnly(true);
    DarkText(Memo2, PixelFont(QStringLiteral("Courier New"), 13));
    layout->addWidget(Memo2, 1);

    auto* bottom = new QHBoxLayout();
    Button1 = Button(QStringLiteral("Button1"), QStringLiteral("<<"), this);
    Button2 = Button(QStringLiteral("Button2"), QStringLiteral(">>"), this);
    Button3 = Button(QStringLiteral("Button3"), QStringLiteral("退出"), this);
    bottom->addStretch(1);
    bottom->addWidget(Button1);
    bottom->addWidget(Button2);
    bottom->addWidget(Button3);
    layout->addLayout(bottom);

    connect(Button1, &QPushButton::clicked, this, &TfrmBroadcastDlg::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TfrmBroadcastDlg::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TfrmBroadcastDlg::Button3Click);
    resize(520, 360);
}

int TfrmBroadcastDlg::MailCount() const
{
    // A missing list counts as empty, so ShowMail needs no check of its own.
    return Mails ? Mails->Count() : 0;
}

void TfrmBroadcastDlg::ShowLatest()
{
    PositionLast();
    show();
    // Brings the window to the front when it was already open, where show alone changes nothing.
    raise();
}

void TfrmBroadcastDlg::PositionLast()
{
    // Without a list only the paging is locked; the texts and MailIndex stay as they are.
    if (!Mails) {
        Button1->setEnabled(false);
        Button2->setEnabled(false);
        return;
    }
    // An empty list gives -1, for which ShowMail loads nothing and disables both paging buttons.
    MailIndex = MailCount() - 1;
    ShowMail(MailIndex);
}

void TfrmBroadcastDlg::ShowMail(int Index)
{
    const int count = MailCount();
    // An index outside the list, or an item that is null, leaves the previous message on display;
    // the buttons are updated in either case.
    if (Index >= 0 && Index < count) {
        if (const TMailItem* m = Mails->GetItem(Index)) {
            Edit1->setText(m->subject);
            Edit2->setText(m->mailfrom);
            Memo2->setPlainText(SplitLines(m->content).join(QLatin1Char('\n')));
            Memo2->setVisible(true);
        }
    }
    // With three messages, index 0 enables only ">>", index 1 both buttons and index 2 only "<<".
    // This is what stops the click handlers at the ends, as they step without a check.
    Button1->setEnabled(Index > 0);
    Button2->setEnabled(Index < count - 1);
}

void TfrmBroadcastDlg::Button1Click()
{
    MailIndex = MailIndex - 1;
    ShowMail(MailIndex);
}

void TfrmBroadcastDlg::Button2Click()
{
    MailIndex = MailIndex + 1;
    ShowMail(MailIndex);
}

void TfrmBroadcastDlg::Button3Click()
{
    // Passes through the base class's closeEvent, so it is refused while closing is disabled.
    close();
}

QStringList TfrmBroadcastDlg::SplitLines(const QString& Text)
{
    // CR LF stands first so that the pair counts as one break: "a\r\nb" gives two lines, not
    // three. Empty parts are kept, so blank lines survive.
    static const QRegularExpression breaks(QStringLiteral("\\r\\n|\\r|\\n"));
    return Text.split(breaks);
}
