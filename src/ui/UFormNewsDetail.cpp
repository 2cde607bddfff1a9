/*
 * Builds the news window once, in the constructor, and refills it for each item. ShowNews writes
 * the label and the viewer first, then positions the window if it is hidden, and shows it last, so
 * it does not appear with the previous item's text. A double-click in the viewer goes to the same
 * close as the title bar's button.
 */
#include "UFormNewsDetail.h"

#include "UColor.h"
#include "UNewsViewer.h"

#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

TFormNewsDetail::TFormNewsDetail(QWidget* Owner) : QWidget(Owner, Qt::Window)
{
    setObjectName(QStringLiteral("FormNewsDetail"));
    // Only the system menu's close among the border icons. Without the
    // customize hint a plain window gets the platform's minimise and
    // maximise buttons; a dialog's frame carries none on most managers.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("市场新闻"));
    resize(662, 488);
    FormCreate();
}

void TFormNewsDetail::FormCreate()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* top = new QFrame(this);
    top->setObjectName(QStringLiteral("Panel1"));
    top->setFixedHeight(35);
    // A child widget does not paint its palette's Window colour unless it fills its own
    // background.
    top->setAutoFillBackground(true);
    QPalette p = top->palette();
    p.setColor(QPalette::Window, Qt::white);
    top->setPalette(p);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(8, 0, 8, 0);
    Label1 = new QLabel(top);
    Label1->setObjectName(QStringLiteral("Label1"));
    // With the default automatic format, a title that looks like markup would be rendered as rich
    // text.
    Label1->setTextFormat(Qt::PlainText);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    topLayout->addWidget(Label1);
    layout->addWidget(top);

    Viewer = new TNewsViewer(this);
    Viewer->setObjectName(QStringLiteral("Viewer"));
    QFont f = Viewer->font();
    f.setPointSize(10);
    Viewer->setFont(f);
    QPalette vp = Viewer->palette();
    vp.setColor(QPalette::Base, ToQColor(16777215));
    Viewer->setPalette(vp);
    layout->addWidget(Viewer);
    connect(Viewer, &TNewsViewer::DoubleClicked, this, &QWidget::close);
}

void TFormNewsDetail::CenterOnMainWindow()
{
    // The owner may be a nested widget, so its top-level window is what gets centred on.
    const QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
    QRect area = main ? main->frameGeometry() : QRect();
    // Without an owner the rectangle is null and so invalid; the screen's usable area stands in.
    if (!area.isValid() && screen())
        area = screen()->availableGeometry();
    // At 662 by 488 the window's own centre is (330, 243), so an area centred on (960, 540) puts
    // the corner at (630, 297).
    if (area.isValid())
        move(area.center() - rect().center());
}

void TFormNewsDetail::ShowNews(const QString& DateText, const QString& Title, const QString& Description)
{
    // The two-argument arg fills both places in one pass, so a "%1" or "%2" inside the date or
    // title stays as text.
    Label1->setText(QStringLiteral("%1  %2").arg(DateText, Title));
    Viewer->setHtml(Description);
    // A window already on screen stays where the user has moved it.
    if (!isVisible())
        CenterOnMainWindow();
    show();
    raise();
}
