/*
 * Runs the update worker against a local FTP server, with one temporary folder as the server's
 * root and another as the installation. A test starts the server, stores files and a list on it,
 * builds a worker for the server's port and calls Run, then judges the result by the files in the
 * program folder, the signals and the FTP client's last error. The loaded list lands in the
 * fixture's FItems, which is cleared before another worker uses it. Most tests run the worker in
 * their own thread; the abort test needs a second one.
 */
#include "FtpTestServer.h"
#include "TestSigning.h"
#include "UUpdateTools.h"
#include "UUpdateWorker.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The marker text tells a file that cannot be opened from one that is empty.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A port on 127.0.0.1 where nobody listens (bound, then released).
int ClosedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed structure leaves the port at 0, which lets the system choose a free one;
    // getsockname then reads the choice back. Without a listen call, connections to it are
    // refused.
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// Gives lower-case digits; one test turns them to upper case to show that case does not matter.
QString Md5(const QByteArray& b) { return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Md5).toHex()); }

// Counts a signal's emissions and keeps the last string or Boolean it carried.
struct TSpy {
    int Count = 0;
    QStringList Texts;
    bool Last = false;
    template <class Sig> TSpy(TUpdateWorker* w, Sig sig)
    {
        // The generic lambda fits signals with different arguments, and a single argument picks
        // the Note overload by its type. The direct connection updates the spy during the
        // emission. It lasts as long as the worker, so the spy must live until the worker's last
        // signal.
        QObject::connect(w, sig, w, [this](auto... a) {
            ++Count;
            if constexpr (sizeof...(a) == 1)
                Note(a...);
        }, Qt::DirectConnection);
    }
    void Note(const QString& t) { Texts << t; }
    void Note(bool b) { Last = b; }
};

// Initialised by position: the name, the folder on the server, the folder below the installation,
// then the digest.
struct TEntry {
    QString FileName;
    QString SourcePath;
    QString DesPath;
    QString CheckSum;
};

class UpdateRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (TFtpTestServer::FindPython().isEmpty())
            GTEST_SKIP() << "python3 with pyftpdlib is not installed";
        ASSERT_TRUE(FServerDir.isValid() && FAppDir.isValid());
        Local("velquor", "old terminal"); // a terminal installation: the client list
    }
    // A failed ASSERT in a helper leaves only the helper, not the test that called it.
    void StartServer(const QStringList& options = {}) { ASSERT_TRUE(FServer.Start(FServerDir.path(), options)); }

    void Local(const QString& name, const QByteArray& bytes) { testsign::WriteBytes(App(name), bytes); }
    QString App(const QString& name) const { return QDir(FAppDir.path()).filePath(name); }
    // Stores a file on the server under its remote path, backslashes and all.
    QString Remote(const TEntry& e, const QByteArray& bytes)
    {
        // Uses the same path function as the tests' pacing options, so a paced path and the stored
        // file agree. The returned path is what gets signed.
        const QString path = QDir(FServerDir.path()).filePath(RemoteUpdatePath(e.SourcePath, e.FileName));
        testsign::WriteBytes(path, bytes);
        return path;
    }
    // Overwrites an earlier list of the same name, which lets a test publish several in turn. File
    // size and version are left unset.
    void PublishList(const std::vector<TEntry>& entries, const QString& name = QStringLiteral("client.lst"))
    {
        TUpdateItems items;
        for (const TEntry& e : entries) {
            auto* it = static_cast<TUpdateItem*>(items.Add());
            it->FFileName = e.FileName;
            it->FSourcePath = e.SourcePath;
            it->FDesPath = e.DesPath;
            it->FCheckSum = e.CheckSum;
        }
        items.SetFileName(QDir(FServerDir.path()).filePath(name));
        ASSERT_TRUE(items.SaveToFile());
    }
    TUpdateServer Server(int port) const
    {
        return { QStringLiteral("127.0.0.1"), port, QStringLiteral("client.lst"), QStringLiteral("admin.lst"),
            QStringLiteral("manage.lst") };
    }
    std::unique_ptr<TUpdateWorker> MakeWorker(int port = -1, const char* password = TFtpTestServer::Password)
    {
        // A port of -1 means the running server's, read at this moment, so StartServer has to come
        // first. The empty signature settings leave the certificate to be found in the program
        // folder.
        auto w = std::make_unique<TUpdateWorker>(FAppDir.path(), Server(port < 0 ? FServer.Port : port),
            QString::fromLatin1(password), TCodeSignature::ForInstallation(FAppDir.path(), {}, {}), FItems);
        w->FtpClient().ConnectTimeoutMs = 3000;
        w->FtpClient().ReadTimeoutMs = 5000;
        return w;
    }
    // RunUpdate does all its work before it returns. True needs exactly one Finished signal
    // carrying true, so a missing or repeated signal counts as failure too. The local spy is gone
    // afterwards, which is why a worker is run only once.
    bool Run(TUpdateWorker& w)
    {
        TSpy finished(&w, &TUpdateWorker::Finished);
        w.RunUpdate();
        return finished.Count == 1 && finished.Last;
    }

    QTemporaryDir FServerDir;
    QTemporaryDir FAppDir;
    TFtpTestServer FServer;
    TUpdateItems FItems;
};

