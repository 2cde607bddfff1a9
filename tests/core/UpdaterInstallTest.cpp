// Replacing the updater from a signed "velsync.new" at the terminal's start.
#include "AppDMTestUtil.h"
#include "TestSigning.h"
#include "UUpdaterInstall.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The marker for a file that cannot be opened keeps a missing file apart from an empty one in the
// comparisons.
QByteArray ReadAll(const QString& fileName)
{
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Each test gets its own temporary folder with the operator's certificate in it, against which the
// waiting file's signature is checked.
class UpdaterInstallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        testsign::WriteCert(FDir.filePath("operator.crt"), FOperator);
    }

    QString NewFile() const { return FDir.filePath("velsync.new"); }
    QString ExeFile() const { return FDir.filePath("velsync"); }

    // Without a signer only the file itself is written. A signature left by an earlier call stays
    // beside it, which is why the row for a missing signature removes the .p7s file itself.
    void PutNew(const QByteArray& bytes, const testsign::TSigner* signer)
    {
        testsign::WriteBytes(NewFile(), bytes);
        if (signer)
            testsign::SignFile(NewFile(), *signer);
    }
    // Uses a new installer each time, with short waits so that ending a running updater does not
    // hold up the tests.
    TUpdaterInstall::TResult Run()
    {
        TUpdaterInstall install(FDir.path());
        install.KillWaitMs = 50;
        install.TermWaitMs = 500;
        install.SettleMs = 0;
        return install.Run();
    }
    QStringList LeftOverCopies() const
    {
        // Six characters must follow the dot. This finds temporary copies but passes over
        // "velsync.new" with three and "velsync.new.p7s" with seven.
        return QDir(FDir.path()).entryList({ "velsync.??????" }, QDir::Files);
    }

    QTemporaryDir FDir;
    testsign::TSigner FOperator = testsign::MakeSigner("Operator");
};

TEST_F(UpdaterInstallTest, SignedFileReplacesTheUpdaterAndStays)
{
    testsign::WriteBytes(ExeFile(), "old updater");
    PutNew("new updater", &FOperator);
    EXPECT_EQ(Run(), TUpdaterInstall::irInstalled);
    EXPECT_EQ(ReadAll(ExeFile()), "new updater");
    EXPECT_TRUE(QFileInfo(ExeFile()).isExecutable());
    EXPECT_TRUE(QFile::exists(NewFile()));
    EXPECT_TRUE(LeftOverCopies().isEmpty());
    // The next start finds the same bytes installed and does nothing.
    EXPECT_EQ(Run(), TUpdaterInstall::irSame);
}

TEST_F(UpdaterInstallTest, NoUpdaterYetIsInstalled)
{
    PutNew("first updater", &FOperator);
    EXPECT_EQ(Run(), TUpdaterInstall::irInstalled);
    EXPECT_EQ(ReadAll(ExeFile()), "first updater");
}

TEST_F(UpdaterInstallTest, BadSignaturesLeaveTheOldUpdater)
{
    // Has the same name as the real operator but a separately made identity, so a check by name
    // alone would wrongly accept it.
    const testsign::TSigner stranger = testsign::MakeSigner("Operator");
    struct TCase {
        const char* Name;
        std::function<void()> Prepare;
    };
    const TCase cases[] = {
        { "missing signature", [&] { PutNew("evil", nullptr); QFile::remove(NewFile() + ".p7s"); } },
        { "wrong signer", [&] { PutNew("evil", &stranger); } },
        { "tampered after signing", [&] { PutNew("good", &FOperator); testsign::WriteBytes(NewFile(), "evil"); } },
        { "no operator certificate", [&] { PutNew("good", &FOperator); QFile::remove(FDir.filePath("operator.crt")); } },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Certificate and old updater are written again for each row, because a row may remove the
        // certificate and none may depend on what the one before left behind.
        testsign::WriteCert(FDir.filePath("operator.crt"), FOperator);
        testsign::WriteBytes(ExeFile(), "old updater");
        c.Prepare();
        EXPECT_EQ(Run(), TUpdaterInstall::irUnsigned);
        EXPECT_EQ(ReadAll(ExeFile()), "old updater");
        EXPECT_TRUE(LeftOverCopies().isEmpty());
    }
}

TEST_F(UpdaterInstallTest, NothingWaitingDoesNothing)
{
    testsign::WriteBytes(ExeFile(), "old updater");
    EXPECT_EQ(Run(), TUpdaterInstall::irNothing);
    EXPECT_EQ(ReadAll(ExeFile()), "old updater");
}

TEST_F(UpdaterInstallTest, RunningUpdaterOfThisFolderIsEndedFirst)
{
    const QString sleepExe = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    // The test needs a real program that keeps running, and borrows the system's sleep under the
    // updater's name.
    ASSERT_FALSE(sleepExe.isEmpty());
    ASSERT_TRUE(QFile::copy(sleepExe, ExeFile()));
    QProcess running;
    running.start(ExeFile(), { "30" });
    ASSERT_TRUE(running.waitForStarted());
    PutNew("new updater", &FOperator);

    EXPECT_EQ(Run(), TUpdaterInstall::irInstalled);
    // The process was started to sleep for 30 seconds, so finishing within two means that the
    // installer ended it.
    EXPECT_TRUE(running.waitForFinished(2000));
    EXPECT_EQ(ReadAll(ExeFile()), "new updater");
}

// The data module runs the replacement before anything else is created.
class AppDMUpdaterTest : public AppDMFixture { };

// Certificate, new file, signature and distribution must all be in place before CreateDM, because
// creation alone has to do the installing; no other call follows.
TEST_F(AppDMUpdaterTest, CreationInstallsASignedUpdater)
{
    const testsign::TSigner op = testsign::MakeSigner("Operator");
    testsign::WriteCert(AppDir() + "/operator.crt", op);
    testsign::WriteBytes(AppDir() + "/velsync.new", "signed updater");
    testsign::SignFile(AppDir() + "/velsync.new", op);
    WriteDistribution(AppDir(), [](TSoftDistribution& d) { d.TradeHost = "h"; });
    CreateDM();
    EXPECT_EQ(ReadAll(AppDir() + "/velsync"), "signed updater");
}

} // namespace
