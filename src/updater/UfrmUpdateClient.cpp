/*
 * Shows a small frameless window and drives one update run from it. FormCreate must succeed first,
 * since it loads the record, settings and signature that the run dereferences; Timer1 then starts
 * RunUpdate once the application's event loop is running. The worker lives in FThread and reports
 * by signals, which arrive in the window's thread, so labels and flags are touched there only.
 * WorkerFinished ends the thread, launches the terminal and closes the window, after a failed or
 * aborted run too.
 */
#include "UfrmUpdateClient.h"

#include "USoftDistribution.h"
#include "USysDebugLog.h"
#include "UUpdateSettings.h"
#include "UUpdateTools.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace {

constexpr int ClientWidth = 417;
constexpr int ClientHeight = 344;
constexpr int CloseSize = 17;
// 7032358 is $006B4E26: red 0x26, green 0x4E, blue 0x6B.
const QColor BackColor(0x26, 0x4E, 0x6B);
const char* const FontFamily = "华文楷体";

QFont LabelFont(int pixelSize, bool bold)
{
    QFont f(QString::fromUtf8(FontFamily));
    // Sizes are in pixels to match the fixed pixel geometry of the labels; point sizes would
    // change with the screen's resolution.
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QRect& rect, int pixelSize, bool bold)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(rect);
    l->setAlignment(Qt::AlignCenter);
    l->setFont(LabelFont(pixelSize, bold));
    l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    return l;
}

QPixmap ClosePicture()
{
    QPixmap pm(CloseSize, CloseSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2));
    // The strokes run between 4 and 17 - 5 = 12, which leaves four pixels free on each side of the
    // 17-pixel square.
    p.drawLine(4, 4, CloseSize - 5, CloseSize - 5);
    p.drawLine(CloseSize - 5, 4, 4, CloseSize - 5);
    return pm;
}

bool AskYesNo(QWidget* owner, const QString& text)
{
    // No is the default button, so pressing Enter by accident does not break off an update.
    return QMessageBox::question(owner, QStringLiteral("询问"), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

} // namespace

TUpdateServer TUpdateServer::FromDistribution(const TSoftDistribution& D)
{
    // The values follow the field order of TUpdateServer. The three file names share a type, so a
    // swap would compile and fetch the wrong list.
    return { D.UpdateHost, D.UpdatePort, D.ClientUpdateFile, D.AdminUpdateFile, D.ManageUpdateFile };
}

TfrmUpdateClient::TfrmUpdateClient(QString AppDir, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint)
    , ConfirmBox(&AskYesNo)
    , Launch([](const QString& dir) { LaunchTerminal(dir); })
    , FAppDir(std::move(AppDir))
{
    setObjectName(QStringLiteral("frmUpdateClient"));
    BuildWidgets();
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer2.setObjectName(QStringLiteral("Timer2"));
    connect(&Timer1, &QTimer::timeout, this, &TfrmUpdateClient::Timer1Timer);
    connect(&Timer2, &QTimer::timeout, this, &TfrmUpdateClient::Timer2Timer);
    FThread.setObjectName(QStringLiteral("velsync update"));
}

// Abort comes first, because quit takes effect only when the worker's running slot has returned to
// the event loop. Waiting here keeps the worker and the items alive until the thread has stopped
// using them.
TfrmUpdateClient::~TfrmUpdateClient()
{
    if (FWorker)
        FWorker->Abort();
    FThread.quit();
    FThread.wait();
}

void TfrmUpdateClient::BuildWidgets()
{
    setFixedSize(ClientWidth, ClientHeight);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, BackColor);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    // Created first so that it lies at the bottom: later child widgets are stacked above it.
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, ClientWidth, ClientHeight);
    Image1->setScaledContents(true);
    // The program's own picture (tools/velsync-background draws it).
    Image1->setPixmap(QPixmap(QStringLiteral(":/velsync/background.png")));

    lblTitle = MakeLabel(this, "lblTitle", QRect(0, 24, ClientWidth, 32), 19, true);
    Label2 = MakeLabel(this, "Label2", QRect(0, (ClientHeight - 40) / 2, ClientWidth, 40), 24, true);
    Label2->setText(QStringLiteral("系统正在启动. . . "));
    Label1 = MakeLabel(this, "Label1", QRect(0, ClientHeight - 36, ClientWidth, 20), 12, false);

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    // The left edge is 417 - 17 - 4 = 396, so the cross keeps four pixels from the right and upper
    // borders.
    Image2->setGeometry(ClientWidth - CloseSize - 4, 4, CloseSize, CloseSize);
    Image2->setPixmap(ClosePicture());
    Image2->setCursor(Qt::PointingHandCursor);
    // QLabel has no click signal, so eventFilter picks the mouse release out of its events.
    Image2->installEventFilter(this);
}

