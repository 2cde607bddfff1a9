#pragma once
#include "UUserPrompt.h"

// The terminal's answers to what the shared code asks of a person: message
// boxes, the web browser, and sounds (logged only: no audio output here).
class TWidgetUserPrompt final : public IUserPrompt {
public:
    void ShowInfo(QObject* window, const QString& caption, const QString& text) override;
    bool Confirm(QObject* window, const QString& caption, const QString& text) override;
    void OpenUrl(const QUrl& url) override;
    void PlaySound(const QString& fileName) override;
};
