#include "ToolsUtils.h"
#include "USysDebugLog.h"
#include "UUserPrompt.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Each request becomes one string such as "confirm|caption|text", so a single list comparison
// checks kind, content and order together. Window keeps the owner from the latest box only; links
// and sounds leave it alone.
class TRecordingPrompt final : public IUserPrompt {
public:
    void ShowInfo(QObject* w, const QString& caption, const QString& text) override
    {
        Calls << "info|" + caption + "|" + text;
        Window = w;
    }
    bool Confirm(QObject* w, const QString& caption, const QString& text) override
    {
        Calls << "confirm|" + caption + "|" + text;
        Window = w;
        return Answer;
    }
    void OpenUrl(const QUrl& url) override { Calls << "url|" + url.toString(); }
    void PlaySound(const QString& fileName) override { Calls << "sound|" + fileName; }

    QStringList Calls;
    QObject* Window = nullptr;
    bool Answer = true;
};

// Installs the recording prompt and sends the log to a temporary file.
class Prompted : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        SetDebugLogFileName(FDir.filePath("test.log"));
        SetUserPrompt(&FPrompt);
    }
    // The global prompt pointer refers to a member of this fixture, so it must be cleared before
    // the fixture is destroyed. GoogleTest calls TearDown even when the assertion in SetUp has
    // failed.
    void TearDown() override
    {
        SetUserPrompt(nullptr);
        SetDebugLogFileName(QString());
    }
    // A log that was never written reads as an empty string, so a test looking for text in it
    // fails instead of stopping here.
    QString Log()
    {
        QFile f(FDir.filePath("test.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir FDir;
    TRecordingPrompt FPrompt;
};

} // namespace

TEST_F(Prompted, BoxesCarryTheirCaptions)
{
    QObject owner;
    ShowInfoBox(&owner, "done");
    EXPECT_EQ(FPrompt.Window, &owner);
    EXPECT_TRUE(ConfirmBox(nullptr, "sure?"));
    // ConfirmBox must return whatever the prompt answers, so both answers are tried.
    FPrompt.Answer = false;
    EXPECT_FALSE(ConfirmBox(nullptr, "again?"));
    EXPECT_EQ(FPrompt.Calls, (QStringList { QString::fromUtf8("info|信息|done"), QString::fromUtf8("confirm|询问|sure?"),
                                 QString::fromUtf8("confirm|询问|again?") }));
}

TEST_F(Prompted, OpenUrlPassesOnlyWebAddresses)
{
    const struct {
        QString in;
        const char* shown; // nullptr: refused
    } cases[] = {
        { "www.example.com/pay", "http://www.example.com/pay" },
        { "https://example.com/p?id=AB12", "https://example.com/p?id=AB12" },
        { "http://example.com", "http://example.com" },
        { "javascript:alert('http')", nullptr },
        { "ftp://example.com/http", nullptr },
        { "file:///tmp/http.sh", nullptr },
        { "mailto:me@http.example", nullptr },
        { "http:///nohost", nullptr },
    };
    for (const auto& c : cases) {
        // Without this, a refused address would be compared with the calls of the row before it.
        FPrompt.Calls.clear();
        EXPECT_EQ(OpenUrl(c.in), c.shown != nullptr) << qPrintable(c.in);
        EXPECT_EQ(FPrompt.Calls, c.shown ? QStringList { QString("url|") + c.shown } : QStringList {})
            << qPrintable(c.in);
    }
    EXPECT_TRUE(Log().contains("OpenUrl refused")) << qPrintable(Log());
    FPrompt.Calls.clear();
    EXPECT_FALSE(OpenUrl(""));
    EXPECT_TRUE(FPrompt.Calls.isEmpty());
}

TEST_F(Prompted, PlayWaveFileOnlyForAnExistingFile)
{
    const QString wav = FDir.filePath("fengxian.wav");
    // The file does not exist yet, so nothing may be played; the same call after it is written
    // must give exactly one sound.
    PlayWaveFile(wav);
    EXPECT_TRUE(FPrompt.Calls.isEmpty());
    QFile f(wav);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("RIFF");
    f.close();
    PlayWaveFile(wav);
    EXPECT_EQ(FPrompt.Calls, (QStringList { "sound|" + wav }));
}

TEST_F(Prompted, WithoutAPersonQuestionsAreAnsweredNo)
{
    // With no prompt installed the text goes to the log instead. ConfirmBox then answers no, so an
    // unattended run never agrees to anything, while OpenUrl still returns true for an acceptable
    // address.
    SetUserPrompt(nullptr);
    EXPECT_FALSE(ConfirmBox(nullptr, "delete everything?"));
    ShowInfoBox(nullptr, "hello");
    EXPECT_TRUE(OpenUrl("https://example.com"));
    const QString log = Log();
    EXPECT_TRUE(log.contains("delete everything?")) << qPrintable(log);
    EXPECT_TRUE(log.contains("hello"));
    EXPECT_TRUE(log.contains("https://example.com"));
}

TEST(InputChecks, IdCardAndPhone)
{
    // Accepted rows have 18 characters; 16, 17 and 19 are refused. The letters A to R pass, so
    // digits are not required, and a final X may be in either case.
    const std::pair<QString, bool> ids[] = {
        { "11010519491231002X", true }, { "11010519491231002x", true }, { "ABCDEFGHIJKLMNOPQR", true },
        { "1101051949123100", false }, { "11010519491231002", false }, { "11010519491231002Y", false },
        { "11010519491231002Z", false }, { "1101051949123100-2", false }, { "110105194912310023X", false },
        { QString::fromUtf8("11010519491231002中"), false }, { "", false },
    };
    for (const auto& [s, ok] : ids)
        EXPECT_EQ(IsValidIdCardNo(s), ok) << qPrintable(s);
    // Seven characters are the minimum, and dashes count towards it, so seven dashes alone pass.
    // Full-width digits are refused although they are digits in Unicode.
    const std::pair<QString, bool> phones[] = {
        { "123456", false }, { "1234567", true }, { "0951-123", true }, { "-------", true },
        { "0951 1234", false }, { "+8613800138000", false }, { QString::fromUtf8("１２３４５６７"), false },
    };
    for (const auto& [s, ok] : phones)
        EXPECT_EQ(IsValidPhoneNo(s), ok) << qPrintable(s);
}

TEST(FileVersion, OwnProgramOnly)
{
    // The parts start at -1 so that untouched outputs would show up in the comparison with the
    // returned text.
    int a = -1, b = -1, c = -1, d = -1;
    const QString v = GetFileVersion(GetAppFileName(), a, b, c, d);
    EXPECT_EQ(v, QString::asprintf("%d.%d.%d.%d", a, b, c, d));
    EXPECT_TRUE(v.startsWith(QString::fromLatin1(VEL_VERSION))) << qPrintable(v);
    EXPECT_EQ(GetFileVersion("/bin/sh", a, b, c, d), "");
    // A file other than the running program gives an empty text and must also reset the parts,
    // which still held this program's version from the first call.
    EXPECT_EQ(a + b + c + d, 0);
    EXPECT_EQ(GetFileVersion("/no/such/file", a, b, c, d), "");
}