TEST_F(UpdateRun, BringsChangedAndMissingFilesUpToDate)
{
    StartServer();
    ASSERT_TRUE(QDir(FAppDir.path()).mkdir("lang"));
    // The digest belongs to the local copy while the server holds other bytes, so a needless
    // transfer would show in the content.
    const TEntry same { "same.dat", "", "", Md5("same bytes").toUpper() };
    const TEntry changed { "changed.dat", "upd/data", "", Md5("new bytes") };
    const TEntry missing { "English.lng", "lang", "lang", Md5("language") };
    const TEntry zero { "zero.dat", "", "", Md5("whatever") };
    // Listed but never stored on the server. Like the empty file, it is passed over and the run
    // still succeeds.
    const TEntry absent { "absent.dat", "", "", Md5("whatever") };
    Local("same.dat", "same bytes");
    Remote(same, "server copy differs: it must not be fetched");
    Local("changed.dat", "old bytes");
    Remote(changed, "new bytes");
    Remote(missing, "language");
    Local("zero.dat", "old zero");
    Remote(zero, "");
    // The two entries that yield nothing come last and do not keep the earlier three from being
    // right.
    PublishList({ same, changed, missing, zero, absent });

    auto w = MakeWorker();
    TSpy status(w.get(), &TUpdateWorker::Status);
    TSpy started(w.get(), &TUpdateWorker::DownloadsStarted);
    TSpy ended(w.get(), &TUpdateWorker::DownloadsEnded);
    EXPECT_TRUE(Run(*w));
    ASSERT_EQ(FItems.Count(), 5);
    EXPECT_EQ(ReadAll(App("same.dat")), "same bytes") << "digest equal ignoring case: no transfer";
    EXPECT_EQ(ReadAll(App("changed.dat")), "new bytes");
    EXPECT_EQ(ReadAll(App("lang/English.lng")), "language");
    EXPECT_FALSE(QFileInfo::exists(App("zero.dat"))) << "size 0: passed over, the old copy stays deleted";
    EXPECT_FALSE(QFileInfo::exists(App("absent.dat")));
    EXPECT_EQ(ReadAll(App("velquor")), "old terminal") << "not listed, not touched";
    EXPECT_EQ(status.Texts, QStringList { QStringLiteral("检查系统更新") });
    EXPECT_EQ(started.Count, 1);
    EXPECT_EQ(ended.Count, 1);
    // Hidden files are included so that a temporary download with a leading dot would be found as
    // well.
    EXPECT_TRUE(QDir(FAppDir.path()).entryList({ "*.part" }, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(UpdateRun, ChoosesTheListOfTheInstallation)
{
    StartServer();
    const TEntry e { "marker.dat", "", "", Md5("x") };
    Remote(e, "x");
    struct TCase {
        std::vector<const char*> present;
        const char* list;
    } cases[] = {
        { { "velgard", "velquor" }, "admin.lst" },
        { { "velquor" }, "client.lst" },
        { { "velmoot" }, "manage.lst" },
    };
    for (const TCase& c : cases) {
        // SetUp has already placed velquor, and earlier rounds leave programs and the marker
        // behind; any of them would falsify the next choice.
        for (const char* p : { "velgard", "velquor", "velmoot", "marker.dat" })
            QFile::remove(App(p));
        for (const char* p : c.present)
            Local(p, "program");
        // Only the expected list is on the server. A wrong choice would find no list, which counts
        // as success, so the marker file is what proves the right one was read.
        for (const char* l : { "admin.lst", "client.lst", "manage.lst" })
            QFile::remove(QDir(FServerDir.path()).filePath(l));
        PublishList({ e }, QString::fromLatin1(c.list));
        FItems.Clear();
        auto w = MakeWorker();
        EXPECT_EQ(w->ChooseUpdateList(), QString::fromLatin1(c.list));
        EXPECT_TRUE(Run(*w)) << c.list;
        EXPECT_EQ(ReadAll(App("marker.dat")), "x") << c.list;
    }
}

// Nothing is published here: a missing list is not an error, unlike an unreachable server.
TEST_F(UpdateRun, NoListOnTheServerMeansNothingToDo)
{
    StartServer();
    auto w = MakeWorker();
    EXPECT_TRUE(Run(*w));
    EXPECT_EQ(FItems.Count(), 0);
}

TEST_F(UpdateRun, FirstFailureEndsTheDownloads)
{
    StartServer();
    const TEntry first { "first.dat", "", "", Md5("first") };
    const TEntry third { "third.dat", "", "", Md5("third") };
    Remote(first, "first");
    Remote(third, "third");
    Local("third.dat", "old third");
    // The first three entries have a destination that is missing or not below the program folder.
    // The last has a line break in its source path, and since a line break ends an FTP command,
    // sending it as it stands would issue a second command.
    struct TCase {
        const char* what;
        TEntry failing;
    } cases[] = {
        { "missing destination folder", { "second.dat", "", "nodir", Md5("second") } },
        { "outside the program folder", { "second.dat", "", "../outside", Md5("second") } },
        { "absolute destination", { "second.dat", "", FServerDir.path(), Md5("second") } },
        { "line break in the source path", { "second.dat", "x\r\nDELE first.dat", "", Md5("second") } },
    };
    for (const TCase& c : cases) {
        // Removed so that finding it again proves this round downloaded it before the failure.
        QFile::remove(App("first.dat"));
        // The file does exist on the server, so the failure comes from the entry and not from a
        // missing source.
        Remote(c.failing, "second");
        PublishList({ first, c.failing, third });
        FItems.Clear();
        auto w = MakeWorker();
        TSpy ended(w.get(), &TUpdateWorker::DownloadsEnded);
        EXPECT_FALSE(Run(*w)) << c.what;
        EXPECT_EQ(ReadAll(App("first.dat")), "first") << c.what;
        EXPECT_EQ(ReadAll(App("third.dat")), "old third") << c.what;
        EXPECT_FALSE(QFileInfo::exists(QDir(FAppDir.path()).filePath("../outside/second.dat"))) << c.what;
        // DownloadsEnded belongs to a completed series only; a failure leaves it unsent.
        EXPECT_EQ(ended.Count, 0) << c.what;
    }
}

TEST_F(UpdateRun, RefusesEntriesThatWouldReplaceTrustFiles)
{
    StartServer();
    ASSERT_TRUE(QDir(FAppDir.path()).mkpath("keys"));
    ASSERT_TRUE(QDir(FAppDir.path()).mkpath("lang"));
    // Placed after the refused entry; its absence shows that the run stopped instead of skipping
    // to the next file.
    const TEntry after { "after.dat", "", "", Md5("after") };
    Remote(after, "after");
    struct TCase {
        const char* what;
        TEntry entry;
        const char* local;
    } cases[] = {
        { "configured certificate", { "op.pem", "", "keys", Md5("evil") }, "keys/op.pem" },
        { "certificate by a dotted path", { "op.pem", "", "./keys/.", Md5("evil") }, "keys/op.pem" },
        { "settings file in capitals", { "VELSYNC.INI", "", "", Md5("evil") }, "VELSYNC.INI" },
        { "signature in a subfolder", { "English.lng.P7S", "", "lang", Md5("evil") }, "lang/English.lng.P7S" },
    };
    // None of the targets exists beforehand, so finding one afterwards would mean it was written.
    // The comparison has to see through the detour in "./keys/." and through capitals.
    for (const TCase& c : cases) {
        Remote(c.entry, "evil");
        PublishList({ c.entry, after });
        FItems.Clear();
        // Built by hand because MakeWorker names no certificate, and the first two cases depend on
        // keys/op.pem being configured.
        TUpdateWorker w(FAppDir.path(), Server(FServer.Port), QString::fromLatin1(TFtpTestServer::Password),
            TCodeSignature::ForInstallation(FAppDir.path(), QStringLiteral("keys/op.pem"), {}), FItems);
        EXPECT_FALSE(Run(w)) << c.what;
        EXPECT_FALSE(QFileInfo::exists(App(c.local))) << c.what;
        EXPECT_FALSE(QFileInfo::exists(App("after.dat"))) << c.what << ": the first failure ends the downloads";
    }
}

TEST_F(UpdateRun, RefusesAnOversizedList)
{
    StartServer();
    const TEntry e { "a.dat", "", "", Md5("a") };
    Remote(e, "a");
    PublishList({ e, e, e });
    auto w = MakeWorker();
    // An entry has seven 4-byte fields, 32 digest characters and a 5-character name, 65 bytes;
    // three make 195 and exceed the limit of 100.
    w->MaxListSize = 100;
    EXPECT_FALSE(Run(*w));
    EXPECT_EQ(w->FtpClient().LastError(), QStringLiteral("file too large"));
    EXPECT_FALSE(QFileInfo::exists(App("a.dat")));
}

TEST_F(UpdateRun, KeepsOnlyProgramFilesSignedByTheOperator)
{
    StartServer();
    const testsign::TSigner op = testsign::MakeSigner("Operator");
    // Same name but another key pair, so a check that went by the name alone would accept the
    // wrong signer.
    const testsign::TSigner other = testsign::MakeSigner("Operator");
    testsign::WriteCert(App("operator.crt"), op);
    // The literal is split because E is a hex digit and would be read as part of the escape. The
    // 16 bytes include the closing zero.
    const QByteArray elf("\x7f" "ELF new program", 16);
    const TEntry terminal { "velquor", "bin", "", Md5(elf) };
    testsign::SignFile(Remote(terminal, elf), op);
    // The digest fits the content, which leaves the signature as the only reason to refuse the
    // file.
    const TEntry forged { "velgard", "bin", "", Md5(elf + "x") };
    testsign::SignFile(Remote(forged, elf + "x"), other);
    const TEntry unsigned_ { "tool", "bin", "", Md5(elf + "y") };
    Remote(unsigned_, elf + "y");

    // The signed terminal comes first and stays in place although the second entry fails the run.
    PublishList({ terminal, unsigned_ });
    auto w = MakeWorker();
    EXPECT_FALSE(Run(*w));
    EXPECT_EQ(ReadAll(App("velquor")), elf);
    EXPECT_TRUE(QFileInfo(App("velquor")).isExecutable());
    EXPECT_TRUE(QFileInfo::exists(App("velquor.p7s"))) << "kept beside it for later checks";
    EXPECT_FALSE(QFileInfo::exists(App("tool"))) << "ELF content without a signature";

    PublishList({ forged });
    FItems.Clear();
    w = MakeWorker();
    EXPECT_FALSE(Run(*w));
    EXPECT_FALSE(QFileInfo::exists(App("velgard")));
    EXPECT_FALSE(QFileInfo::exists(App("velgard.p7s")));

    // The installation's terminal replaced by an unsigned one: deleted, so the
    // launch finds no terminal.
    const TEntry replaced { "velquor", "bin2", "", Md5("unsigned") };
    // The content is not ELF, so here the program's name alone calls for a signature. The separate
    // source folder keeps it away from the signature stored in bin.
    Remote(replaced, "unsigned");
    PublishList({ replaced });
    FItems.Clear();
    w = MakeWorker();
    EXPECT_FALSE(Run(*w));
    EXPECT_FALSE(QFileInfo::exists(App("velquor")));
}

TEST_F(UpdateRun, UnreachableServerOrRefusedLoginFailsTheRun)
{
    StartServer();
    auto w = MakeWorker(ClosedPort());
    TSpy status(w.get(), &TUpdateWorker::Status);
    EXPECT_FALSE(Run(*w));
    // The status is announced even though no connection comes about.
    EXPECT_EQ(status.Count, 1);
    EXPECT_FALSE(w->FtpClient().LastError().isEmpty());

    w = MakeWorker(-1, "wrongpasswd");
    EXPECT_FALSE(Run(*w));
    // The error text may reach users or logs, so it must not repeat the password.
    EXPECT_FALSE(w->FtpClient().LastError().contains(QStringLiteral("wrongpasswd")));
}

TEST_F(UpdateRun, ReadTimeOutEndsAStalledTransfer)
{
    const TEntry slow { "slow.dat", "", "", Md5("y") };
    // Pacing is an option of the server's start, so the entry is defined before the server runs,
    // unlike in the other tests.
    StartServer(TFtpTestServer::Pace(RemoteUpdatePath(slow.SourcePath, slow.FileName), 1024, -1)); // one chunk, then silence
    Remote(slow, QByteArray(64 * 1024, 'y'));
    PublishList({ slow });
    auto w = MakeWorker();
    // Long enough that the list's own transfer never trips it on a busy machine.
    w->FtpClient().ReadTimeoutMs = 1500;
    EXPECT_FALSE(Run(*w));
    // One item shows that the time-out struck during the file and not already during the list.
    EXPECT_EQ(FItems.Count(), 1) << "the list arrived; the file stalled";
    EXPECT_EQ(w->FtpClient().LastError(), QStringLiteral("read time-out"));
    EXPECT_FALSE(QFileInfo::exists(App("slow.dat")));
}

TEST_F(UpdateRun, AbortStopsASlowTransfer)
{
    const QByteArray big(4 * 1024 * 1024, 'z');
    const TEntry slow { "slow.dat", "", "", Md5(big) };
    StartServer(TFtpTestServer::Pace(RemoteUpdatePath(slow.SourcePath, slow.FileName), 1024, 50));
    Remote(slow, big);
    PublishList({ slow });
    auto w = MakeWorker();
    QThread thread;
    // The worker's slots now run in the second thread when called through the event queue; a
    // direct call to RunUpdate would still block this one.
    w->moveToThread(&thread);
    thread.start();
    QEventLoop loop;
    bool ok = true;
    int finishes = 0;
    // Abort once the file's transfer is under way, from this thread.
    QObject::connect(w.get(), &TUpdateWorker::WorkBegin, &loop, [&] {
        // WorkBegin can come more than once; after the abort there is nothing left to schedule.
        if (w->FtpClient().Aborted())
            return;
        // Called directly from this thread: the worker's thread is busy inside RunUpdate and would
        // not get to a queued call until the transfer was over.
        QTimer::singleShot(50, &loop, [&] { w->Abort(); });
    }, Qt::QueuedConnection);
    // Queued to the loop's thread, so ok and finishes are changed only here and need no lock.
    QObject::connect(w.get(), &TUpdateWorker::Finished, &loop, [&](bool r) { ok = r; ++finishes; loop.quit(); }, Qt::QueuedConnection);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit); // safety net only
    QMetaObject::invokeMethod(w.get(), &TUpdateWorker::RunUpdate, Qt::QueuedConnection);
    loop.exec();
    // The thread has to be finished before its object is destroyed, and waiting also makes the
    // worker's last error settled when it is read below.
    thread.quit();
    thread.wait();
    EXPECT_EQ(finishes, 1);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(QFileInfo::exists(App("slow.dat")));
    EXPECT_EQ(w->FtpClient().LastError(), QStringLiteral("aborted"));
}

} // namespace
