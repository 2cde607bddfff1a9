/*
 * Keeps a price as text in a line edit and parses the number anew on each read. The two arrow
 * buttons only emit signals, and the range is stored for the owner without being applied to what
 * is typed or set.
 */
#include "UPriceSpinEdit.h"

#include "UColor.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>

#include <algorithm>
#include <cmath>

TPriceSpinEdit::TPriceSpinEdit(QWidget* parent)
    : QWidget(parent), FEdit(new QLineEdit(this)), FDown(new QToolButton(this)), FUp(new QToolButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FDown->setArrowType(Qt::DownArrow);
    FUp->setArrowType(Qt::UpArrow);
    layout->addWidget(FEdit, 1);
    layout->addWidget(FDown);
    layout->addWidget(FUp);
    connect(FDown, &QToolButton::clicked, this, [this] {
        if (!FReadOnly)
            Q_EMIT DownClick();
    });
    connect(FUp, &QToolButton::clicked, this, [this] {
        if (!FReadOnly)
            Q_EMIT UpClick();
    });
    SetValue(0);
}

double TPriceSpinEdit::Value() const
{
    // The C locale takes a point as the decimal mark whatever the system's settings. Infinities
    // and NaN, which also parse, are turned into 0 like unreadable text.
    bool ok = false;
    const double v = QLocale::c().toDouble(FEdit->text().trimmed(), &ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

void TPriceSpinEdit::SetValue(double value)
{
    FEdit->setText(QLocale::c().toString(std::isfinite(value) ? value : 0.0, 'f', FDecimals));
}

QString TPriceSpinEdit::Text() const { return FEdit->text(); }
void TPriceSpinEdit::SetText(const QString& text) { FEdit->setText(text); }

void TPriceSpinEdit::SetDecimals(int decimals)
{
    // Server data may carry any digits; a price shows at most 10.
    const int d = std::clamp(decimals, 0, 10);
    if (d == FDecimals)
        return;
    // The number is read before FDecimals changes and written back after it, so the text takes the
    // new digit count. Going from 4 digits to 2 turns 1.2345 into 1.23, and a later return to 4
    // shows 1.2300.
    const double v = Value();
    FDecimals = d;
    SetValue(v);
}

void TPriceSpinEdit::SetRange(double minimum, double maximum)
{
    FMinimum = minimum;
    FMaximum = maximum;
}

void TPriceSpinEdit::SetReadOnly(bool readOnly)
{
    FReadOnly = readOnly;
    FEdit->setReadOnly(readOnly);
    FDown->setEnabled(!readOnly);
    FUp->setEnabled(!readOnly);
}

void TPriceSpinEdit::SetTextColor(unsigned color)
{
    QPalette p = FEdit->palette();
    p.setColor(QPalette::Text, ToQColor(color));
    FEdit->setPalette(p);
    FMarked = true;
}

void TPriceSpinEdit::ResetTextColor()
{
    // An empty palette removes the override, so the edit inherits its colours again.
    FEdit->setPalette(QPalette());
    FMarked = false;
}
