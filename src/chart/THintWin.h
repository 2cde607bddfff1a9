#pragma once
// The chart control's information window: a caption-less, stay-on-top box
// with a flat title bar, a close button and a value list. The chart control
// creates it hidden and hides it again when its cross-hair goes off.

#include <QWidget>

class TFlatGP;
class TGPSpeedButton;
class TGListBox;

class THintWin final : public QWidget {
    Q_OBJECT
public:
    explicit THintWin(QWidget* owner = nullptr);

    bool IsShown = false;
    TFlatGP* Title = nullptr;
    TGPSpeedButton* SPB21 = nullptr;
    TGListBox* Memo1 = nullptr;
};
