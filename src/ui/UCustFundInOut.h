#pragma once
#include "UBaseDlgEx.h"

#include <QWebEnginePage>

class QWebEngineView;

// The page of the embedded browser: script errors go to the person in front
// of the window, and no page opens a window of its own.
class TFundWebPage final : public QWebEnginePage {
    Q_OBJECT
public:
    using QWebEnginePage::QWebEnginePage;

    // Windows the page asked for and did not get.
    int RefusedWindows = 0;

Q_SIGNALS:
    void ScriptError(const QString& text);

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
        const QString& sourceID) override;
};

// The operator's deposit and withdrawal page inside the terminal.
class TfrmCustFundInOut final : public TfrmBaseDlgEx {
    Q_OBJECT
public:
    TfrmCustFundInOut(const TDialogContext& context, QWidget* owner);

    // Navigates to Url and runs the window modally until it is closed.
    void ShowUrl(const QString& Url);
    void Navigate(const QString& Url);

    QWebEngineView* WebBrowser1 = nullptr;
    TFundWebPage* Page() const { return FPage; }
    // The script errors reported so far, in order.
    const QStringList& ScriptErrors() const { return FScriptErrors; }

    // Chromium's sandbox cannot run as root; everyone else keeps it. Takes
    // effect only before the first browser of the process starts.
    static void PrepareBrowserProcess();

private:
    void WebBrowser1DocumentComplete(bool ok);
    void ReportScriptError(const QString& text);

    TFundWebPage* FPage = nullptr;
    QStringList FScriptErrors;
    bool FReporting = false;
};
