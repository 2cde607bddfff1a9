/*
 * Answers requests for messages, questions, web pages and sounds with Qt's own dialogs and desktop
 * services, or with a log entry.
 */
#include "UWidgetUserPrompt.h"

#include "USysDebugLog.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>
#include <QWidget>

namespace {

QWidget* WindowOf(QObject* window)
{
    // Null when the object is no widget; the box then has no parent.
    return qobject_cast<QWidget*>(window);
}

} // namespace

void TWidgetUserPrompt::ShowInfo(QObject* window, const QString& caption, const QString& text)
{
    QMessageBox::information(WindowOf(window), caption, text);
}

bool TWidgetUserPrompt::Confirm(QObject* window, const QString& caption, const QString& text)
{
    // No is the default button, so Enter alone does not confirm, and anything but Yes counts as
    // refusal.
    return QMessageBox::question(WindowOf(window), caption, text, QMessageBox::Yes | QMessageBox::No,
               QMessageBox::No)
        == QMessageBox::Yes;
}

void TWidgetUserPrompt::OpenUrl(const QUrl& url)
{
    // Only web pages are passed to the desktop; a file URL or one without a scheme is logged and
    // dropped.
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        DebugLog(QStringLiteral("OpenUrl refused: ") + url.toString());
        return;
    }
    QDesktopServices::openUrl(url);
}

void TWidgetUserPrompt::PlaySound(const QString& fileName)
{
    DebugLog(QStringLiteral("PlaySound (no audio output): ") + fileName);
}
