#pragma once
// The application title: the program's name where a text names it (the about
// box's caption, the exit question). It is kept apart from Qt's application
// display name, which the platform would append to every window caption.

#include <QString>

void SetApplicationTitle(const QString& Title);
QString ApplicationTitle();
