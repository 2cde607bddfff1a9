/*
 * Keeps the one prompt through which shared code reaches a person. While none is installed,
 * UserPrompt hands out the logging default, so callers need no null check.
 */
#include "UUserPrompt.h"

#include "USysDebugLog.h"

#include <QUrl>

#include <atomic>

namespace {

// No person to ask: write it down and take the safe answer.
class TLoggingPrompt final : public IUserPrompt {
public:
    void ShowInfo(QObject*, const QString& caption, const QString& text) override
    {
        DebugLog(QStringLiteral("Message [%1]: %2").arg(caption, text));
    }
    bool Confirm(QObject*, const QString& caption, const QString& text) override
    {
        // The log line records the answer too, as the caller sees the same false as from a
        // person's No.
        DebugLog(QStringLiteral("Question [%1] answered No: %2").arg(caption, text));
        return false;
    }
    void OpenUrl(const QUrl& url) override
    {
        DebugLog(QStringLiteral("Open address not shown: %1").arg(url.toDisplayString()));
    }
    void PlaySound(const QString& fileName) override
    {
        DebugLog(QStringLiteral("Sound not played: %1").arg(fileName));
    }
};

TLoggingPrompt gDefaultPrompt;
std::atomic<IUserPrompt*> gPrompt { nullptr };

} // namespace

void SetUserPrompt(IUserPrompt* prompt)
{
    gPrompt.store(prompt);
}

IUserPrompt& UserPrompt()
{
    // Loaded once, so the test and the dereference see the same pointer even if another thread
    // replaces it in between.
    IUserPrompt* p = gPrompt.load();
    return p ? *p : gDefaultPrompt;
}
