#pragma once
// The text-object window ("添加文字") of the chart's text tool: text, size and
// colour of the text to place.

#include "UColor.h"

#include <QDialog>

class QColorDialog;
class QPlainTextEdit;
class QSpinBox;
class TFlatGP;

class TAddStr final : public QDialog {
    Q_OBJECT
public:
    explicit TAddStr(QWidget* parent = nullptr);

    // Opens the colour dialog; a chosen colour becomes the swatch's colour.
    void FColorClick();

    QString Text() const;
    int FontSize() const;
    TColor TextColor() const;

    QPlainTextEdit* Memo1 = nullptr;
    // The size edit and its up-down control in one.
    QSpinBox* Edit1 = nullptr;
    TFlatGP* FColor = nullptr;
    QColorDialog* ColorDialog1 = nullptr;
    TFlatGP* btnOk = nullptr;
};
