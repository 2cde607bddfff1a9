/*
 * Answers the grid line hint with LineColor as a packed ARGB number; an invalid colour and other
 * hints go to the base style.
 */
#include "UGridLineStyle.h"

TGridLineStyle::TGridLineStyle() : QProxyStyle() { }

int TGridLineStyle::styleHint(StyleHint Hint, const QStyleOption* Option, const QWidget* Widget,
    QStyleHintReturn* ReturnData) const
{
    if (Hint == SH_Table_GridLineColor && LineColor.isValid())
        return int(LineColor.rgba());
    return QProxyStyle::styleHint(Hint, Option, Widget, ReturnData);
}
