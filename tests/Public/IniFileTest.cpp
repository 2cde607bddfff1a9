/*
 * Checks that TIniFile reads ini text by the rules of the Windows profile routines and writes
 * changes back without disturbing the rest. Most tests write a GBK file into a temporary folder,
 * read it through TIniFile, and compare values or the exact bytes on disk. Changes live in the
 * object until UpdateFile writes them, so the tests call it before they look at the file. Names
 * match in any letter case, sections of one name act as one, and the first of several equal keys
 * wins.
 */
#include "UIniFile.h"
#include "USysDebugLog.h"
#include "UTextCodec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        SetDebugLogFileName(FDir.filePath(QStringLiteral("test.log")));
    }
    void TearDown() override { SetDebugLogFileName(QString()); }

    QString Path(const char* name) const { return FDir.filePath(QString::fromLatin1(name)); }
    // The file is closed when f goes out of scope, so the returned path can be opened at once.
    QString WriteGbk(const char* name, const QString& text) const
    {
        QFile f(Path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(EncodeAnsi(text));
        return f.fileName();
    }
    // A file that cannot be opened gives the same empty result as an empty one, so only a
    // comparison with expected bytes tells them apart.
    static QByteArray ReadAll(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString LogText() const { return QString::fromUtf8(ReadAll(Path("test.log"))); }

    QTemporaryDir FDir;
};

// "癩" is B0 5D in GBK: its trail byte is ']' and must not end the header.
const QString kSample = QStringLiteral(
    "orphan=before any section\r\n"
    "; comment\r\n"
    "[ userConfig ]\r\n"
    "  LastUser =  \u5f20\u4e09  \r\n"
    "\r\n"
    "LastUser=second\r\n"
    "no equals sign here\r\n"
    ";lastnet=9\r\n"
    "[\u7528\u6237\u7669]\r\n"
    "\u540d\u5b57=\u7669\u5b57\n"
    "[USERCONFIG]\r\n"
    "LastNet=3\r\n"
    "lastuser=third\r\n");

} // namespace

// The sample mixes CR LF with a bare LF, pads names and values with spaces, and repeats both a
// section and a key.
TEST_F(IniFileTest, ReadsLikeTheWindowsProfileRoutines)
{
    const TIniFile ini(WriteGbk("a.ini", kSample));
    EXPECT_FALSE(ini.ReadFailed());
    // Case-insensitive section and key, trimmed value, first duplicate wins.
    EXPECT_EQ(ini.ReadString("USERconfig", "lastuser", "?"), QStringLiteral("\u5f20\u4e09"));
    // A section named twice reads as one.
    EXPECT_EQ(ini.ReadInteger("userconfig", "LASTNET", -1), 3);
    // A repeated key is listed once, in its first spelling and place. LastNet comes from the
    // second section of that name, while the "lastuser" there adds nothing.
    EXPECT_EQ(ini.ReadSection("userConfig"), (QStringList { "LastUser", "LastNet" }));
    EXPECT_EQ(ini.ReadString(QStringLiteral("\u7528\u6237\u7669"), QStringLiteral("\u540d\u5b57"), "?"),
        QStringLiteral("\u7669\u5b57"));
    // Text before the first header, comments and lines without '=' are no keys.
    EXPECT_EQ(ini.ReadString("", "orphan", "none"), "none");
    // A comment line does not become a key even though it holds an equals sign.
    EXPECT_FALSE(ini.ValueExists("userConfig", ";lastnet"));
    EXPECT_FALSE(ini.ValueExists("userConfig", "no equals sign here"));
    EXPECT_TRUE(ini.ValueExists("UserConfig", "LASTUSER"));
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("\u7528\u6237\u7669")));
    EXPECT_FALSE(ini.SectionExists("missing"));
    EXPECT_EQ(ini.ReadString("missing", "x", "dflt"), "dflt");
}

