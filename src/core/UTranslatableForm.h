#pragma once
#include <QString>

// What the text table needs from a window to translate its captions. The
// windows live in src/ui; the core only sees this interface.
class ITranslatableForm {
public:
    // One owned component as the translation sees it.
    struct TComponentInfo {
        QString Name;
        int Tag = 0;
        bool HasAction = false;  // caption comes from an action object
        bool HasCaption = false; // has a string caption at all
        QString Caption;
    };

    virtual ~ITranslatableForm() = default;

    virtual QString FormName() const = 0;
    virtual int FormTag() const = 0;
    virtual QString FormCaption() const = 0;
    virtual void SetFormCaption(const QString& caption) = 0;

    // Repaints are suspended while captions change.
    virtual void SetUpdatesSuspended(bool suspended) = 0;

    // The components the form owns, in the form's component order.
    virtual int ComponentCount() const = 0;
    virtual TComponentInfo Component(int index) const = 0;
    virtual void SetComponentCaption(int index, const QString& caption) = 0;
};
