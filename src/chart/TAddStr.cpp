/*
 * Builds a dialog that collects a text, a size and a colour. Each value lives only in its child
 * widget, so the getters read the widgets directly and there is no separate copy to keep in step.
 * A click on the swatch FColor runs FColorClick, which writes the picked colour back into it,
 * where TextColor finds it.
 */
#include "TAddStr.h"

#include "FlatGP.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>

TAddStr::TAddStr(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AddStr"));
    setWindowTitle(QStringLiteral("添加文字"));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Edit1 = new QSpinBox(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // Bounds what FontSize can return, as the spin box clamps: a value of 100 would become 72.
    Edit1->setRange(1, 72);
    Edit1->setValue(8);
    FColor = new TFlatGP(this);
    FColor->setObjectName(QStringLiteral("FColor"));
    FColor->setFixedSize(40, 20);
    FColor->SetColor(0xFFFFFF);
    ColorDialog1 = new QColorDialog(this);
    ColorDialog1->setObjectName(QStringLiteral("ColorDialog1"));
    btnOk = new TFlatGP(this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->SetCaption(QStringLiteral("确定"));
    btnOk->SetModalResult(QDialog::Accepted);
    btnOk->setFixedSize(75, 25);
    connect(FColor, &TFlatGP::OnClick, this, &TAddStr::FColorClick);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Memo1, 0, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("颜色"), this), 1, 0);
    grid->addWidget(FColor, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("大小"), this), 1, 2);
    grid->addWidget(Edit1, 1, 3);
    grid->addWidget(btnOk, 2, 3);
    resize(280, 200);
}

void TAddStr::FColorClick()
{
    // Starts from the swatch's colour, since the dialog object is reused between clicks;
    // cancelling leaves the swatch unchanged.
    ColorDialog1->setCurrentColor(ToQColor(FColor->Color()));
    if (ColorDialog1->exec() == QDialog::Accepted)
        FColor->SetColor(FromQColor(ColorDialog1->selectedColor()));
}

QString TAddStr::Text() const { return Memo1->toPlainText(); }

int TAddStr::FontSize() const { return Edit1->value(); }

TColor TAddStr::TextColor() const { return FColor->Color(); }
