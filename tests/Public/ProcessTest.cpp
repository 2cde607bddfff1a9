/*
 * Checks looking up processes by executable and ending them in stages. ProcessFolder copies the
 * system's sleep program into a temporary folder as velsync and runs it, so the tests have a
 * process they may kill without touching others. Start returns its pid, the tests pass pid, name
 * or folder to the functions, and QProcess then tells how the process ended.
 */
#include "ToolsUtils.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// A copy of `sleep` named like the updater, in a folder of its own.
class ProcessFolder : public ::testing::Test {
protected:
    // Needs a real copy, since the lookup goes by the path of the running executable. A failed
    // ASSERT here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        const QString sleepExe = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        ASSERT_FALSE(sleepExe.isEmpty());
        FExe = FDir.path() + QStringLiteral("/velsync");
        ASSERT_TRUE(QFile::copy(sleepExe, FExe));
        QFile::setPermissions(FExe, QFile::permissions(FExe) | QFileDevice::ExeOwner);
    }

    // Ends a process the test left behind, so that a failed test does not leave a 30 second
    // sleeper.
    void TearDown() override
    {
        if (FProc.state() != QProcess::NotRunning) {
            FProc.kill();
            FProc.waitForFinished(2000);
        }
    }

    // Starts the copy; with ignoreTerm it is deaf to SIGTERM (the disposition
    // survives the exec).
    qint64 Start(const QString& seconds, bool ignoreTerm = false)
    {
        // exec replaces the shell in place, so the pid QProcess knows is the copy's own. Without
        // it the signals would hit the shell and the sleeper would live on.
        const QString script = (ignoreTerm ? QStringLiteral("trap '' TERM; ") : QString())
            + QStringLiteral("exec '%1' %2").arg(FExe, seconds);
        FProc.start(QStringLiteral("/bin/sh"), { QStringLiteral("-c"), script });
        if (!FProc.waitForStarted(2000))
            return 0;
        // Wait until the shell has become the copy.
        QElapsedTimer t;
        t.start();
        // Until the exec the pid still belongs to /bin/sh and a lookup for velsync would miss it.
        // The wait gives up after two seconds.
        while (GetProcessExeName(FProc.processId(), true) != FExe && t.elapsed() < 2000)
            QThread::msleep(5);
        return FProc.processId();
    }

    // Members are destroyed in reverse order, so the process object goes before the folder that
    // holds its executable.
    QTemporaryDir FDir;
    QString FExe;
    QProcess FProc;
};

} // namespace

TEST(Processes, FindsItsOwnExecutableByFullPath)
{
    const qint64 self = QCoreApplication::applicationPid();
    EXPECT_EQ(GetProcessExeName(self, true), GetAppFileName());
    EXPECT_EQ(GetProcessExeName(self, false), QFileInfo(GetAppFileName()).fileName());
    // Other instances of this test program may run too: any hit must be one.
    const qint64 byName = FindProcessByExeName(QFileInfo(GetAppFileName()).fileName());
    ASSERT_NE(byName, 0);
    EXPECT_EQ(GetProcessExeName(byName, true), GetAppFileName());
    const qint64 byPath = FindProcessByExeName(GetAppFileName());
    EXPECT_EQ(GetProcessExeName(byPath, true), GetAppFileName());
}

TEST(Processes, UnknownOrGoneGivesNothing)
{
    EXPECT_EQ(GetProcessExeName(0, true), "");
    EXPECT_EQ(GetProcessExeName(-5, false), "");
    // Far above the pids Linux hands out, so it stands for a process that is gone.
    EXPECT_EQ(GetProcessExeName(0x7FFFFFF0, true), "");
    EXPECT_EQ(FindProcessByExeName("no-such-program-here"), 0);
    EXPECT_EQ(FindProcessByExeName(""), 0);
    KillProcessWait(0x7FFFFFF0, 10, 10); // gone: returns at once
}

TEST_F(ProcessFolder, LookupIsBoundToTheFolder)
{
    const qint64 pid = Start("30");
    ASSERT_NE(pid, 0);
    EXPECT_EQ(FindProcessByExeName("velsync", FDir.path()), pid);
    EXPECT_EQ(FindProcessByExeName(FExe, FDir.path()), pid);
    // Without a folder argument the search is limited to the program's own folder, where the copy
    // is not.
    EXPECT_EQ(FindProcessByExeName("velsync"), 0) << "not in the program folder";
    EXPECT_EQ(FindProcessByExeName(FExe), 0) << "full path outside the program folder";
    EXPECT_EQ(FindProcessByExeName("VELSYNC", FDir.path()), 0) << "names are case-sensitive here";
    EXPECT_EQ(FindProcessByExeName("sleep", FDir.path()), 0);
    // Both paths are cleaned before comparing: the "sub/.." detour and the trailing slash make no
    // difference, though sub does not exist.
    EXPECT_EQ(FindProcessByExeName(FDir.path() + "/sub/../velsync", FDir.path() + "/"), pid);
    // Resolves to the folder itself, which is no process's executable.
    EXPECT_EQ(FindProcessByExeName("..", FDir.path() + "/sub"), 0);
}

TEST_F(ProcessFolder, WaitLetsAProcessEndByItself)
{
    const qint64 pid = Start("0.1");
    ASSERT_NE(pid, 0);
    QElapsedTimer t;
    t.start();
    // Allows 5000 ms for a natural end, but the sleeper is done after 0.1 s. The time check shows
    // the wait stops early, and the normal exit shows no signal was sent.
    KillProcessWait(pid, 5000, 50);
    EXPECT_LT(t.elapsed(), 4000);
    ASSERT_TRUE(FProc.waitForFinished(2000));
    EXPECT_EQ(FProc.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(FProc.exitCode(), 0);
}

TEST_F(ProcessFolder, StillRunningGetsTerminated)
{
    const qint64 pid = Start("30");
    ASSERT_NE(pid, 0);
    // After 20 ms of patience SIGTERM is sent, with up to 2000 ms to obey. For a process ended by
    // a signal, QProcess reports CrashExit and gives the signal number as exit code.
    KillProcessWait(pid, 20, 2000);
    ASSERT_TRUE(FProc.waitForFinished(2000));
    EXPECT_EQ(FProc.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(FProc.exitCode(), SIGTERM);
}

TEST_F(ProcessFolder, DeafToTerminateGetsKilled)
{
    const qint64 pid = Start("30", true);
    ASSERT_NE(pid, 0);
    // SIGTERM is ignored, so once the 50 ms after it run out SIGKILL follows, which a process
    // cannot ignore.
    KillProcessWait(pid, 20, 50);
    ASSERT_TRUE(FProc.waitForFinished(2000));
    EXPECT_EQ(FProc.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(FProc.exitCode(), SIGKILL);
}

TEST_F(ProcessFolder, KillByNameEndsTheFolderCopy)
{
    ASSERT_NE(Start("30"), 0);
    KillProcessByName("velsync", FDir.path(), 20, 2000);
    ASSERT_TRUE(FProc.waitForFinished(2000));
    EXPECT_EQ(FProc.exitStatus(), QProcess::CrashExit);
}