bool TfrmUpdateClient::FormCreate(QString& Error)
{
    FDistribution = std::make_unique<TSoftDistribution>();
    if (!FDistribution->LoadFromFile(QDir(FAppDir).filePath(QStringLiteral("Distribution.dst")), &Error))
        return false;
    // Read once, before anything is downloaded: an update cannot change them.
    FSettings = TUpdateSettings::Load(FAppDir);
    FSignature.emplace(TCodeSignature::FromSettings(FAppDir));
    lblTitle->setText(FDistribution->SoftName);
    setWindowTitle(FDistribution->SoftName);
    Wait(CreateWaitMs);
    // Items() dereferences this pointer and may be called only from here on.
    FItems = std::make_unique<TUpdateItems>();
    Label1->setText(FDistribution->CompanyName);
    Wait(CreateWaitMs);
    // On a free area of 1920 by 1080 the centre is (959, 539) and the window's own is (208, 171),
    // so it moves to (751, 368).
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    Timer1.setInterval(StartDelayMs);
    Timer1.start();
    return true;
}

// Pauses in a nested event loop, so timers and paint events are still served meanwhile. Zero or a
// negative time returns at once.
void TfrmUpdateClient::Wait(int ms)
{
    if (ms <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void TfrmUpdateClient::ShowStatus(const QString& Text)
{
    Label2->setText(Text);
}

void TfrmUpdateClient::Timer1Timer()
{
    // The timer repeats by default, and a second tick would start another run over the first.
    Timer1.stop();
    RunUpdate();
}

void TfrmUpdateClient::RunUpdate()
{
    FWorker = std::make_unique<TUpdateWorker>(FAppDir, TUpdateServer::FromDistribution(*FDistribution), FSettings.FtpPassword,
        *FSignature, *FItems);
    // Done before the thread starts, while no other thread can be reading the worker's fields.
    if (ConfigureWorker)
        ConfigureWorker(*FWorker);
    FWorker->moveToThread(&FThread);
    TUpdateWorker* w = FWorker.get();
    connect(w, &TUpdateWorker::Status, this, &TfrmUpdateClient::ShowStatus);
    // Giving this as the context makes the lambda run in the window's thread; a QTimer must be
    // started from the thread it lives in.
    connect(w, &TUpdateWorker::DownloadsStarted, this, [this] { Timer2.start(AnimationMs); });
    connect(w, &TUpdateWorker::DownloadsEnded, &Timer2, &QTimer::stop);
    connect(w, &TUpdateWorker::WorkBegin, this, [this] { FWorking = true; });
    connect(w, &TUpdateWorker::WorkEnd, this, [this] { FWorking = false; });
    connect(w, &TUpdateWorker::Finished, this, &TfrmUpdateClient::WorkerFinished);
    FRunning = true;
    FThread.start();
    // Queued, so the run executes in FThread; a direct call would block the window until it ended.
    QMetaObject::invokeMethod(w, &TUpdateWorker::RunUpdate, Qt::QueuedConnection);
}

void TfrmUpdateClient::WorkerFinished(bool Ok)
{
    // Finished is the last thing the worker's slot emits, so the wait is short. After it no other
    // thread uses the worker or the items.
    FThread.quit();
    FThread.wait();
    FRunning = false;
    FWorking = false;
    // A run that stopped early did not emit DownloadsEnded, and its animation would otherwise
    // overwrite the final text.
    Timer2.stop();
    ShowStatus(QStringLiteral("更新完成."));
    Launch(FAppDir);
    Q_EMIT RunFinished(Ok);
    close();
}

// The label's text is itself the animation state: no dot, one, two, three, then none again. Other
// text, such as the status of the list check, falls to the last branch and starts the cycle.
void TfrmUpdateClient::Timer2Timer()
{
    static const QString base = QStringLiteral("正在更新");
    const QString t = Label2->text();
    if (t == base)
        Label2->setText(base + QStringLiteral(" ."));
    else if (t == base + QStringLiteral(" ."))
        Label2->setText(base + QStringLiteral(" . ."));
    else if (t == base + QStringLiteral(" . ."))
        Label2->setText(base + QStringLiteral(" . . ."));
    else
        Label2->setText(base);
}

void TfrmUpdateClient::Image2Click()
{
    if (!ConfirmBox(this, QStringLiteral("程序正在更新,是否中断操作?")))
        return;
    // Tested after the answer, because the question box runs its own event loop and the run can
    // start or end while it is open.
    if (FRunning) {
        // The run ends as after a failed download and still starts the
        // terminal; the window closes when it reports back.
        FWorker->Abort();
        return;
    }
    // Without this, a start still pending could begin a run after the window was closed.
    Timer1.stop();
    close();
}

bool TfrmUpdateClient::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Image2 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // Queued: the question box must not run inside the label's handler.
        QMetaObject::invokeMethod(this, &TfrmUpdateClient::Image2Click, Qt::QueuedConnection);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
