// velsync against a hostile update server: the list and the bytes can be
// anything, yet what the installation trusts stays, nothing unchecked is
// installed, every run ends in bounded time and the terminal still starts.
#include "FtpTestServer.h"
#include "TestSigning.h"
#include "UpdateTestFiles.h"
#include "UUpdateTools.h"
#include "UfrmUpdateClient.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using updtest::Md5;

// Gives a marker for a file that can't be opened, so it is told apart from an empty one in
// comparisons.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Waits in an event loop, so timers and process events keep being handled meanwhile.
void WaitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A terminal that notes its start in the file "started" of its folder.
QByteArray Terminal(const char* tag) { return QByteArray("#!/bin/sh\necho ") + tag + " >> started\n"; }

// Each script appends its tag, so the file shows which terminal ran and also whether it ran twice.
const QByteArray OldTerminal = Terminal("old");
const QByteArray NewTerminal = Terminal("new");
const QByteArray AttackerTerminal = Terminal("attacker");
const QByteArray NewData = "new data";
// At the one byte per second set in SetUp, these 64 bytes would take about a minute.
const QByteArray TrickleData(64, 't');

// One line of the update list. Nothing ties the values to the real file, and a FileSize of 0
// leaves the size unknown.
struct TEntry {
    QString FileName;
    QString SourcePath;
    int FileSize;
    QString CheckSum;
};

// An entry whose size and digest are those of Bytes, as an attacker who
// writes the list would give them.
TEntry Listed(const char* fileName, const char* sourcePath, const QByteArray& bytes)
{
    return { QString::fromLatin1(fileName), QString::fromLatin1(sourcePath), int(bytes.size()), Md5(bytes) };
}

// What one run of the updater showed, passed to the case's Check.
struct TOutcome {
    bool Ok = false;
    qint64 ElapsedMs = 0;   // from the start of the program to the launch
    qint64 PeakGrowth = 0;  // the most the program folder grew during the run
    QString LastError;      // of the FTP client
};

// One start of the updater and what must hold after it. Data defaults to the installed content, so
// a case names it only when the update is meant to change it.
struct TRun {
    std::vector<TEntry> List;
    bool Ok;
    QByteArray Started;                // what the launched terminal noted; empty: nothing ran
    QByteArray Data = "old data";      // data.dat afterwards
};

// Runs share one installation, so a later run starts from what the earlier one left. Configure
// applies to every run, Check only to the last.
struct TCase {
    const char* What;
    std::vector<TRun> Runs;
    std::function<void(TUpdateWorker&)> Configure = [](TUpdateWorker&) { };
    std::function<void(const TOutcome&)> Check = [](const TOutcome&) { };
    // With another name than client.lst the run's List is not published; the list written in SetUp
    // is used.
    const char* ListName = "client.lst";
    // Runs after the program has started, before its update run.
    std::function<void()> AfterStart = [] { };
};

