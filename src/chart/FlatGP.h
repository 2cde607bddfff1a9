#pragma once
// Small owner-drawn controls of the chart windows: the flat gradient button
// and panel TFlatGP, the list box TGListBox and the flat speed button.

#include "UColor.h"

#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

enum TFlatStyle { fsNone, fsColor };
enum TFlatX { FxLeft, FxTop, FxRight, FxBottom };
enum TEdgeBorder { ebLeft = 1, ebTop = 2, ebRight = 4, ebBottom = 8 };
using TEdgeBorders = int; // set of TEdgeBorder bits
constexpr TEdgeBorders kAllEdges = ebLeft | ebTop | ebRight | ebBottom;

// Fills img with a linear gradient from c1 to c2; direction is the ordinal of
// TFlatX (0: left to right, 1: top down, 2: right to left, 3: bottom up).
// Channel steps are kept as 32-bit floats and rounded half to even.
void DrawGradient(QImage& img, TColor c1, TColor c2, int direction);

class TFlatGP : public QWidget {
    Q_OBJECT
public:
    explicit TFlatGP(QWidget* parent = nullptr);
    ~TFlatGP() override;

    QPixmap Glyph() const { return FGlyph; }
    void SetGlyph(const QPixmap& p);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool v);
    TEdgeBorders EdgeBorders() const { return FEdgeBorders; }
    void SetEdgeBorders(TEdgeBorders v);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool v);
    TColor ColorShadow() const { return FColorShadow; }
    void SetColorShadow(TColor v);
    TColor ColorBorder() const { return FColorBorder; }
    void SetColorBorder(TColor v);
    TColor BeginColor() const { return FBeginColor; }
    void SetBeginColor(TColor v);
    TColor OverColor() const { return FOverColor; }
    void SetOverColor(TColor v);
    TFlatStyle FlatStyle() const { return FFlatStyle; }
    void SetFlatStyle(TFlatStyle v);
    TFlatX FlatX() const { return FFlatX; }
    void SetFlatX(TFlatX v);
    bool MouseFlat() const { return FMouseFlat; }
    void SetMouseFlat(bool v);
    bool Round() const { return FRound; }
    void SetRound(bool v);
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int v) { FModalResult = v; }
    int ImageWidth() const { return FImageWidth; }
    int ImageHeight() const { return FImageHeight; }
    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& v);
    Qt::Alignment Alignment() const { return FAlignment; }
    void SetAlignment(Qt::Alignment v);

    bool IsHovered() const { return FHovered; }
    const QImage& GradientStrip() const { return FStrip; }

    // The hovered button of the process, if any.
    static TFlatGP* HoveredButton();
    static int ButtonCount();

Q_SIGNALS:
    void OnClick();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void RebuildStrip();
    void Unhover();
    static void HoverTimerTick();

    QPixmap FGlyph;
    QImage FStrip;
    bool FStretch = false;
    TEdgeBorders FEdgeBorders = kAllEdges;
    bool FTransparent = false;
    TColor FColorShadow = 0x8396A0;
    TColor FColorBorder = 0x008000;
    TColor FBeginColor = 0x808080;
    TColor FOverColor = 0xFFFFFF;
    TFlatStyle FFlatStyle = fsNone;
    TFlatX FFlatX = FxTop;
    bool FMouseFlat = false;
    bool FRound = false;
    int FModalResult = 0;
    int FImageWidth = 0;
    int FImageHeight = 0;
    TColor FColor;
    QString FCaption;
    Qt::Alignment FAlignment = Qt::AlignHCenter;
    bool FHovered = false;
};

// A list box without a vertical scroll bar that reports scrolling.
class TGListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TGListBox(QWidget* parent = nullptr);
Q_SIGNALS:
    void OnScroll(TGListBox* sender);
};

// A speed button that is flat from creation.
class TGPSpeedButton : public QToolButton {
    Q_OBJECT
public:
    explicit TGPSpeedButton(QWidget* parent = nullptr);
};
