/*
 * Drives the update client's splash form through its object names, signals and replaceable hooks,
 * with a temporary folder standing for the program folder. A test writes the distribution file,
 * builds the form with recorders in place of the launcher and the question box, calls FormCreate
 * and lets the event loop carry the run to RunFinished. The recorders then show which folder was
 * launched and what was asked. Runs that really transfer use a local FTP server whose port goes
 * into the distribution file, so the server must be started before that file is written.
 */
#include "FtpTestServer.h"
#include "TestSigning.h"
#include "UpdateTestFiles.h"
#include "UUpdateSettings.h"
#include "UUpdateTools.h"
#include "UfrmUpdateClient.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using updtest::DistributionBytes;
using updtest::Md5;

// Waits in a nested event loop, so timers and queued calls of the form are handled meanwhile; a
// plain sleep would hold them back.
void WaitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void Click(QWidget* w)
{
    // A release alone is enough for the form's picture to count as clicked. The point (5, 5) lies
    // inside the 17 by 17 close picture.
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers at once, so the handler has returned before this function does; the event
    // can live on the stack.
    QCoreApplication::sendEvent(w, &up);
}

class UpdateClientForm : public ::testing::Test {
protected:
    // The text settings and the numeric port go in as two separate lists. The list names written
    // here are the ones the server side has to publish.
    void WriteDistribution(int port)
    {
        testsign::WriteBytes(App("Distribution.dst"),
            DistributionBytes({ { "SoftName", QStringLiteral("科瓦交易系统") }, { "CompanyName", QStringLiteral("科瓦公司") },
                                  { "UpdateHost", QStringLiteral("127.0.0.1") }, { "ClientUpdateFile", QStringLiteral("client.lst") },
                                  { "AdminUpdateFile", QStringLiteral("admin.lst") }, { "ManageUpdateFile", QStringLiteral("manage.lst") } },
                { { "UpdatePort", port } }));
    }
    QString App(const QString& name) const { return QDir(FAppDir.path()).filePath(name); }
    // The hooks capture the fixture, so the form must not outlive it. FAnswer is read when a
    // question comes up, which lets a test change the reply between two clicks. A start delay of
    // 60000 keeps the run from beginning within a test.
    std::unique_ptr<TfrmUpdateClient> MakeForm(int startDelayMs = 0)
    {
        auto f = std::make_unique<TfrmUpdateClient>(FAppDir.path());
        f->CreateWaitMs = 0;
        f->StartDelayMs = startDelayMs;
        f->Launch = [this](const QString& dir) { FLaunched << dir; };
        f->ConfirmBox = [this](QWidget*, const QString& text) {
            FQuestions << text;
            return FAnswer;
        };
        return f;
    }
    // Runs the event loop until the form reports the end of its run.
    bool WaitForRun(TfrmUpdateClient& f, bool& ok)
    {
        QEventLoop loop;
        bool done = false;
        // The loop is the context object, so the connection dies with it and the references to ok
        // and done cannot be used after the return. The signal is not remembered: this connect
        // must come before the event loop gets a chance to run the update.
        QObject::connect(&f, &TfrmUpdateClient::RunFinished, &loop, [&](bool r) { ok = r; done = true; loop.quit(); });
        QTimer::singleShot(30000, &loop, &QEventLoop::quit); // safety net only
        loop.exec();
        // False means the timer ended the wait, in which case ok still holds the caller's value.
        return done;
    }
    // Returns null when no child has both this name and this type.
    template <class T> T* Find(TfrmUpdateClient& f, const char* name) { return f.findChild<T*>(QString::fromLatin1(name)); }

    QTemporaryDir FAppDir;
    QStringList FLaunched;
    QStringList FQuestions;
    bool FAnswer = true;
};

