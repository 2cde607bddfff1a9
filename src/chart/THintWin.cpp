/*
 * Builds a frameless tool window: a flat title strip with a close button above a list box that
 * takes the remaining height. The close button only hides the window, so the same object can be
 * shown again.
 */
#include "THintWin.h"

#include "FlatGP.h"

#include <QVBoxLayout>

namespace {
constexpr TColor kSilver = 0xC0C0C0;
constexpr TColor kWhite = 0xFFFFFF;
} // namespace

THintWin::THintWin(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("THintWin"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(135, 215);

    Title = new TFlatGP(this);
    Title->setObjectName(QStringLiteral("Title"));
    Title->setFixedHeight(22);
    Title->SetFlatStyle(fsColor);
    Title->SetFlatX(FxTop);
    Title->SetBeginColor(kSilver);
    Title->SetOverColor(kWhite);

    SPB21 = new TGPSpeedButton(Title);
    SPB21->setObjectName(QStringLiteral("SPB21"));
    SPB21->setText(QStringLiteral("×"));
    // Placed by hand from the initial width: x = 115 plus 18 leaves 2 pixels at the right edge.
    SPB21->setGeometry(135 - 20, 2, 18, 18);
    // hide() does not touch IsShown, so the two must change together.
    connect(SPB21, &QToolButton::clicked, this, [this] {
        hide();
        IsShown = false;
    });

    Memo1 = new TGListBox(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setUniformItemSizes(true);
    Memo1->setStyleSheet(QStringLiteral("QListWidget::item { height: 13px; }"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    layout->addWidget(Title);
    layout->addWidget(Memo1, 1);
}