// Holds a server folder and an installation with two signers: the operator, whose certificate the
// installation pins, and another with the same name but a different key. A test calls Install,
// publishes a list, then runs the updater, in that order.
class HostileServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (TFtpTestServer::FindPython().isEmpty())
            GTEST_SKIP() << "python3 with pyftpdlib is not installed";
        ASSERT_TRUE(FServerDir.isValid());
        PutOnServer("", "operator.crt", testsign::CertBytes(FAttacker, true));
        PutOnServer("", "velsync.ini", "[CodeSign]\nCertificate=operator.crt\n[FTP]\nPassword=attackerpwd\n");
        // The server offers two signed terminals: the root folder has the one from the other
        // signer, the folder "good" the operator's. The signature goes beside each as velquor.p7s.
        testsign::SignFile(PutOnServer("", "velquor", AttackerTerminal), FAttacker);
        testsign::SignFile(PutOnServer("good", "velquor", NewTerminal), FOperator);
        PutOnServer("", "data.dat", NewData);
        // Empty on disk; the server option below makes it a stream without end.
        PutOnServer("", "endless.dat", "");
        PutOnServer("", "trickle.dat", TrickleData);
        // The entry itself is in order, so only the slow delivery of the list can make its run
        // fail.
        PublishList("slowlist.lst", { Listed("data.dat", "", NewData) });
        QStringList options;
        // curl itself stops at the size the server announces; a server that
        // announces more than the list leaves only the updater's own caps.
        options << TFtpTestServer::Endless(RemoteUpdatePath({}, "endless.dat"), qint64(1) << 40)
                << TFtpTestServer::Pace(RemoteUpdatePath({}, "endless.dat"), 16 * 1024, 5)
                << TFtpTestServer::Pace(RemoteUpdatePath({}, "trickle.dat"), 1, 1000)
                << TFtpTestServer::Pace("slowlist.lst", 1, 1000);
        ASSERT_TRUE(FServer.Start(FServerDir.path(), options));
    }

    // Returns the full path, so the file can be passed straight on to SignFile.
    QString PutOnServer(const char* sourcePath, const char* fileName, const QByteArray& bytes)
    {
        const QString path = QDir(FServerDir.path()).filePath(RemoteUpdatePath(sourcePath, fileName));
        testsign::WriteBytes(path, bytes);
        return path;
    }
    void PublishList(const char* name, const std::vector<TEntry>& entries)
    {
        // Written with the updater's own list class, so the file has the format it reads.
        TUpdateItems items;
        for (const TEntry& e : entries) {
            auto* it = static_cast<TUpdateItem*>(items.Add());
            it->FFileName = e.FileName;
            it->FSourcePath = e.SourcePath;
            it->FFileSize = e.FileSize;
            it->FCheckSum = e.CheckSum;
        }
        items.SetFileName(QDir(FServerDir.path()).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(items.SaveToFile());
    }

    QString App(const QString& name) const { return QDir(FAppDir->path()).filePath(name); }
    // A terminal installation whose settings pin the operator's certificate.
    void Install(const char* listName)
    {
        // Replaces the previous case's folder, which is deleted with it, so no case sees another's
        // files. App() can be used only from here on.
        FAppDir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(FAppDir->isValid());
        // The port is known only once the server runs, so Install can't come before the start in
        // SetUp.
        testsign::WriteBytes(App("Distribution.dst"),
            updtest::DistributionBytes({ { "SoftName", QStringLiteral("Velquor") }, { "UpdateHost", QStringLiteral("127.0.0.1") },
                                           { "ClientUpdateFile", QString::fromLatin1(listName) } },
                { { "UpdatePort", FServer.Port } }));
        // The fingerprint is what ties this installation to the operator's key; the certificate's
        // name alone would fit both signers.
        testsign::WriteBytes(App("velsync.ini"),
            QByteArray("[FTP]\nPassword=") + TFtpTestServer::Password + "\n[CodeSign]\nFingerprint="
                + testsign::CertFingerprint(FOperator).toLatin1() + "\n");
        testsign::WriteCert(App("operator.crt"), FOperator);
        testsign::WriteBytes(App("velquor"), OldTerminal);
        ASSERT_TRUE(QFile::setPermissions(App("velquor"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // Signed last, as the signature covers the bytes written above.
        testsign::SignFile(App("velquor"), FOperator);
        testsign::WriteBytes(App("data.dat"), "old data");
    }
    // Bytes on disk under the program folder: its files, and the files this
    // process holds open there that have no name yet (downloads in flight
    // are written to unnamed temporary files until they are checked).
    qint64 FolderBytes() const
    {
        qint64 n = 0;
        QDirIterator it(FAppDir->path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            n += QFileInfo(it.next()).size();
        // The links under /proc/self/fd show resolved paths, so the folder's path has to be
        // resolved as well. The slash at the end keeps out a sibling folder whose name starts the
        // same way.
        const QString prefix = QDir(FAppDir->path()).canonicalPath() + QLatin1Char('/');
        for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System)) {
            // Linux adds this ending to the link of an open file that has no name in a folder.
            // Named files are left out here because the first loop has counted them.
            const QString target = fd.symLinkTarget();
            if (target.startsWith(prefix) && target.endsWith(QLatin1String(" (deleted)")))
                n += fd.size();
        }
        return n;
    }

    // One start of the updater with its real launch of the terminal.
    TOutcome RunUpdater(const TCase& c)
    {
        TOutcome out;
        QElapsedTimer clock;
        clock.start();
        TfrmUpdateClient form(FAppDir->path());
        // No pauses, and every question is answered with no, so a run needs no user and its time
        // is that of the update.
        form.CreateWaitMs = 0;
        form.StartDelayMs = 0;
        form.ConfirmBox = [](QWidget*, const QString&) { return false; };
        form.ConfigureWorker = c.Configure;
        // Notes the time, then does the real launch, so the start of the terminal itself is
        // tested.
        form.Launch = [&](const QString& dir) {
            out.ElapsedMs = clock.elapsed();
            LaunchTerminal(dir);
        };
        QString error;
        EXPECT_TRUE(form.FormCreate(error)) << error.toStdString();
        // FormCreate has taken in the settings by now. Changes made here reach the disk but must
        // not reach the run.
        c.AfterStart();
        // Measured after AfterStart, so files changed there don't count as growth of the run.
        const qint64 base = FolderBytes();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] { out.PeakGrowth = std::max(out.PeakGrowth, FolderBytes() - base); });
        // Samples the folder every millisecond while the loop runs; the peak is the highest
        // sample.
        poll.start(1);
        QEventLoop loop;
        bool finished = false;
        // Connected before the loop starts. The flag tells a real end from the 60-second timer,
        // which quits the same loop.
        QObject::connect(&form, &TfrmUpdateClient::RunFinished, &loop, [&](bool ok) {
            out.Ok = ok;
            finished = true;
            loop.quit();
        });
        QTimer::singleShot(60000, &loop, &QEventLoop::quit); // safety net only
        loop.exec();
        EXPECT_TRUE(finished) << c.What;
        if (form.Worker())
            out.LastError = form.Worker()->FtpClient().LastError();
        return out;
    }

    // What the launched terminal noted, once it had the time to note it.
    QByteArray Started(const QByteArray& expected)
    {
        const auto noted = [this] {
            const QByteArray s = ReadAll(App("started"));
            return s == "<missing>" ? QByteArray() : s;
        };
        // Polls for up to 5 seconds (250 times 20 ms), as the terminal is a separate process that
        // may write after the updater has finished. It ends early once the expected text is there.
        for (int i = 0; i < 250 && noted() != expected; ++i)
            WaitMs(20);
        // With nothing expected the loop above ends at once, so this wait gives the check its
        // meaning.
        if (expected.isEmpty())
            WaitMs(300); // nothing is due: give a wrong start the time to show
        return noted();
    }

    void RunCase(const TCase& c)
    {
        Install(c.ListName);
        for (size_t r = 0; r < c.Runs.size(); ++r) {
            const TRun& run = c.Runs[r];
            const std::string what = std::string(c.What) + ", run " + std::to_string(r + 1);
            if (std::string(c.ListName) == "client.lst")
                PublishList("client.lst", run.List);
            // Clears the notes of the run before, so each run is judged by its own start.
            QFile::remove(App("started"));
            // Both files are read before the run, to show afterwards that the update did not touch
            // them.
            const QByteArray cert = ReadAll(App("operator.crt"));
            const QByteArray ini = ReadAll(App("velsync.ini"));
            const TOutcome out = RunUpdater(c);
            EXPECT_EQ(out.Ok, run.Ok) << what << ": " << out.LastError.toStdString();
            EXPECT_EQ(Started(run.Started), run.Started) << what;
            EXPECT_EQ(ReadAll(App("data.dat")), run.Data) << what;
            if (r == 0) {
                EXPECT_EQ(ReadAll(App("operator.crt")), cert) << what;
                EXPECT_EQ(ReadAll(App("velsync.ini")), ini) << what;
            }
            // Holds for every run, whatever its result: the terminal signed by the other key never
            // takes the installed place, and no partial download stays behind.
            EXPECT_NE(ReadAll(App("velquor")), AttackerTerminal) << what;
            EXPECT_TRUE(QDir(FAppDir->path()).entryList({ "*.part" }, QDir::Files | QDir::Hidden).isEmpty()) << what;
            if (r + 1 == c.Runs.size())
                c.Check(out);
        }
        EXPECT_EQ(ReadAll(App("operator.crt")), testsign::CertBytes(FOperator, true)) << c.What;
    }

    testsign::TSigner FOperator = testsign::MakeSigner("Operator");
    testsign::TSigner FAttacker = testsign::MakeSigner("Operator"); // same name, other key
    QTemporaryDir FServerDir;
    std::unique_ptr<QTemporaryDir> FAppDir;
    // Declared after the folders, so it is destroyed first and the server stops before its folder
    // is removed.
    TFtpTestServer FServer;
};

