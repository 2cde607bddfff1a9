/*
 * Checks the name order and by-name access of record property tables, the conversion between text
 * and the ANSI code page, and the debug log's line format and failure behaviour. TSample supplies
 * a small record whose table is listed out of order, so the sorting shows. The code page name, the
 * log file name and the log switch outlast the call that sets them, so a test that changes one
 * puts it back before it ends. Log tests write into a temporary folder that goes away with the
 * test.
 */
#include "URecord.h"
#include "USysDebugLog.h"
#include "UTextCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Its five members cover a string, an integer, two floating-point fields and a flag. FPrice and
// FWhen are both double; only the PropDateTime entry marks the second as a date.
class TSample final : public TRecord {
    VEL_RECORD(TSample)
public:
    int FCount = 0;
    double FPrice = 0;
    double FWhen = 0;
    QString FName;
    bool FFlag = false;
};

const TPropTable& TSample::StaticProps()
{
    // Built once, on the first call, and shared by every TSample. The entries are in neither name
    // nor member order; the table is expected to come out as count, dtWhen, Flag, Name, Price.
    static const TPropTable t {
        PropField<&TSample::FName>("Name"),
        PropField<&TSample::FCount>("count"),
        PropField<&TSample::FPrice>("Price"),
        PropDateTime<&TSample::FWhen>("dtWhen"),
        PropField<&TSample::FFlag>("Flag"),
    };
    return t;
}

QStringList SortedNames(std::initializer_list<const char*> names)
{
    QStringList l;
    for (auto n : names)
        l << QString::fromLatin1(n);
    // ComparePropNames is three-way, while std::sort needs a strict "less than", hence the test
    // against 0.
    std::sort(l.begin(), l.end(), [](const QString& a, const QString& b) { return ComparePropNames(a, b) < 0; });
    return l;
}

} // namespace

TEST(PropNameOrder, FollowsTheRecordNameRule)
{
    // A name that is a prefix of another comes first, and at the tenth character '2' sorts before
    // 'N'.
    EXPECT_EQ(SortedNames({ "TradeHostName", "TradeHost2B", "TradeHost2" }),
        (QStringList { "TradeHost2", "TradeHost2B", "TradeHostName" }));
    EXPECT_EQ(SortedNames({ "dUnit", "Digit" }), (QStringList { "Digit", "dUnit" }));
    EXPECT_EQ(SortedNames({ "FileName", "SourcePath", "DesPath", "FileSize", "CheckSum", "NeedRestart", "Version" }),
        (QStringList { "CheckSum", "DesPath", "FileName", "FileSize", "NeedRestart", "SourcePath", "Version" }));
    // Letters before '_' once bit 5 is cleared ('_' is 0x5F, 'z' becomes 0x5A).
    EXPECT_LT(ComparePropNames("az", "a_"), 0);
    EXPECT_LT(ComparePropNames("a1", "aA"), 0);
}

TEST(PropTable, SortsOnceAndAccessesMembers)
{
    TSample s;
    const TPropTable& t = s.Props();
    ASSERT_EQ(t.Count(), 5);
    // Case is ignored in the order: by plain character codes "Flag" would come before "count".
    EXPECT_EQ(t[0].Name, "count");
    EXPECT_EQ(t[1].Name, "dtWhen");
    EXPECT_EQ(t[1].Kind, TTypeKind::DateTime);
    EXPECT_EQ(t[2].Kind, TTypeKind::Enumeration);
    ASSERT_NE(t.Find("PRICE"), nullptr);
    EXPECT_EQ(t.Find("nope"), nullptr);
    // The table holds accessors, not values, so a const table can still change the record passed
    // to it.
    t.Find("price")->SetFloat(s, 1.5);
    t.Find("NAME")->SetStr(s, "x");
    t.Find("flag")->SetInt(s, 0x100); // only the low byte counts
    EXPECT_EQ(s.FPrice, 1.5);
    EXPECT_EQ(s.FName, "x");
    EXPECT_FALSE(s.FFlag);
    // Props() on an object and the static call must give the same table, not an equal copy.
    EXPECT_EQ(&t, &TSample::StaticProps());
}

