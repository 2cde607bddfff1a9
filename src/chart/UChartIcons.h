#pragma once
#include <QImage>
#include <QString>

// The 16 by 16 pictures "IC1" to "IC21" that the formula function DRAWICON
// shows. Each has its transparent colour in the bottom-left pixel. An
// unknown name gives a null image.
QImage LoadChartIcon(const QString& name);
