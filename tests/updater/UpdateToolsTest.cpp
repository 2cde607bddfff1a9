/*
 * Checks the updater's helpers for digests, remote and local paths, program detection and starting
 * a program. The path and detection tests run tables of inputs with their expected results. The
 * launch tests work on real folders: a fixture writes small shell scripts under the program names,
 * the launcher is called on the folder, and a marker file left by the script tells which one ran
 * and with what.
 */
#include "UUpdateTools.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A failed ASSERT leaves only this helper; the calling test is marked as failed but goes on.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

TEST(GetFileMD5Hex, DigestsWholeFilesInLowerCase)
{
    QTemporaryDir dir;
    // The odd length leaves a partial piece at the end for a reader that works in blocks of a
    // power of two.
    const QByteArray big(3 * 1024 * 1024 + 7, 'x');
    struct TCase {
        const char* name;
        QByteArray bytes;
        QString md5;
    } cases[] = {
        { "empty", {}, QStringLiteral("d41d8cd98f00b204e9800998ecf8427e") },
        { "abc", "abc", QStringLiteral("900150983cd24fb0d6963f7d28e17f72") },
        { "big", big, QString::fromLatin1(QCryptographicHash::hash(big, QCryptographicHash::Md5).toHex()) },
    };
    for (const TCase& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        WriteFile(path, c.bytes);
        EXPECT_EQ(GetFileMD5Hex(path), c.md5) << c.name;
    }
    EXPECT_EQ(GetFileMD5Hex(dir.filePath("missing")), QString()) << "missing file: empty text";
    // A name that exists but does not open as a file gives the digest of no bytes.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    EXPECT_EQ(GetFileMD5Hex(dir.filePath("folder")), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
}

TEST(RemoteUpdatePath, UsesBackslashesCollapsedOnce)
{
    // For "a//b/" and "f", joining with a backslash and turning the slashes gives doubled
    // separators after a and after b; each pair becomes one, hence a\b\f. An empty source still
    // leaves the leading backslash.
    struct TCase {
        const char* source;
        const char* file;
        const char* remote;
    } cases[] = {
        { "a/b", "f.dll", "a\\b\\f.dll" },
        { "", "list.dat", "\\list.dat" },
        { "a\\", "f", "a\\f" },
        { "a//b/", "f", "a\\b\\f" },
        { "a\\\\\\b", "f", "a\\\\b\\f" }, // three become two: one pass
    };
    for (const TCase& c : cases)
        EXPECT_EQ(RemoteUpdatePath(QString::fromLatin1(c.source), QString::fromLatin1(c.file)), QString::fromLatin1(c.remote))
            << c.source << " + " << c.file;
}

TEST(LocalUpdatePath, StaysInsideTheProgramFolder)
{
    const QString app = QStringLiteral("/opt/vel");
    struct TCase {
        const char* des;
        const char* file;
        const char* local; // nullptr: refused
    } cases[] = {
        { "", "velquor", "/opt/vel/velquor" },
        { "lang", "English.lng", "/opt/vel/lang/English.lng" },
        { "a\\b\\", "x.dat", "/opt/vel/a/b/x.dat" },
        { "./rpt", "r.dat", "/opt/vel/rpt/r.dat" },
        { "", "sub/x.dat", "/opt/vel/sub/x.dat" },
        { "..\\other", "x.dat", nullptr },
        { "../other", "x.dat", nullptr },
        { "a/../..", "x.dat", nullptr },
        { "a/../b", "x.dat", nullptr }, // any ".." is refused, even one that stays inside
        { "", "..", nullptr },
        { "", "../x.dat", nullptr },
        { "/etc", "x.dat", nullptr },
        { "\\etc", "x.dat", nullptr },
        { "C:\\Windows", "x.dat", nullptr },
        { "", "C:x.dat", nullptr },
        { "", "/etc/passwd", nullptr },
        { "", "", nullptr },
        { "lang", "", nullptr },
        { "", "dir/", nullptr },
        { "", ".", nullptr },
        { "", "x\n.dat", nullptr },
    };
    for (const TCase& c : cases) {
        // The marker text shows that a refused path leaves the output argument as it was, not just
        // that the result is false.
        QString local = QStringLiteral("untouched");
        const bool ok = LocalUpdatePath(app, QString::fromLatin1(c.des), QString::fromLatin1(c.file), local);
        if (c.local) {
            EXPECT_TRUE(ok) << c.des << " | " << c.file;
            EXPECT_EQ(local, QString::fromLatin1(c.local)) << c.des << " | " << c.file;
        } else {
            EXPECT_FALSE(ok) << c.des << " | " << c.file;
            EXPECT_EQ(local, QStringLiteral("untouched"));
        }
    }
}

