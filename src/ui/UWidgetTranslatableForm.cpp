/*
 * Presents a widget tree as a numbered list of components whose captions can be read and replaced.
 * The list is taken once, in the constructor, and later calls address it by index. Widgets created
 * or named afterwards are not in it.
 */
#include "UWidgetTranslatableForm.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QVariant>
#include <QWidget>

namespace {

bool HasOwnName(const QObject& o)
{
    // Qt names the inner parts of its controls "qt_..."; they are no components.
    const QString n = o.objectName();
    return !n.isEmpty() && !n.startsWith(QLatin1String("qt_"));
}

} // namespace

TWidgetTranslatableForm::TWidgetTranslatableForm(QWidget& form) : FForm(form)
{
    const QList<QObject*> all = form.findChildren<QObject*>();
    // Every named object gets an index, even one without a caption. The list holds QPointers, so a
    // destroyed object leaves a null entry and the other indexes stay valid.
    for (QObject* o : all)
        if (HasOwnName(*o))
            FComponents << o;
}

int TWidgetTranslatableForm::TagOf(const QObject& object)
{
    // An object without the property gives 0.
    return object.property("Tag").toInt();
}

QString TWidgetTranslatableForm::FormName() const { return FForm.objectName(); }
int TWidgetTranslatableForm::FormTag() const { return TagOf(FForm); }
QString TWidgetTranslatableForm::FormCaption() const { return FForm.windowTitle(); }
void TWidgetTranslatableForm::SetFormCaption(const QString& caption) { FForm.setWindowTitle(caption); }
void TWidgetTranslatableForm::SetUpdatesSuspended(bool suspended) { FForm.setUpdatesEnabled(!suspended); }
int TWidgetTranslatableForm::ComponentCount() const { return int(FComponents.size()); }

ITranslatableForm::TComponentInfo TWidgetTranslatableForm::Component(int index) const
{
    TComponentInfo info;
    // value() gives null for an index out of range, just as for a destroyed object, and both
    // return the untouched info.
    QObject* o = FComponents.value(index);
    if (!o)
        return info;
    info.Name = o->objectName();
    info.Tag = TagOf(*o);
    if (auto* l = qobject_cast<QLabel*>(o)) {
        info.HasCaption = true;
        info.Caption = l->text();
    } else if (auto* b = qobject_cast<QAbstractButton*>(o)) {
        info.HasCaption = true;
        info.Caption = b->text();
    } else if (auto* g = qobject_cast<QGroupBox*>(o)) {
        info.HasCaption = true;
        info.Caption = g->title();
    }
    return info;
}

void TWidgetTranslatableForm::SetComponentCaption(int index, const QString& caption)
{
    // The type tests must match those in Component, so that each caption reported there can be set
    // here. Other objects and null are passed over.
    QObject* o = FComponents.value(index);
    if (auto* l = qobject_cast<QLabel*>(o))
        l->setText(caption);
    else if (auto* b = qobject_cast<QAbstractButton*>(o))
        b->setText(caption);
    else if (auto* g = qobject_cast<QGroupBox*>(o))
        g->setTitle(caption);
}
