#pragma once
#include <QString>

class QObject;
class QUrl;

// What the shared code must ask of a person. The widget programs install an
// implementation; without one, requests are logged and questions answered No.
class IUserPrompt {
public:
    virtual ~IUserPrompt() = default;
    // Modal information box owned by window (a widget, or null).
    virtual void ShowInfo(QObject* window, const QString& caption, const QString& text) = 0;
    // Modal Yes/No question; true for Yes.
    virtual bool Confirm(QObject* window, const QString& caption, const QString& text) = 0;
    // Shows a web address (only http and https reach this).
    virtual void OpenUrl(const QUrl& url) = 0;
    // Starts playing a wave file and returns at once.
    virtual void PlaySound(const QString& fileName) = 0;
};

// Not owned; must outlive its use. Null restores the logging default.
void SetUserPrompt(IUserPrompt* prompt);
IUserPrompt& UserPrompt();