TEST_F(HostileServer, TrustFilesIntegrityAndTimeBoundsHold)
{
    // The signature made in SetUp for the terminal in the server's root folder.
    const QByteArray attackerSig = ReadAll(QDir(FServerDir.path()).filePath(RemoteUpdatePath({}, "velquor.p7s")));
    // Entries made by Listed carry the true size and digest, so those checks pass and a refusal
    // must come from the rules on trust. The others break one value at a time: "new data" has 8
    // bytes and is listed with 5, with 11, or with another text's digest. A refused run leaves
    // data.dat alone and starts the old terminal, except where the program itself was refused.
    const std::vector<TCase> cases {
        { "certificate swap, then a terminal signed by the other certificate",
            { { { Listed("operator.crt", "", testsign::CertBytes(FAttacker, true)) }, false, "old\n" },
                // The refused program leaves no terminal behind, so nothing starts.
                { { Listed("velquor", "", AttackerTerminal) }, false, "" } },
            [](TUpdateWorker&) { },
            [this](const TOutcome&) { EXPECT_FALSE(QFileInfo::exists(App("velquor"))); } },
        { "settings swap", { { { Listed("velsync.ini", "", "[CodeSign]\nCertificate=operator.crt\n[FTP]\nPassword=attackerpwd\n") }, false, "old\n" } } },
        { "signature entry", { { { Listed("velquor.p7s", "", attackerSig) }, false, "old\n" } },
            [](TUpdateWorker&) { },
            [this](const TOutcome&) { EXPECT_NE(ReadAll(App("velquor.p7s")), ReadAll(QDir(FServerDir.path()).filePath(RemoteUpdatePath({}, "velquor.p7s")))); } },
        { "MD5 mismatch", { { { { "data.dat", "", int(NewData.size()), Md5("other data") } }, false, "old\n" } } },
        { "longer than the list's size", { { { { "data.dat", "", int(NewData.size()) - 3, Md5(NewData) } }, false, "old\n" } },
            [](TUpdateWorker&) { },
            [](const TOutcome& o) { EXPECT_EQ(o.LastError.toStdString(), "file too large"); } },
        { "shorter than the list's size", { { { { "data.dat", "", int(NewData.size()) + 3, Md5(NewData) } }, false, "old\n" } } },
        { "endless stream of unknown size", { { { { "endless.dat", "", 0, Md5("x") } }, false, "old\n" } },
            [](TUpdateWorker& w) { w.MaxUnknownFileSize = 256 * 1024; },
            [](const TOutcome& o) {
                // A listed size of 0 sets no limit, so MaxUnknownFileSize does, here 256 KiB. The
                // folder may not grow beyond it even for a moment.
                EXPECT_EQ(o.LastError.toStdString(), "file too large");
                EXPECT_LE(o.PeakGrowth, 256 * 1024);
            } },
        { "endless stream of listed size", { { { { "endless.dat", "", 4096, Md5("x") } }, false, "old\n" } },
            [](TUpdateWorker&) { },
            [](const TOutcome& o) {
                // Here the listed size is the limit. The server sends 16 KiB at a time, so the
                // first piece already exceeds 4096 bytes and must not be written whole.
                EXPECT_EQ(o.LastError.toStdString(), "file too large");
                EXPECT_LE(o.PeakGrowth, 4096);
            } },
        { "trickled file", { { { Listed("trickle.dat", "", TrickleData) }, false, "old\n" } },
            [](TUpdateWorker& w) { w.FtpClient().LowSpeedSeconds = 1; },
            [](const TOutcome& o) {
                // One second below the speed limit ends the transfer, long before the minute the
                // file would need.
                EXPECT_TRUE(o.LastError.contains(QStringLiteral("too slow"))) << o.LastError.toStdString();
                EXPECT_LT(o.ElapsedMs, 8000);
            } },
        { "trickled list", { { {}, false, "old\n" } },
            [](TUpdateWorker& w) { w.RunDeadlineMs = 2000; },
            [](const TOutcome& o) {
                // The list comes at one byte per second, so the run is still reading it when the 2
                // seconds are over.
                EXPECT_EQ(o.LastError, QStringLiteral("run deadline passed"));
                EXPECT_LT(o.ElapsedMs, 2000 + 2000) << "the deadline and a little for the launch";
            },
            "slowlist.lst" },
        { "legitimate update", { { { Listed("velquor", "good", NewTerminal), Listed("data.dat", "", NewData) }, true, "new\n", NewData } },
            [](TUpdateWorker&) { },
            [this](const TOutcome&) {
                // The list names only the program and the data file and carries no file mode. The
                // matching signature must arrive with the program all the same, and the program
                // must be executable afterwards.
                EXPECT_EQ(ReadAll(App("velquor")), NewTerminal);
                EXPECT_TRUE(QFileInfo(App("velquor")).isExecutable());
                EXPECT_EQ(ReadAll(App("velquor.p7s")), ReadAll(QDir(FServerDir.path()).filePath(RemoteUpdatePath("good", "velquor.p7s"))));
            } },
    };
    for (const TCase& c : cases)
        RunCase(c);
}

