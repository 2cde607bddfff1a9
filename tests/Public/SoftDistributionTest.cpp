/*
 * Builds distribution files by hand and checks how TSoftDistribution loads them: a record of 51
 * properties, then a length-prefixed picture block for the software title and one for the company
 * title. Record and Block assemble the bytes, and the fixture's Write puts them into a temporary
 * file for LoadFromFile. The tests cover a full load, picture blocks that are passed over, the
 * size limits and damaged files. A failed load must return false and leave the object empty.
 */
#include "USoftDistribution.h"
#include "USysDebugLog.h"
#include "UTextCodec.h"

#include <QBuffer>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// The file order of the record, written out by hand: 'i' 4-byte integer,
// 's' length-prefixed 8-bit string.
const std::pair<const char*, char> kFileOrder[] = { { "AdminUpdateFile", 's' }, { "ClientUpdateFile", 's' },
    { "CompanyName", 's' }, { "CompHomepage", 's' }, { "CompShortName", 's' }, { "CustPayType", 'i' },
    { "CustPayUrl", 's' }, { "DataHost", 's' }, { "DataHost2", 's' }, { "DataPort", 'i' }, { "DataPort2", 'i' },
    { "ImgCompTitleClassName", 's' }, { "ImgSoftTitleClassName", 's' }, { "ManageUpdateFile", 's' },
    { "SoftHelpUrl", 's' }, { "SoftName", 's' }, { "SoftStatement", 's' }, { "TickHPort", 'i' },
    { "TickHPort2", 'i' }, { "TickHPort3", 'i' }, { "TickHPort4", 'i' }, { "TickHPort5", 'i' }, { "TickPort", 'i' },
    { "TickPort2", 'i' }, { "TickPort3", 'i' }, { "TickPort4", 'i' }, { "TickPort5", 'i' }, { "TradeHost", 's' },
    { "TradeHost2", 's' }, { "TradeHost2B", 's' }, { "TradeHost3", 's' }, { "TradeHost3B", 's' },
    { "TradeHost4", 's' }, { "TradeHost4B", 's' }, { "TradeHost5", 's' }, { "TradeHost5B", 's' },
    { "TradeHostB", 's' }, { "TradeHostName", 's' }, { "TradeHostName2", 's' }, { "TradeHostName3", 's' },
    { "TradeHostName4", 's' }, { "TradeHostName5", 's' }, { "TradePort", 'i' }, { "TradePort2", 'i' },
    { "TradePort3", 'i' }, { "TradePort4", 'i' }, { "TradePort5", 'i' }, { "UpdateHost", 's' },
    { "UpdatePort", 'i' }, { "UserRegType", 'i' }, { "UserRegUrl", 's' } };

// Contains zero bytes, so its length must be given wherever it is used. The picture has 43 bytes;
// the array has one more, the literal's closing zero.
const char kGif1x1[] = "\x47\x49\x46\x38\x39\x61\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff\x21\xf9\x04"
                       "\x01\x00\x00\x00\x00\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b";

