/*
 * Runs a web page inside a modal dialog: ShowUrl loads the address, then exec() holds the caller
 * until the window closes. The page object turns down new windows and turns console errors into
 * ScriptError, which the dialog keeps in FScriptErrors and shows one box at a time. The browser
 * environment has to be prepared before the view is created.
 */
#include "UCustFundInOut.h"

#include "ToolsUtils.h"
#include "USysDebugLog.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <unistd.h>

QWebEnginePage* TFundWebPage::createWindow(WebWindowType)
{
    ++RefusedWindows;
    DebugLog(QStringLiteral("TfrmCustFundInOut: the page's request for a new window refused"));
    // Null tells the engine that there is no window for the request, so it is dropped.
    return nullptr;
}

void TFundWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
    int lineNumber, const QString& sourceID)
{
    if (level != ErrorMessageLevel)
        return;
    // The three-argument arg() fills the markers in one pass, so a "%2" inside the page's own
    // message stays as text.
    Q_EMIT ScriptError(QStringLiteral("%1\n%2 (%3)").arg(message, sourceID, QString::number(lineNumber)));
}

void TfrmCustFundInOut::PrepareBrowserProcess()
{
    // A value already present in the environment is kept.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

TfrmCustFundInOut::TfrmCustFundInOut(const TDialogContext& context, QWidget* owner) : TfrmBaseDlgEx(context, owner)
{
    PrepareBrowserProcess();
    setObjectName(QStringLiteral("frmCustFundInOut"));
    setWindowTitle(QStringLiteral("客户出入金"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    WebBrowser1 = new QWebEngineView(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    FPage = new TFundWebPage(WebBrowser1);
    WebBrowser1->setPage(FPage);
    QWebEngineSettings* settings = FPage->settings();
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, true);
    layout->addWidget(WebBrowser1);
    connect(FPage, &TFundWebPage::ScriptError, this, &TfrmCustFundInOut::ReportScriptError);
    connect(WebBrowser1, &QWebEngineView::loadFinished, this, &TfrmCustFundInOut::WebBrowser1DocumentComplete);
    // Ctrl+N would ask for a new window: taken here, it does nothing.
    auto* noNewWindow = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
    noNewWindow->setObjectName(QStringLiteral("NoNewWindow"));
    noNewWindow->setContext(Qt::WindowShortcut);
    resize(1049, 606);
    // Must follow resize, since rect() is the new size: with 1920 by 1080 available at the origin,
    // (959, 539) minus (524, 302) puts the corner at (435, 237).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormCreate();
}

void TfrmCustFundInOut::Navigate(const QString& Url)
{
    WebBrowser1->setUrl(QUrl(Url));
}

void TfrmCustFundInOut::ShowUrl(const QString& Url)
{
    Navigate(Url);
    exec();
}

void TfrmCustFundInOut::WebBrowser1DocumentComplete(bool) { }

void TfrmCustFundInOut::ReportScriptError(const QString& text)
{
    FScriptErrors << text;
    // One box at a time: errors raised while it is open are kept and logged.
    if (FReporting) {
        DebugLog(QStringLiteral("TfrmCustFundInOut script error: ") + text);
        return;
    }
    FReporting = true;
    // The flag stays set while the box is open, because the page keeps running and can raise
    // further errors.
    ShowInfoBox(this, text);
    FReporting = false;
}
