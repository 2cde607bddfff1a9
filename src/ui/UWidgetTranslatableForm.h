#pragma once
#include "UTranslatableForm.h"

#include <QList>
#include <QPointer>

class QObject;
class QWidget;

// A window as the text table sees it: the named labels, buttons and group
// boxes below it, in creation order. The "Tag" property stands for the
// component tag.
class TWidgetTranslatableForm final : public ITranslatableForm {
public:
    explicit TWidgetTranslatableForm(QWidget& form);

    QString FormName() const override;
    int FormTag() const override;
    QString FormCaption() const override;
    void SetFormCaption(const QString& caption) override;
    void SetUpdatesSuspended(bool suspended) override;
    int ComponentCount() const override;
    TComponentInfo Component(int index) const override;
    void SetComponentCaption(int index, const QString& caption) override;

    static int TagOf(const QObject& object);

private:
    QWidget& FForm;
    QList<QPointer<QObject>> FComponents;
};
