/*
 * Keeps the title in a function-local static, empty until it is set.
 */
#include "UAppTitle.h"

namespace {

QString& Title()
{
    static QString title;
    return title;
}

} // namespace

void SetApplicationTitle(const QString& Title_) { Title() = Title_; }

QString ApplicationTitle() { return Title(); }