TEST(IsProgramFile, ByNameExecutableBitOrElfHeader)
{
    QTemporaryDir dir;
    const QString text = dir.filePath("text");
    const QString elf = dir.filePath("elf");
    WriteFile(text, "plain data");
    // The literal is split after \x7f because E is a hex digit and would otherwise be read as part
    // of the escape.
    WriteFile(elf, QByteArray("\x7f" "ELF\x02\x01", 6));
    struct TCase {
        const char* name;
        // A reference to one of the two path strings above, which outlive the table.
        const QString& content;
        bool hadExec;
        bool program;
    } cases[] = {
        { "velquor", text, false, true },
        { "VELSYNC", text, false, true },
        { "velsync.new", text, false, true },
        { "velgard.exe", text, false, true },
        { "velmoot", text, false, true },
        { "kvx.dll", text, false, true },
        { "libx.so", text, false, true },
        { "English.lng", text, false, false },
        { "velquor.log", text, false, false },
        { "English.lng", text, true, true },
        { "tool", elf, false, true },
    };
    // The paths built from the table's names are never created on disk. The bytes come from the
    // content file, so name, executable bit and header can be varied separately.
    for (const TCase& c : cases)
        EXPECT_EQ(IsProgramFile(dir.filePath(QString::fromLatin1(c.name)), c.content, c.hadExec), c.program) << c.name;
}

class LaunchTerminalTest : public ::testing::Test {
protected:
    // A stand-in program that notes its name, arguments and folder.
    void MakeProgram(const char* name)
    {
        // The script writes to launched.tmp and renames it when done, so a waiting test never
        // reads a half-written marker. The brackets keep an empty argument visible, as [].
        const QString path = QDir(FPath).filePath(QString::fromLatin1(name));
        WriteFile(path, "#!/bin/sh\n{ basename \"$0\"; pwd; for a in \"$@\"; do echo \"[$a]\"; done; } > launched.tmp\n"
                        "mv launched.tmp launched\n");
        // A freshly written file has no executable bit, and without it the script could not be
        // started directly.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Polls every 10 ms for at most 10 seconds. If the marker never appears the result is an empty
    // list, so the comparison in the test fails instead of hanging.
    QStringList WaitForMarker()
    {
        const QString marker = QDir(FPath).filePath("launched");
        QElapsedTimer t;
        t.start();
        while (!QFileInfo::exists(marker) && t.elapsed() < 10000) {
            // A short event loop instead of a plain sleep lets Qt handle its events during the
            // wait.
            QEventLoop loop;
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
            loop.exec();
        }
        QFile f(marker);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    void NewFolder()
    {
        // The number goes up with each call, so a marker left by an earlier table row cannot be
        // taken for the result of the next one.
        FPath = FRoot.filePath(QString::number(++FCount));
        QDir().mkpath(FPath);
    }
    void SetUp() override { NewFolder(); }
    QTemporaryDir FRoot;
    QString FPath;
    int FCount = 0;
};

TEST_F(LaunchTerminalTest, StartsTheFirstSiblingPresentWithTheSwitch)
{
    // The rows fix the order of preference: velgard before velmoot before velquor, whatever order
    // the files were made in.
    struct TCase {
        std::vector<const char*> present;
        const char* started;
    } cases[] = {
        { { "velgard", "velquor" }, "velgard" },
        { { "velmoot", "velquor" }, "velmoot" },
        { { "velmoot", "velgard" }, "velgard" },
        { { "velquor" }, "velquor" },
    };
    for (const TCase& c : cases) {
        NewFolder();
        for (const char* p : c.present)
            MakeProgram(p);
        EXPECT_EQ(LaunchTerminal(FPath), QDir(FPath).filePath(QString::fromLatin1(c.started)));
        // The lines are the script's name, its working folder and its arguments, so this also
        // proves that the switch was the only argument. The canonical path has symbolic links
        // resolved, to match what pwd prints.
        EXPECT_EQ(WaitForMarker(),
            (QStringList { QString::fromLatin1(c.started), QDir(FPath).canonicalPath(), QStringLiteral("[-KVXUM]") }));
    }
}

TEST_F(LaunchTerminalTest, NoProgramStartsNothing)
{
    // The folder from SetUp is empty, yet the velquor path is expected back: a returned path alone
    // does not show that a program was started.
    EXPECT_EQ(LaunchTerminal(FPath), QDir(FPath).filePath("velquor"));
}

} // namespace
