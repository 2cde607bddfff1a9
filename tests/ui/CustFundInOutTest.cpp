/*
 * Shows a web page in the fund dialog from a small HTTP server on the loopback address and checks
 * how the dialog treats a script error and a popup. The server answers /fund with the given page,
 * any other path with 404, and logs the paths, which proves that /popup was not fetched. ShowUrl
 * is expected to block until the dialog closes, so the steps for the open dialog sit in a timer
 * queued beforehand, and most expectations follow once it has returned.
 */
#include "DialogFixture.h"
#include "UCustFundInOut.h"

#include <QApplication>
#include <QHostAddress>
#include <QKeyEvent>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Serves one page on 127.0.0.1 and notes every path asked for.
class TPageServer final : public QObject {
public:
    explicit TPageServer(QByteArray page) : FPage(std::move(page))
    {
        QObject::connect(&FServer, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting sockets, so the queue is
            // emptied until it returns null.
            while (QTcpSocket* s = FServer.nextPendingConnection())
                Serve(s);
        });
        // Port 0 lets the system choose a free port; Url() reads the chosen one back.
        FServer.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    }
    QString Url(const char* path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(FServer.serverPort()).arg(QLatin1String(path));
    }
    bool Listening() const { return FServer.isListening(); }
    QStringList Paths;

private:
    void Serve(QTcpSocket* s)
    {
        s->setParent(this);
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
            const QByteArray head = s->readAll();
            if (!head.contains("\r\n"))
                return;
            // "GET /fund HTTP/1.1" splits into three parts and value(1) is "/fund"; on a line
            // without blanks value(1) is empty instead of out of range.
            const QList<QByteArray> first = head.left(head.indexOf("\r\n")).split(' ');
            Paths << QString::fromLatin1(first.value(1));
            const bool known = first.value(1) == "/fund";
            const QByteArray body = known ? FPage : QByteArray("gone");
            s->write((known ? "HTTP/1.0 200 OK\r\n" : "HTTP/1.0 404 Not Found\r\n")
                + QByteArray("Content-Type: text/html; charset=utf-8\r\nContent-Length: ")
                + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            // Closes only after the bytes written above have gone out.
            s->disconnectFromHost();
        });
    }

    QTcpServer FServer;
    QByteArray FPage;
};

// The scripts stand in separate elements, so each runs whatever becomes of the other.
const char* const kPage = "<html><head><title>fund page</title></head><body>"
                          "<p>deposit</p>"
                          "<script>window.open('/popup', '_blank');</script>"
                          "<script>notAFunction();</script>"
                          "</body></html>";

int WebViewsOnScreen()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && (qobject_cast<QWebEngineView*>(w) || w->findChild<QWebEngineView*>()))
            ++n;
    return n;
}

} // namespace

TEST(CustFundInOut, LocalPageLoadsScriptErrorsReportedNewWindowsRefused)
{
    TDialogFixture F;
    TPageServer server { QByteArray(kPage) };
    ASSERT_TRUE(server.Listening());
    auto d = std::make_unique<TfrmCustFundInOut>(F.Context, nullptr);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("客户出入金"));
    EXPECT_EQ(d->size(), QSize(1049, 606));

    bool finished = false, loaded = false, crashed = false;
    QObject::connect(d->WebBrowser1, &QWebEngineView::loadFinished, [&](bool ok) {
        finished = true;
        loaded = ok;
    });
    QObject::connect(d->WebBrowser1->page(), &QWebEnginePage::renderProcessTerminated, [&] { crashed = true; });
    int openDuringRun = -1;
    QTimer::singleShot(0, d.get(), [&] {
        // The load event and the script error may come in either order, so both are awaited; a
        // dead render process ends the wait early.
        WaitFor([&] { return (finished && !d->ScriptErrors().isEmpty()) || crashed; }, 60000);
        if (finished) {
            // Ctrl+N in the page opens nothing either.
            QWidget* target = d->WebBrowser1->focusProxy() ? d->WebBrowser1->focusProxy() : d->WebBrowser1;
            // The key goes to the view's focus proxy if it has one, since that widget takes the
            // keyboard input.
            QTest::keyClick(target, Qt::Key_N, Qt::ControlModifier);
            // The condition is never true, so this runs events for the full 200 ms and gives an
            // unwanted window time to appear.
            WaitFor([] { return false; }, 200);
        }
        // Counted before close(), which would hide the fund window too.
        openDuringRun = WebViewsOnScreen();
        d->close();
    });
    d->ShowUrl(server.Url("/fund"));
    if (crashed && !finished)
        GTEST_SKIP() << "the browser's render process does not start on this display";
    ASSERT_TRUE(finished) << "no load event from the browser";

    EXPECT_TRUE(loaded);
    EXPECT_EQ(d->WebBrowser1->title(), QStringLiteral("fund page"));
    ASSERT_EQ(d->ScriptErrors().size(), 1);
    EXPECT_TRUE(d->ScriptErrors()[0].contains(QStringLiteral("notAFunction")));
    ASSERT_EQ(F.Prompt.Infos.size(), 1);
    EXPECT_EQ(F.Prompt.Infos[0], d->ScriptErrors()[0]);
    EXPECT_GE(d->Page()->RefusedWindows, 1);
    EXPECT_FALSE(server.Paths.contains(QStringLiteral("/popup")));
    EXPECT_EQ(openDuringRun, 1); // the fund window itself
    EXPECT_FALSE(d->isVisible());
}
