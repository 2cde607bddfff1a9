/*
 * Reads ini sections into records and checks what ends up in the fields. WriteIni puts a section
 * into a temporary folder, TIniSerializer::ReadObject fills a TIniSample from it, and the tests
 * compare the result. The sample's fields start at telling presets, so a property the reader
 * skipped would show its old value instead of passing as cleared. ErrorOf turns a thrown
 * EIniSerializerError into its text, so argument faults compare as strings.
 */
#include "UIniSerializer.h"
#include "URecord.h"
#include "UTextCodec.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class TIniSample final : public TRecord {
    VEL_RECORD(TIniSample)
public:
    int Port = 99;
    int64_t Big = 5;
    bool Flag = true;
    double Rate = 1.25;
    double When = 2;
    QString Host = QStringLiteral("preset");
    QString Wide = QStringLiteral("preset");
};

const TPropTable& TIniSample::StaticProps()
{
    // The quoted name is what the ini key is matched on, not the member name: When is filled from
    // dtWhen.
    static const TPropTable t {
        PropField<&TIniSample::Port>("Port"),
        PropField<&TIniSample::Big>("Big"),
        PropField<&TIniSample::Flag>("Flag"),
        PropField<&TIniSample::Rate>("Rate"),
        PropDateTime<&TIniSample::When>("dtWhen"),
        PropField<&TIniSample::Host>("Host"),
        PropWide<&TIniSample::Wide>("Wide"),
    };
    return t;
}

class TNoProps final : public TRecord {
    VEL_RECORD(TNoProps)
};

const TPropTable& TNoProps::StaticProps()
{
    // Empty on purpose: ReadObject answers false for a record without properties and does not
    // throw.
    static const TPropTable t;
    return t;
}

QString WriteIni(const QTemporaryDir& dir, const QString& text)
{
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // The file holds ANSI bytes, so the Chinese Host value tests decoding too. The QFile
    // destructor flushes and closes on return, before the reader opens the path.
    f.write(EncodeAnsi(text));
    return path;
}

std::string ErrorOf(const QString& file, TRecord* obj, const QString& section)
{
    try {
        TIniSerializer::ReadObject(file, obj, section);
    } catch (const EIniSerializerError& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(IniSerializer, FillsEveryPropertyByKind)
{
    QTemporaryDir dir;
    // Section and key names differ in case from what is asked for, and 12345678901 needs more than
    // 32 bits.
    const QString file = WriteIni(dir,
        QStringLiteral("[Svr]\r\nport=4791\r\nBIG=12345678901\r\nflag=0\r\nRate=0.5\r\ndtWhen=45000.25\r\n"
                       "Host=\u4ea4\u6613\r\nWide=w\r\n"));
    TIniSample s;
    ASSERT_TRUE(TIniSerializer::ReadObject(file, &s, "SVR"));
    EXPECT_EQ(s.Port, 4791);
    EXPECT_EQ(s.Big, 12345678901LL);
    EXPECT_FALSE(s.Flag);
    EXPECT_DOUBLE_EQ(s.Rate, 0.5);
    EXPECT_DOUBLE_EQ(s.When, 45000.25);
    EXPECT_EQ(s.Host, QStringLiteral("\u4ea4\u6613"));
    EXPECT_EQ(s.Wide, "w");
}

TEST(IniSerializer, MissingKeysAndNonNumbersClearPresetValues)
{
    QTemporaryDir dir;
    const QString file = WriteIni(dir, QStringLiteral("[Svr]\r\nPort=abc\r\nRate=x\r\n"));
    TIniSample s;
    ASSERT_TRUE(TIniSerializer::ReadObject(file, &s, "Svr"));
    EXPECT_EQ(s.Port, 0);
    EXPECT_EQ(s.Big, 0);
    EXPECT_FALSE(s.Flag);
    EXPECT_EQ(s.Rate, 0);
    EXPECT_EQ(s.When, 0);
    EXPECT_TRUE(s.Host.isEmpty());

    TIniSample fromMissingFile;
    // A file that does not exist still succeeds and clears the presets, just like missing keys.
    ASSERT_TRUE(TIniSerializer::ReadObject(dir.filePath("absent.ini"), &fromMissingFile, "Svr"));
    EXPECT_EQ(fromMissingFile.Port, 0);
    EXPECT_TRUE(fromMissingFile.Host.isEmpty());
}

TEST(IniSerializer, ArgumentFaultsRaiseTheirTexts)
{
    TIniSample s;
    EXPECT_EQ(ErrorOf("", &s, "Svr"), "FileName is null");
    EXPECT_EQ(ErrorOf("x.ini", &s, ""), "Section is null");
    EXPECT_EQ(ErrorOf("x.ini", nullptr, "Svr"), "obj is null");
    // With all three arguments bad the file name is reported, so it is checked first.
    EXPECT_EQ(ErrorOf("", nullptr, ""), "FileName is null");
    TNoProps none;
    EXPECT_FALSE(TIniSerializer::ReadObject("x.ini", &none, "Svr"));
}