void PutInt(QByteArray& out, qint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// Walks kFileOrder, not the map, because the file carries no names and a value's position alone
// says which property it is. A name absent from values is written as 0 or as an empty string, four
// zero bytes either way, so a test names only what it needs.
QByteArray Record(const QMap<QString, QString>& values)
{
    QByteArray out;
    for (const auto& [name, kind] : kFileOrder) {
        const QString v = values.value(QString::fromLatin1(name));
        if (kind == 'i') {
            PutInt(out, v.toInt());
        } else {
            const QByteArray bytes = EncodeAnsi(v);
            // The length is taken after encoding: a Chinese character counts as two bytes.
            PutInt(out, qint32(bytes.size()));
            out += bytes;
        }
    }
    return out;
}

// An empty picture still yields four bytes, the length 0, which keeps the second block in its
// place.
QByteArray Block(const QByteArray& picture)
{
    QByteArray out;
    PutInt(out, qint32(picture.size()));
    return out + picture;
}

// Lets Qt produce real picture bytes. Each test uses its own dimensions, which later identify the
// picture that was loaded.
QByteArray Encoded(const char* format, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    EXPECT_TRUE(img.save(&buf, format));
    return bytes;
}

// Gives each test its own folder and sends the debug log there, so that lines logged by a failed
// load can be read back.
class SoftDistributionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        SetDebugLogFileName(FDir.filePath("test.log"));
    }
    // Runs before FDir is destroyed, so the log stops pointing into the folder before the folder
    // is removed.
    void TearDown() override { SetDebugLogFileName(QString()); }

    // Reuses one path, so each call replaces the previous file; Truncate keeps no tail of a longer
    // one. The local QFile closes on return, so the bytes are on file before the caller loads
    // them.
    QString Write(const QByteArray& bytes) const
    {
        const QString path = FDir.filePath("Distribution.dst");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }
    // Gives empty text if the log can't be opened, so a missing log makes the caller's check fail.
    QByteArray LogText() const
    {
        QFile f(FDir.filePath("test.log"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir FDir;
};

} // namespace

TEST_F(SoftDistributionTest, ReadsEveryPropertyAndBothPictures)
{
    // Integers get running numbers and strings their own name in lower case, so two swapped
    // properties of the same kind show up. TradePort, for example, is the fourteenth integer and
    // gets 14.
    QMap<QString, QString> v;
    int n = 1;
    for (const auto& [name, kind] : kFileOrder)
        v[QString::fromLatin1(name)] = kind == 'i' ? QString::number(n++) : QString::fromLatin1(name).toLower();
    v["SoftName"] = QStringLiteral("\u5b9e\u76d8\u4ea4\u6613\u7cfb\u7edf");
    v["ImgSoftTitleClassName"] = "TGIFImage";
    v["ImgCompTitleClassName"] = "tjpegimage"; // the kind is chosen ignoring case
    const QByteArray jpeg = Encoded("jpeg", 7, 5);
    // The software picture comes first, then the company picture. Whatever follows the second
    // block must not disturb the load.
    const QString file = Write(Record(v) + Block(QByteArray(kGif1x1, 43)) + Block(jpeg) + "trailing bytes");

    TSoftDistribution d;
    QString error;
    ASSERT_TRUE(d.LoadFromFile(file, &error)) << error.toStdString();
    EXPECT_EQ(d.Props().Count(), 51);
    for (const TPropInfo& p : d.Props()) {
        SCOPED_TRACE(p.Name.toStdString());
        if (p.IsString())
            EXPECT_EQ(p.GetStr(d), v.value(p.Name));
        else
            EXPECT_EQ(p.GetInt(d), v.value(p.Name).toInt());
    }
    // Compares the members directly as well, which would expose a table entry bound to the wrong
    // member.
    EXPECT_EQ(d.TradePort, v["TradePort"].toInt());
    EXPECT_EQ(d.TradeHost2B, "tradehost2b");
    EXPECT_EQ(d.SoftTitlePicture().size(), QSize(1, 1));
    EXPECT_EQ(d.CompTitlePicture().size(), QSize(7, 5));
}

TEST_F(SoftDistributionTest, PictureBlocksOfNoOrAnotherKindArePassedOver)
{
    const QByteArray bmp = Encoded("bmp", 3, 2);
    struct Case {
        // The unknown class checks that a block is skipped by its length: the second picture is
        // found only if exactly 100 bytes are passed. The negative length is -1 and has no bytes
        // after it, so the next block follows at once.
        const char* what;
        const char* softClass;
        QByteArray firstBlock;
    } cases[] = {
        { "empty class, no bytes", "", Block({}) },
        { "unknown class, 100 bytes", "TPNGImage", Block(QByteArray(100, 'x')) },
        { "negative length", "TBitmap", QByteArray("\xff\xff\xff\xff", 4) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = Write(Record({ { "ImgSoftTitleClassName", c.softClass }, { "ImgCompTitleClassName", "TBitmap" } })
            + c.firstBlock + Block(bmp));
        TSoftDistribution d;
        ASSERT_TRUE(d.LoadFromFile(file));
        EXPECT_TRUE(d.SoftTitlePicture().isNull());
        EXPECT_EQ(d.CompTitlePicture().size(), QSize(3, 2));
    }
    // A file that ends after the record has no pictures.
    TSoftDistribution d;
    // Ending exactly after the record is allowed, unlike ending inside a picture length.
    EXPECT_TRUE(d.LoadFromFile(Write(Record({ { "SoftName", "x" } }))));
    EXPECT_EQ(d.SoftName, "x");
    EXPECT_TRUE(d.CompTitlePicture().isNull());
}

TEST_F(SoftDistributionTest, RecordMustEndWithinTheFirst8192Bytes)
{
    // Each property takes at least four bytes, the integer itself or a string length, so an empty
    // record has 204.
    ASSERT_EQ(Record({}).size(), 51 * 4);
    const qsizetype fixed = Record({ { "ImgCompTitleClassName", "TBitmap" } }).size();
    for (const qsizetype size : { qsizetype(8192), qsizetype(8193) }) {
        SCOPED_TRACE(size);
        // Pads the record to the wanted size. The fixed part is 204 + 7 for "TBitmap" = 211, so
        // 8192 needs 7981 letters of one byte each.
        const QString statement(size - fixed, QLatin1Char('s'));
        const QByteArray record = Record({ { "SoftStatement", statement }, { "ImgCompTitleClassName", "TBitmap" } });
        ASSERT_EQ(record.size(), size);
        TSoftDistribution d;
        // The limit applies to the record only: with 8192 bytes of record both picture blocks lie
        // beyond it and still load.
        const bool loaded = d.LoadFromFile(Write(record + Block({}) + Block(Encoded("bmp", 2, 2))));
        EXPECT_EQ(loaded, size == 8192);
        EXPECT_EQ(d.CompTitlePicture().isNull(), size != 8192);
        EXPECT_EQ(d.SoftStatement.size(), size == 8192 ? statement.size() : 0) << "a failed load leaves it empty";
    }
}

TEST_F(SoftDistributionTest, BadFilesGiveFalseAndALogLine)
{
    const QByteArray record = Record({ { "SoftName", "name" }, { "ImgSoftTitleClassName", "TBitmap" },
        { "ImgCompTitleClassName", "TJPEGImage" } });
    const QByteArray bmp = Encoded("bmp", 4, 4);
    const QByteArray jpeg = Encoded("jpeg", 4, 4);
    const QByteArray whole = record + Block(bmp) + Block(jpeg);
    QByteArray huge = record;
    // Announces 2147483647 bytes where only 16 follow. The length has to be checked against what
    // is left in the file before it is used.
    PutInt(huge, 0x7FFFFFFF);
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* why;
    } cases[] = {
        { "empty file", {}, "cut short" },
        { "cut in the record", record.left(record.size() - 1), "cut short" },
        { "cut in a length", record + QByteArray("\x10\x00", 2), "length is cut short" },
        { "cut in the second picture", whole.left(whole.size() - 1), "exceeds the file" },
        { "huge length", huge + QByteArray(16, '\0'), "exceeds the file" },
        { "wrong kind of bytes", record + Block(jpeg) + Block(jpeg), "does not decode" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = Write(c.bytes);
        TSoftDistribution d;
        QString error;
        EXPECT_FALSE(d.LoadFromFile(file, &error));
        EXPECT_TRUE(error.contains(file)) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.why))) << error.toStdString();
        EXPECT_TRUE(d.SoftName.isEmpty());
        // Matters most for the cut second picture: the first one is complete there, yet it must
        // not remain after the failure.
        EXPECT_TRUE(d.SoftTitlePicture().isNull());
    }
    TSoftDistribution d;
    QString error;
    EXPECT_FALSE(d.LoadFromFile(FDir.filePath("absent.dst"), &error));
    EXPECT_TRUE(error.contains("absent.dst") && error.contains("not found"));
    EXPECT_TRUE(LogText().contains("Distribution file"));
    TSoftDistribution ok;
    // The undamaged bytes load, so the failures above come from the damage and not from the record
    // itself.
    EXPECT_TRUE(ok.LoadFromFile(Write(whole)));
}

TEST_F(SoftDistributionTest, OversizedFileIsRefusedUnread)
{
    const QString file = Write(Record({}));
    // Extends the file without writing the content. The record at its start is valid, so size is
    // the only ground for refusal, and MaxFileSize + 1 is the smallest size over the limit.
    ASSERT_TRUE(QFile::resize(file, TSoftDistribution::MaxFileSize + 1));
    TSoftDistribution d;
    QString error;
    EXPECT_FALSE(d.LoadFromFile(file, &error));
    EXPECT_TRUE(error.contains("too large"));
}
