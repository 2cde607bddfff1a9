#pragma once
// The application's style with the table grid lines in a colour of the
// grid's own (the common styles derive it from the palette each their way).

#include <QColor>
#include <QProxyStyle>

class TGridLineStyle final : public QProxyStyle {
    Q_OBJECT
public:
    TGridLineStyle();

    QColor LineColor;

    int styleHint(StyleHint Hint, const QStyleOption* Option, const QWidget* Widget,
        QStyleHintReturn* ReturnData) const override;
};