// Does its steps by hand instead of calling RunCase, which requires certificate and settings to be
// unchanged after the first run.
TEST_F(HostileServer, TrustIsFixedAtTheStartOfTheProgram)
{
    // Certificate and settings change on disk after the start (no pin any
    // more, the attacker's certificate): the run still trusts what it read.
    const TCase c { "trust files changed after the start", { { { Listed("velquor", "", AttackerTerminal) }, false, "" } },
        [](TUpdateWorker&) { }, [](const TOutcome&) { }, "client.lst",
        [this] {
            // Puts the other signer's certificate in place and drops the fingerprint, so the
            // offered terminal would fit the files now on disk. The password stays, so the
            // download still works.
            testsign::WriteCert(App("operator.crt"), FAttacker);
            testsign::WriteBytes(App("velsync.ini"), QByteArray("[FTP]\nPassword=") + TFtpTestServer::Password + "\n");
        } };
    Install(c.ListName);
    PublishList("client.lst", c.Runs[0].List);
    const TOutcome out = RunUpdater(c);
    // Refused by the certificate read at the start. As with any refused program, no terminal is
    // left and nothing is launched.
    EXPECT_FALSE(out.Ok);
    EXPECT_EQ(Started({}), QByteArray());
    EXPECT_FALSE(QFileInfo::exists(App("velquor")));
}

} // namespace