TEST_F(UpdateClientForm, ShowsTheSplashAsDesigned)
{
    WriteDistribution(21);
    auto f = MakeForm(60000);
    QString error;
    ASSERT_TRUE(f->FormCreate(error)) << error.toStdString();
    EXPECT_EQ(f->size(), QSize(417, 344));
    EXPECT_TRUE(f->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(f->palette().color(QPalette::Window), QColor(0x26, 0x4E, 0x6B));
    EXPECT_EQ(f->windowTitle(), QStringLiteral("科瓦交易系统"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName()); // nothing appended to captions
    struct TCase {
        const char* name;
        QString text;
        int pixelSize;
        bool bold;
    } cases[] = {
        { "lblTitle", QStringLiteral("科瓦交易系统"), 19, true },
        { "Label2", QStringLiteral("系统正在启动. . . "), 24, true },
        { "Label1", QStringLiteral("科瓦公司"), 12, false },
    };
    // The texts of lblTitle and Label1 come from the distribution file; Label2 still has its
    // starting text because the delayed run has not touched it.
    for (const TCase& c : cases) {
        QLabel* l = Find<QLabel>(*f, c.name);
        ASSERT_NE(l, nullptr) << c.name;
        EXPECT_EQ(l->text(), c.text) << c.name;
        EXPECT_EQ(l->font().pixelSize(), c.pixelSize) << c.name;
        EXPECT_EQ(l->font().bold(), c.bold) << c.name;
        EXPECT_EQ(l->font().family(), QStringLiteral("华文楷体")) << c.name;
        EXPECT_EQ(l->alignment(), Qt::AlignCenter) << c.name;
    }
    QLabel* image1 = Find<QLabel>(*f, "Image1");
    ASSERT_NE(image1, nullptr);
    EXPECT_EQ(image1->geometry(), QRect(0, 0, 417, 344));
    // The program carries its own background picture, of the window's size
    // and in the window's blue-grey.
    const QPixmap picture = image1->pixmap();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(417, 344));
    // One sample near the left edge stands for the whole picture: more blue than red, and in the
    // darker half of the 0 to 255 lightness range.
    const QColor middle = picture.toImage().pixelColor(20, 150);
    EXPECT_GT(middle.blue(), middle.red());
    EXPECT_LT(middle.lightness(), 128); // white text stays readable
    QLabel* close = Find<QLabel>(*f, "Image2");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->size(), QSize(17, 17));
    EXPECT_EQ(close->cursor().shape(), Qt::PointingHandCursor);
    // Integer halves give 208 and 172, so the close picture must begin in the upper right quarter.
    EXPECT_GT(close->x(), 417 / 2);
    EXPECT_LT(close->y(), 344 / 2);
}

TEST_F(UpdateClientForm, MissingDistributionStopsBeforeAnything)
{
    auto f = MakeForm();
    QString error;
    EXPECT_FALSE(f->FormCreate(error));
    EXPECT_TRUE(error.contains(QStringLiteral("Distribution.dst")));
    // With a start delay of 0, a run scheduled in spite of the failure would begin within this
    // wait.
    WaitMs(30);
    EXPECT_FALSE(f->IsRunning());
    EXPECT_TRUE(FLaunched.isEmpty());
}

// The next text depends on the current text alone, so the timer slot can be called without
// FormCreate. From the bare text it adds one, two, then three dots and falls back to the bare
// text.
TEST_F(UpdateClientForm, StatusAnimationCycles)
{
    auto f = MakeForm();
    QLabel* status = Find<QLabel>(*f, "Label2");
    const QString base = QStringLiteral("正在更新");
    const std::pair<QString, QString> steps[] = {
        { QStringLiteral("检查系统更新"), base },
        { base, base + " ." },
        { base + " .", base + " . ." },
        { base + " . .", base + " . . ." },
        { base + " . . .", base },
    };
    for (const auto& [from, to] : steps) {
        status->setText(from);
        // The slot is found by name and runs directly in this thread, so the label can be read on
        // the next line.
        QMetaObject::invokeMethod(f.get(), "Timer2Timer");
        EXPECT_EQ(status->text(), to) << from.toStdString();
    }
}

TEST_F(UpdateClientForm, CloseBeforeTheRunEndsWithoutUpdatingOrLaunching)
{
    WriteDistribution(21);
    auto f = MakeForm(60000);
    QString error;
    ASSERT_TRUE(f->FormCreate(error));
    f->show();
    // The question is asked even though the run is still waiting for its start delay. The first
    // click is answered No and must leave the form open, the second is answered Yes.
    FAnswer = false;
    Click(Find<QLabel>(*f, "Image2"));
    WaitMs(20);
    EXPECT_EQ(FQuestions, QStringList { QStringLiteral("程序正在更新,是否中断操作?") });
    EXPECT_TRUE(f->isVisible()) << "No: nothing happens";
    FAnswer = true;
    Click(Find<QLabel>(*f, "Image2"));
    WaitMs(20);
    EXPECT_FALSE(f->isVisible());
    EXPECT_FALSE(f->IsRunning());
    EXPECT_TRUE(FLaunched.isEmpty());
}

TEST_F(UpdateClientForm, UnreachableServerStillStartsTheTerminal)
{
    WriteDistribution(1); // nothing listens on port 1
    auto f = MakeForm();
    QString error;
    ASSERT_TRUE(f->FormCreate(error));
    f->show();
    // Starts as true so that the false expected below can only come from the signal.
    bool ok = true;
    ASSERT_TRUE(WaitForRun(*f, ok));
    EXPECT_FALSE(ok);
    EXPECT_EQ(Find<QLabel>(*f, "Label2")->text(), QStringLiteral("更新完成."));
    EXPECT_EQ(FLaunched, QStringList { FAppDir.path() });
    EXPECT_FALSE(f->isVisible());
}

