/*
 * Keeps small XPM images in the program and turns one into a pixmap when asked for by name. A new
 * image needs its own array and an entry in kBitmaps, which the lookup walks from the top.
 */
#include "UBitmapResources.h"

namespace {

// A small candlestick chart for the quote board's chart column.
const char* const kChartXpm[] = {
    "16 16 4 1",
    "  c None",
    ". c #404040",
    "r c #E03C3C",
    "g c #00A000",
    "                ",
    " .              ",
    " .        r     ",
    " .   g    r     ",
    " .   g   rrr    ",
    " .  ggg  rrr    ",
    " .  ggg  rrr  g ",
    " .  ggg   r  ggg",
    " .   g    r  ggg",
    " .   g       ggg",
    " .            g ",
    " .              ",
    " .              ",
    " ...............",
    "                ",
    "                ",
};

// The header reads width, height, colours and characters per pixel: two colour lines follow, then
// nine rows of nine characters. It must be changed together with the rows.
const char* const kArrowUpXpm[] = {
    "9 9 2 1",
    "  c None",
    "r c #E03C3C",
    "    r    ",
    "   rrr   ",
    "  rrrrr  ",
    " rrrrrrr ",
    "rrrrrrrrr",
    "   rrr   ",
    "   rrr   ",
    "   rrr   ",
    "   rrr   ",
};

const char* const kArrowDownXpm[] = {
    "9 9 2 1",
    "  c None",
    "g c #00A000",
    "   ggg   ",
    "   ggg   ",
    "   ggg   ",
    "   ggg   ",
    "ggggggggg",
    " ggggggg ",
    "  ggggg  ",
    "   ggg   ",
    "    g    ",
};

// Both pointers refer to static data, so an entry owns nothing.
struct TBitmapEntry {
    const char* Name;
    const char* const* Xpm;
};

const TBitmapEntry kBitmaps[] = {
    { "chart", kChartXpm },
    { "ARROW_UP3", kArrowUpXpm },
    { "ARROW_DOWN3", kArrowDownXpm },
};

} // namespace

QPixmap LoadBitmapResource(const QString& Name)
{
    for (const TBitmapEntry& e : kBitmaps)
        if (Name.compare(QLatin1String(e.Name), Qt::CaseInsensitive) == 0)
            return QPixmap(e.Xpm);
    return {};
}
