#pragma once
// The program's built-in bitmaps, found by resource name.

#include <QPixmap>
#include <QString>

// Null pixmap for an unknown name; names compare ignoring case.
QPixmap LoadBitmapResource(const QString& Name);