TEST_F(IniFileTest, NumbersAndBooleansFallBackToTheDefault)
{
    // The defaults are values a good conversion would seldom give, so -1 or -2.5 shows a fallback.
    // True is both the default and the result for a nonzero number, so only "0" and the absent key
    // below give false.
    struct Case {
        const char* text;
        int integer;
        bool boolean;
        double real;
    };
    // Defaults: integer -1, Boolean true, float -2.5.
    const Case cases[] = {
        { "12", 12, true, 12 },
        { "0", 0, false, 0 },
        { "-7", -7, true, -7 },
        { "$1F", 31, true, -2.5 },
        { "0x10", 16, true, -2.5 },
        { "yes", -1, true, -2.5 },
        { "", -1, true, -2.5 },
        { "12abc", -1, true, -2.5 },
        { "1.5", -1, true, 1.5 },
        { "1,5", -1, true, -2.5 },
        { "1e3", -1, true, 1000 },
        { "99999999999", -1, true, 99999999999.0 },
        { "- 5", -1, true, -2.5 },
        { "nan", -1, true, -2.5 },
    };
    QString text = QStringLiteral("[n]\r\n");
    // Case i becomes key k<i>, so a number in a key name is the position in the table.
    for (size_t i = 0; i < std::size(cases); ++i)
        text += QStringLiteral("k%1=%2\r\n").arg(i).arg(QString::fromLatin1(cases[i].text));
    const TIniFile ini(WriteGbk("n.ini", text));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const QString key = QStringLiteral("k%1").arg(i);
        SCOPED_TRACE(cases[i].text);
        EXPECT_EQ(ini.ReadInteger("n", key, -1), cases[i].integer);
        EXPECT_EQ(ini.ReadBool("n", key, true), cases[i].boolean);
        EXPECT_DOUBLE_EQ(ini.ReadFloat("n", key, -2.5), cases[i].real);
    }
    EXPECT_FALSE(ini.ReadBool("n", "absent", false));
    // k11 is 99999999999, above the 32-bit maximum of 2147483647: ReadInteger falls back to its
    // default where ReadInt64 reads the number.
    EXPECT_EQ(ini.ReadInt64("n", "k11", 0), 99999999999LL);
}

// Writes go to the first section of a name. Here "new" lands in [A] after y although [a] at the
// end has the same name, and the new section C gets a blank line in front.
TEST_F(IniFileTest, WritesBackKeepingCommentsAndOrder)
{
    const QString file = WriteGbk("w.ini",
        QStringLiteral("; head\r\n[A]\r\nx=1\r\n; note\r\ny=2\r\n\r\n[B]\r\nz=3\r\n[a]\r\nw=4\r\n"));
    TIniFile ini(file);
    ini.WriteInteger("a", "Y", 20);                          // existing key keeps its spelling
    ini.WriteString("A", "new", QStringLiteral("\u4e2d\u6587")); // after the last key, before the blank
    ini.WriteBool("C", "flag", true);                          // new section at the end
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(ReadAll(file),
        EncodeAnsi(QStringLiteral("; head\r\n[A]\r\nx=1\r\n; note\r\ny=20\r\nnew=\u4e2d\u6587\r\n\r\n[B]\r\nz=3\r\n"
                                  "[a]\r\nw=4\r\n\r\n[C]\r\nflag=1\r\n")));

    TIniFile again(file);
    // Comments and blank lines inside an erased section go with it. "; head" stays because it
    // stands before the first header, and the blank ahead of [C] goes because it belonged to [a].
    again.EraseSection("A"); // both sections of that name
    EXPECT_FALSE(again.SectionExists("a"));
    ASSERT_TRUE(again.UpdateFile());
    EXPECT_EQ(ReadAll(file), QByteArray("; head\r\n[B]\r\nz=3\r\n[C]\r\nflag=1\r\n"));
}

// CR and LF each become a space, so the value stays on one line with two spaces where each line
// break was.
TEST_F(IniFileTest, WrittenTextCannotStartNewLines)
{
    TIniFile ini(Path("inj.ini"));
    ini.WriteString("s", "user", QStringLiteral("bob\r\n[NetSetting]\r\nFirewallHost=evil"));
    // A key holding '=' would read back as another key, and an empty key could not be read back at
    // all; both writes are dropped.
    ini.WriteString("s", "k=v", "x");
    ini.WriteString("s", "", "x");
    ASSERT_TRUE(ini.UpdateFile());
    const TIniFile back(Path("inj.ini"));
    EXPECT_FALSE(back.SectionExists("NetSetting"));
    EXPECT_EQ(back.ReadSection("s"), QStringList { "user" });
    EXPECT_EQ(back.ReadString("s", "user", ""), QStringLiteral("bob  [NetSetting]  FirewallHost=evil"));
}

