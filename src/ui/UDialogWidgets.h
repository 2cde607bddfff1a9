#pragma once
// Small builders for the order dialogs' controls: every control carries its
// design name as object name, so tests and translations find it.

#include "UColor.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

template <class W> W* DlgNamed(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

inline QLabel* DlgLabel(QWidget* parent, const char* name, const QString& text)
{
    return DlgNamed(new QLabel(text, parent), name);
}

inline QLineEdit* DlgReadOnlyEdit(QWidget* parent, const char* name)
{
    auto* e = DlgNamed(new QLineEdit(parent), name);
    e->setReadOnly(true);
    return e;
}

inline QPushButton* DlgButton(QWidget* parent, const char* name, const QString& text)
{
    auto* b = DlgNamed(new QPushButton(text, parent), name);
    b->setAutoDefault(false);
    return b;
}

// A box the user reads but does not change.
inline QComboBox* DlgReadOnlyCombo(QWidget* parent, const char* name)
{
    auto* c = DlgNamed(new QComboBox(parent), name);
    c->setEnabled(false);
    return c;
}

// Text colour ($00BBGGRR) of an edit.
inline void DlgSetEditColor(QLineEdit* e, unsigned color)
{
    QPalette p = e->palette();
    p.setColor(QPalette::Text, ToQColor(color));
    e->setPalette(p);
}

// The wait cursor while a request is with the server; back to the default
// however the request ends.
struct TWaitCursor final {
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};