class UpdateClientFormRun : public UpdateClientForm {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so no test here starts a server
        // that cannot exist.
        if (TFtpTestServer::FindPython().isEmpty())
            GTEST_SKIP() << "python3 with pyftpdlib is not installed";
        testsign::WriteBytes(App("velsync.ini"), QByteArray("[FTP]\nPassword=") + TFtpTestServer::Password + "\n");
    }
    // Publishes a single file and the client list naming it. The digest is taken from the same
    // bytes, so a complete download matches its entry.
    void Publish(const QByteArray& content)
    {
        const QString remote = QDir(FServerDir.path()).filePath(RemoteUpdatePath({}, QStringLiteral("data.dat")));
        testsign::WriteBytes(remote, content);
        TUpdateItems items;
        auto* it = static_cast<TUpdateItem*>(items.Add());
        it->FFileName = QStringLiteral("data.dat");
        it->FCheckSum = Md5(content);
        items.SetFileName(QDir(FServerDir.path()).filePath("client.lst"));
        ASSERT_TRUE(items.SaveToFile());
    }
    QTemporaryDir FServerDir;
    TFtpTestServer FServer;
};

TEST_F(UpdateClientFormRun, UpdatesWithThePasswordSettingThenLaunches)
{
    ASSERT_TRUE(FServer.Start(FServerDir.path()));
    WriteDistribution(FServer.Port);
    // The presence of this program makes the folder a client installation, which selects
    // client.lst.
    testsign::WriteBytes(App("velquor"), "terminal");
    Publish("fresh data");
    auto f = MakeForm();
    QString error;
    ASSERT_TRUE(f->FormCreate(error));
    f->show();
    bool ok = false;
    ASSERT_TRUE(WaitForRun(*f, ok));
    EXPECT_TRUE(ok);
    QFile data(App("data.dat"));
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    EXPECT_EQ(data.readAll(), "fresh data");
    EXPECT_EQ(Find<QLabel>(*f, "Label2")->text(), QStringLiteral("更新完成."));
    EXPECT_EQ(FLaunched.size(), 1);
    EXPECT_FALSE(f->isVisible());
}

TEST_F(UpdateClientFormRun, ConfirmedCloseAbortsTheTransferAndStillLaunches)
{
    // At 1024 bytes a chunk the 4 MiB file takes 4096 chunks, so the transfer is still going when
    // the click arrives.
    ASSERT_TRUE(FServer.Start(FServerDir.path(), TFtpTestServer::Pace(RemoteUpdatePath({}, QStringLiteral("data.dat")), 1024, 50)));
    WriteDistribution(FServer.Port);
    testsign::WriteBytes(App("velquor"), "terminal");
    Publish(QByteArray(4 * 1024 * 1024, 'q'));
    auto f = MakeForm();
    TfrmUpdateClient* form = f.get();
    // Click the close picture once the file's transfer (the second) begins.
    f->ConfigureWorker = [form](TUpdateWorker& w) {
        TFtpClient& ftp = w.FtpClient();
        ftp.ConnectTimeoutMs = 3000;
        // The handler already installed is kept and called first; replacing it outright would cut
        // off the worker's own reaction to a beginning transfer.
        auto begin = ftp.OnWorkBegin;
        // Shared, because copying the handler would otherwise give each copy its own counter.
        auto count = std::make_shared<int>(0);
        ftp.OnWorkBegin = [begin, count, form] {
            begin();
            if (++*count == 2)
                QMetaObject::invokeMethod(form, [form] { Click(form->findChild<QLabel*>("Image2")); }, Qt::QueuedConnection);
        };
    };
    QString error;
    ASSERT_TRUE(f->FormCreate(error));
    f->show();
    bool ok = true;
    ASSERT_TRUE(WaitForRun(*f, ok));
    EXPECT_FALSE(ok);
    EXPECT_EQ(FQuestions.size(), 1);
    EXPECT_FALSE(QFile::exists(App("data.dat")));
    // A close during the run still launches, unlike a close before the run, which launches
    // nothing.
    EXPECT_EQ(FLaunched.size(), 1);
    EXPECT_FALSE(f->isVisible());
}

TEST(UpdateSettings, ReadsThePasswordFromTheIniOrDefaultsToEmpty)
{
    QTemporaryDir dir;
    TUpdateSettings s = TUpdateSettings::Load(dir.path());
    EXPECT_TRUE(s.FtpPassword.isEmpty());
    // Group and key are in lower case here and capitalised in the fixture's file; both must be
    // found. The blanks around the value are dropped.
    testsign::WriteBytes(QDir(dir.path()).filePath("velsync.ini"), "[ftp]\npassword = abcdefghijk \n");
    s = TUpdateSettings::Load(dir.path());
    EXPECT_EQ(s.FtpPassword, QStringLiteral("abcdefghijk"));
}

} // namespace