TEST_F(IniFileTest, MissingUnreadableAndOversizedFiles)
{
    // A missing file counts as empty, not as failed, so it can be written to and UpdateFile
    // creates it. Its folder is not created, as the next case shows.
    TIniFile missing(Path("none.ini"));
    EXPECT_FALSE(missing.ReadFailed());
    EXPECT_TRUE(missing.ReadSection("x").isEmpty());
    missing.WriteString("x", "k", "v");
    ASSERT_TRUE(missing.UpdateFile());
    EXPECT_EQ(ReadAll(Path("none.ini")), QByteArray("[x]\r\nk=v\r\n"));

    TIniFile noFolder(Path("no/such/dir.ini"));
    noFolder.WriteString("x", "k", "v");
    EXPECT_FALSE(noFolder.UpdateFile());
    EXPECT_TRUE(LogText().contains("cannot be written"));

    {
        QFile big(Path("big.ini"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // Sets the size without supplying content; one byte over the limit is enough to be
        // refused.
        ASSERT_TRUE(big.resize(TIniFile::MaxFileSize + 1));
    }
    TIniFile oversized(Path("big.ini"));
    EXPECT_TRUE(oversized.ReadFailed());
    oversized.WriteString("x", "k", "v");
    // After a failed read the object does not know what the file holds, so writing would lose that
    // content. UpdateFile refuses, and the size on disk is unchanged.
    EXPECT_FALSE(oversized.UpdateFile());
    EXPECT_EQ(QFileInfo(Path("big.ini")).size(), TIniFile::MaxFileSize + 1);
    EXPECT_TRUE(LogText().contains("too large"));

    // A value that would make a file too large to read back is not kept.
    missing.WriteString("x", "k", QString(TIniFile::MaxFileSize, QLatin1Char('v')));
    // The refused write leaves the earlier value in place rather than an empty or shortened one.
    EXPECT_EQ(missing.ReadString("x", "k", "?"), "v");
    EXPECT_TRUE(LogText().contains("too long"));
}

// The default comes back when the key or the whole file is absent. The file here has bare LF line
// ends, which read like CR LF.
TEST_F(IniFileTest, IniReadBoolReadsOneValue)
{
    const QString file = WriteGbk("b.ini", QStringLiteral("[Client]\nDebug=1\n[Other]\nDebug=0\n"));
    EXPECT_TRUE(IniReadBool(file, "client", "debug", false));
    EXPECT_FALSE(IniReadBool(file, "Other", "Debug", true));
    EXPECT_TRUE(IniReadBool(file, "Client", "Missing", true));
    EXPECT_FALSE(IniReadBool(Path("absent.ini"), "Client", "Debug", false));
}

// The file holds seven keys but only four distinct ones: the last three repeat earlier keys in the
// opposite case, so their values 5, 6 and 7 are never returned.
TEST_F(IniFileTest, KeysMatchIgnoringCaseBeyondAscii)
{
    // Fullwidth Latin, Greek and Cyrillic letters have case; CJK text has none.
    TIniFile ini(WriteGbk("c.ini",
        QStringLiteral("[K]\r\n\uff21\uff42=1\r\n\u0391\u03b2=2\r\n\u0414\u0436=3\r\n\u540d=4\r\n"
                       "\uff41\uff22=5\r\n\u03b1\u0392=6\r\n\u0434\u0416=7\r\n")));
    const struct {
        QString key;
        int value;
    } cases[] = {
        { QStringLiteral("\uff41\uff42"), 1 },
        { QStringLiteral("\uff21\uff22"), 1 },
        { QStringLiteral("\u03b1\u03b2"), 2 },
        { QStringLiteral("\u0391\u0392"), 2 },
        { QStringLiteral("\u0434\u0436"), 3 },
        { QStringLiteral("\u0414\u0416"), 3 },
        { QStringLiteral("\u540d"), 4 },
        { QStringLiteral("\u540d\u540d"), -1 },
        { QStringLiteral("\u0391"), -1 },
    };
    // The two -1 cases are a key doubled and a key cut to its first character: names must match
    // over their whole length.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        EXPECT_EQ(ini.ReadInteger("k", c.key, -1), c.value);
    }
    EXPECT_EQ(ini.ReadSection("K").size(), 4);
}

TEST_F(IniFileTest, ManyKeysStayFoundAcrossWrites)
{
    // Two sections of one name, each with many keys, then keys added and
    // changed: every lookup keeps the first-wins and file-order rules.
    QString text;
    // The first section holds Key0 to Key499 with value 0, the second Key250 to Key749 with value
    // 1. They share 250 keys, so 750 are distinct. Key300 is in both and reads 0 from the first;
    // Key600 is only in the second and reads 1.
    for (int part = 0; part < 2; ++part) {
        text += QStringLiteral("[Big]\r\n");
        for (int i = 0; i < 500; ++i)
            text += QStringLiteral("Key%1=%2\r\n").arg(i + part * 250).arg(part);
        text += QStringLiteral("\r\n");
    }
    const QString file = WriteGbk("many.ini", text);
    TIniFile ini(file);
    const QStringList keys = ini.ReadSection("big");
    ASSERT_EQ(keys.size(), 750);
    EXPECT_EQ(keys.first(), "Key0");
    EXPECT_EQ(keys.last(), "Key749");
    EXPECT_EQ(ini.ReadInteger("BIG", "key300", -1), 0);
    EXPECT_EQ(ini.ReadInteger("BIG", "key600", -1), 1);

    // Lookups must follow each write at once. New keys join the first section, key499 changes in
    // the first of its two places, and key700 changes in the second section, its only place.
    // "New1" then finds NEW1 and sets it to 5 without adding a key, so the count rises by two to
    // 752.
    ini.WriteInteger("big", "NEW1", 7);
    ini.WriteInteger("big", "key499", 9);
    ini.WriteInteger("big", "key700", 8);
    ini.WriteInteger("big", "new2", 6);
    ini.WriteInteger("big", "New1", 5);
    EXPECT_EQ(ini.ReadInteger("big", "new1", -1), 5);
    EXPECT_EQ(ini.ReadInteger("big", "NEW2", -1), 6);
    EXPECT_EQ(ini.ReadInteger("big", "Key499", -1), 9);
    EXPECT_EQ(ini.ReadInteger("big", "Key700", -1), 8);
    EXPECT_EQ(ini.ReadInteger("big", "Key0", -1), 0);
    EXPECT_EQ(ini.ReadSection("big").size(), 752);
    ASSERT_TRUE(ini.UpdateFile());

    const TIniFile back(file);
    // Reading the file afresh must give the same keys in the same order as the object that wrote
    // it.
    EXPECT_EQ(back.ReadSection("big"), ini.ReadSection("big"));
    for (const QString& k : { QStringLiteral("new1"), QStringLiteral("Key499"), QStringLiteral("KEY700"), QStringLiteral("key12") })
        EXPECT_EQ(back.ReadInteger("Big", k, -1), ini.ReadInteger("Big", k, -1)) << k.toStdString();
    // The new keys sit after the last key of the first section, ahead of its blank.
    const QByteArray bytes = ReadAll(file);
    EXPECT_TRUE(bytes.contains("Key499=9\r\nNEW1=5\r\nnew2=6\r\n\r\n[Big]\r\n"));
}

TEST_F(IniFileTest, ManySectionsOfOneNameReadAsOne)
{
    // Twenty names, each in two sections of other case, more than a few of
    // each: lookups, listing, erasing and writing go by name.
    QString text;
    // Section s has k0 to k2 with value s*10 in the first round and k2 to k4 with s*10+1 in the
    // second. For section 7 the shared k2 therefore reads 70 from the first, and k4 reads 71.
    for (int part = 0; part < 2; ++part)
        for (int s = 0; s < 20; ++s) {
            text += part ? QStringLiteral("[SEC%1]\n").arg(s) : QStringLiteral("[sec%1]\n").arg(s);
            for (int k = 0; k < 3; ++k)
                text += QStringLiteral("k%1=%2\n").arg(k + part * 2).arg(s * 10 + part);
        }
    const QString file = WriteGbk("secs.ini", text);
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadSection("Sec7"), (QStringList { "k0", "k1", "k2", "k3", "k4" }));
    EXPECT_EQ(ini.ReadInteger("SEC7", "k2", -1), 70);
    EXPECT_EQ(ini.ReadInteger("sec7", "K4", -1), 71);
    // sec20 is one past the last name and must not match sec2 by its beginning.
    EXPECT_FALSE(ini.ValueExists("sec20", "k0"));

    // Takes out sec3 and SEC3, which shifts the sections behind them. The lookups in sec4 and
    // sec19 below show that names still lead to the right sections.
    ini.EraseSection("sec3");
    ini.WriteInteger("Sec19", "added", 1);
    ini.WriteInteger("NewOne", "x", 2);
    EXPECT_FALSE(ini.SectionExists("SEC3"));
    EXPECT_EQ(ini.ReadInteger("sec4", "k3", -1), 41);
    EXPECT_EQ(ini.ReadInteger("sec19", "ADDED", -1), 1);
    EXPECT_EQ(ini.ReadInteger("newone", "x", -1), 2);
    ASSERT_TRUE(ini.UpdateFile());
    const QByteArray bytes = ReadAll(file);
    EXPECT_FALSE(bytes.contains("[sec3]"));
    // With no blank line at the end of the first sec19, the added key goes straight after k2,
    // ahead of [SEC0]. Lines read with a bare LF are written with CR LF.
    EXPECT_TRUE(bytes.contains("[sec19]\r\nk0=190\r\nk1=190\r\nk2=190\r\nadded=1\r\n[SEC0]"));
    EXPECT_TRUE(bytes.endsWith("[SEC19]\r\nk2=191\r\nk3=191\r\nk4=191\r\n\r\n[NewOne]\r\nx=2\r\n"));
}
