// Small services of the interpreter for its painter and the chart control.
#include "gongsi.h"

#include "GsMath.h"

// The line y = k*x + h is first met with the top or bottom row it heads for; a column outside rect
// is then moved to that side and the row worked out again. From (0,0) through (10,5) with bottom
// 60 and right 100, column 120 becomes 100 and the row 50.
bool RayExitPoint(int x1, int y1, int x2, int y2, const QRect& rect, int& x, int& y)
{
    // A vertical line has no finite slope and a horizontal one would divide by zero; x and y stay
    // untouched.
    if (x1 == x2 || y1 == y2)
        return false;
    // Single precision, as the drawing tools have always computed it.
    const float k = float(double(y2 - y1) / double(x2 - x1));
    const float h = float(y1 - x1 * double(k));
    int ey = y1 > y2 ? rect.top() : rect.bottom();
    int ex = GsTrunc32((ey - double(h)) / double(k));
    if (ex < rect.left()) {
        ex = rect.left();
        ey = GsTrunc32(ex * double(k) + double(h));
    } else if (ex > rect.right()) {
        ex = rect.right();
        ey = GsTrunc32(ex * double(k) + double(h));
    }
    x = ex;
    y = ey;
    return true;
}

void TGS::SetDisplayFlags(bool showTitle, bool showDateAxis, bool showLeftScale, bool showRightScale)
{
    ShowTitle = showTitle;
    ShowDateAxis = showDateAxis;
    ShowLeftScale = showLeftScale;
    ShowRightScale = showRightScale;
}

void TGS::ClearLines() { Drawings.clear(); }

bool TGS::AddDrawRecord(const QString&, const QString& funcName, const TFuncArgs& args)
{
    QString rec = funcName + u'=';
    // The first empty argument ends the record, and later ones are dropped.
    for (size_t k = 0; k < args.size() && !args[k].isEmpty(); ++k) {
        if (k > 0)
            rec += u',';
        rec += args[k];
    }
    Outputs.append(rec);
    return true;
}