TEST(TextCodec, GbkRoundTrip)
{
    const QString text = QString::fromUtf8("保存模板abc");
    const QByteArray bytes = EncodeAnsi(text);
    // Four Chinese characters take two bytes each and "abc" one byte each: 4 * 2 + 3 = 11.
    EXPECT_EQ(bytes.size(), 11);
    EXPECT_EQ(bytes.left(2), QByteArray("\xB1\xA3", 2));
    EXPECT_EQ(DecodeAnsi(bytes), text);
}

TEST(TextCodec, MissingCodePageRaisesInsteadOfFallingBack)
{
    SetAnsiCodePageName("x-no-such-code-page");
    EXPECT_FALSE(AnsiCodePageAvailable());
    EXPECT_THROW(EncodeAnsi(QStringLiteral("abc")), ECodePageError);
    EXPECT_THROW(DecodeAnsi(QByteArray("\xB1\xA3")), ECodePageError);
    // The log still takes its lines, as UTF-8.
    QTemporaryDir dir;
    AppendDebugLogLine(dir.filePath("t.log"), QString::fromUtf8("保存"));
    // Restores the default before the first ASSERT below. A failed ASSERT leaves the test at once,
    // and later tests would then run with the unknown code page.
    SetAnsiCodePageName(nullptr);
    EXPECT_TRUE(AnsiCodePageAvailable());
    QFile f(dir.filePath("t.log"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().endsWith(QString::fromUtf8(";保存\r\n").toUtf8()));
}

TEST(DebugLog, AppendsLinesWithDateAndCrLf)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("t.log");
    AppendDebugLogLine(file, "abc");
    AppendDebugLogLine(file, "two\nlines");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    const QList<QByteArray> lines = all.split('\n');
    // Splitting at '\n' gives the "abc" entry, the entry ending in "two", then "lines\r", and an
    // empty piece after the last break.
    ASSERT_EQ(lines.size(), 4); // the embedded break splits the second entry
    EXPECT_TRUE(all.endsWith("two\nlines\r\n"));
    EXPECT_TRUE(lines[0].endsWith(";abc\r"));
    // The time of day is optional in the pattern, so a stamp with the date alone passes too.
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d( \\d\\d:\\d\\d:\\d\\d)?;abc\\r$").match(QString::fromLatin1(lines[0])).hasMatch());
}

TEST(DebugLog, UnwritableTargetIsIgnored)
{
    QTemporaryDir dir;
    const QString missingDir = dir.filePath("gone");
    const QString lost = missingDir + "/t.log";
    const QString good = dir.filePath("t.log");
    // A line that can't be written is dropped without an exception, so logging can't break its
    // caller.
    EXPECT_NO_THROW(AppendDebugLogLine(lost, "lost"));
    EXPECT_NO_THROW(AppendDebugLogLine(dir.path(), "a folder is no log")); // open fails on a directory
    EXPECT_FALSE(QFileInfo::exists(missingDir)); // no folder made for it
    EXPECT_TRUE(QFileInfo(dir.path()).isDir());
    // The next line to a writable target is written as usual.
    AppendDebugLogLine(good, "kept");
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().endsWith(";kept\r\n"));
}

namespace {
// Global because a Qt message handler is a plain function pointer and can't carry an object of its
// own.
QStringList gQtMessages;
void KeepQtMessage(QtMsgType, const QMessageLogContext&, const QString& msg)
{
    gQtMessages << msg;
}
} // namespace

TEST(DebugLog, SwitchedOffWritesNothing)
{
    QTemporaryDir dir;
    SetDebugLogFileName(dir.filePath("t.log"));
    SetDebugLogEnabled(false);
    DebugLog("dropped");
    SetDebugLogEnabled(true);
    // Must be checked before "kept" is logged, since that line creates the file.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("t.log")));
    DebugLog("kept");
    // Drops the path while the temporary folder still exists, so later log calls don't aim at a
    // removed folder.
    SetDebugLogFileName(QString());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("t.log")));
}

TEST(DebugLog, DeviceTargetTakesLinesWithoutWarnings)
{
    gQtMessages.clear();
    const QtMessageHandler old = qInstallMessageHandler(KeepQtMessage);
    for (int i = 0; i < 3; ++i)
        AppendDebugLogLine("/dev/null", "line");
    // The old handler goes back before the check, so messages from later tests reach it again.
    qInstallMessageHandler(old);
    EXPECT_EQ(gQtMessages, QStringList());
}
