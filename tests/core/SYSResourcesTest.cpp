/*
 * Checks a table of translated texts: its built-in entries, lookups that add missing keys, the
 * binary language file, form translation and the filling of placeholders. Language files are put
 * together by hand with Record in a temporary folder and saved files are searched for the same
 * bytes, so an error made alike in loading and saving cannot hide. TFakeForm stands in for a
 * window and records what the translation does to it. Other counts are measured from the number of
 * built-in entries.
 */
#include "USYSResources.h"
#include "UTranslatableForm.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Has to change together with the built-in table; a load starts again from these entries.
constexpr int kDefaultCount = 74;

// Lowest byte first by shifting, so the result does not depend on the machine: 4 becomes 04 00 00
// 00.
QByteArray Le32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

// One language-file record, built by hand from raw 8-bit bytes.
QByteArray Record(const QByteArray& classId, const QByteArray& resId, const QByteArray& text)
{
    // Three fields, each with its length in front, counted in bytes and not in characters:
    // kGbkSell is two characters but has length 4. An empty class still takes its four length
    // bytes.
    return Le32(quint32(classId.size())) + classId + Le32(quint32(resId.size())) + resId
        + Le32(quint32(text.size())) + text;
}

// Written as bytes so that the expected value does not come from the conversion under test.
const QByteArray kGbkSell("\xC2\xF4\xB3\xF6"); // 卖出
const QByteArray kGbkWindow("\xB4\xB0\xBF\xDA"); // 窗口

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A failed assertion leaves only this helper; the calling test carries on. The file is closed,
    // and so written out, when f goes out of scope.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, which makes the content checks of the caller
    // fail.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class TFakeForm final : public ITranslatableForm {
public:
    QString Name = "frmTest";
    int Tag = 0;
    QString Caption = "Test window";
    std::vector<TComponentInfo> Parts;
    int SuspendDepth = 0;
    // Starts true and is only ever narrowed with &=, so a single caption set outside a suspended
    // phase leaves it false for good.
    bool SuspendedWhileChanging = true;

    QString FormName() const override { return Name; }
    int FormTag() const override { return Tag; }
    QString FormCaption() const override { return Caption; }
    void SetFormCaption(const QString& c) override
    {
        SuspendedWhileChanging &= SuspendDepth > 0;
        Caption = c;
    }
    // A counter rather than a flag: ending at 0 proves that each suspend was matched by a resume.
    void SetUpdatesSuspended(bool s) override { SuspendDepth += s ? 1 : -1; }
    int ComponentCount() const override { return int(Parts.size()); }
    TComponentInfo Component(int i) const override { return Parts[size_t(i)]; }
    void SetComponentCaption(int i, const QString& c) override
    {
        SuspendedWhileChanging &= SuspendDepth > 0;
        Parts[size_t(i)].Caption = c;
    }
};

ITranslatableForm::TComponentInfo Part(const char* name, const char* caption, int tag = 0, bool action = false,
    bool hasCaption = true)
{
    return { QString::fromLatin1(name), tag, action, hasCaption, QString::fromUtf8(caption) };
}

} // namespace

TEST(SYSResources, DefaultsAndLookup)
{
    TSYSResources res;
    ASSERT_EQ(res.Count(), kDefaultCount);
    // The first and last entries pin the order in which the table is built, before any load or
    // save sorts it.
    EXPECT_EQ(res.GetItem(0)->ResID(), "PRACTICE");
    EXPECT_EQ(res.GetItem(kDefaultCount - 1)->ResID(), "60009");

    // Keys match case-insensitively, and a hit adds nothing.
    EXPECT_EQ(res.GetResource("", "sell", "x"), QString::fromUtf8("卖出"));
    // A number is looked up as its decimal text. Here the stored text equals the key, and getting
    // it instead of x shows that the entry exists.
    EXPECT_EQ(res.GetResourceByNo("", 60005, "x"), "60005");
    EXPECT_EQ(res.GetResourceByNo("", 10002, "x"), QString::fromUtf8("网络连接无效或操作超时网络连接无效或操作超时"));
    EXPECT_EQ(res.GetResourceByNo("", 30051, "x"), "Account Register failed, please check AccountId.");
    EXPECT_EQ(res.GetResource("", "AccountSimpleInfoShow", "x").count("%s"), 6);
    EXPECT_EQ(res.Count(), kDefaultCount);
}

TEST(SYSResources, UnknownKeyAddsTheCallersDefault)
{
    TSYSResources res;
    EXPECT_EQ(res.GetResource("A", "B", "D"), "D");
    ASSERT_EQ(res.Count(), kDefaultCount + 1);
    EXPECT_EQ(res.GetItem(kDefaultCount)->ClassId(), "A");
    // The first caller's default was stored, so a later caller with another default, and other
    // letter case, still gets D.
    EXPECT_EQ(res.GetResource("a", "b", "other"), "D");
    EXPECT_EQ(res.Count(), kDefaultCount + 1);

    // The flag decides whether an existing text may be replaced: false keeps D, true stores the
    // new one. A missing key is added even with false, as 70001 below shows.
    res.SetResource("A", "B", false, "kept?");
    EXPECT_EQ(res.GetResource("A", "B", ""), "D");
    res.SetResource("A", "B", true, "new");
    EXPECT_EQ(res.GetResource("A", "B", ""), "new");
    res.SetResourceByNo("", 70001, false, "seventy");
    EXPECT_EQ(res.GetResourceByNo("", 70001, ""), "seventy");
}

TEST(SYSResources, LanguageFileRoundTripKeepsGbkBytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Simplified.lng");
    // A loaded text wins over the built-in one.
    WriteFile(path, Record("", "Sell", "Sell") + Record("frmMain", "Caption", kGbkWindow));

    TSYSResources res;
    res.SetFileName(path);
    res.LoadFromFile();
    // Two records but one more entry: Sell replaces the built-in text and only the frmMain caption
    // is new.
    EXPECT_EQ(res.Count(), kDefaultCount + 1);
    EXPECT_EQ(res.GetResource("", "Sell", "x"), "Sell");
    EXPECT_EQ(res.GetResource("FRMMAIN", "caption", "x"), QString::fromUtf8("窗口"));

    ASSERT_TRUE(res.SaveToFile());
    const QByteArray saved = ReadFile(path);
    EXPECT_TRUE(saved.contains(Record("frmMain", "Caption", kGbkWindow)));
    EXPECT_TRUE(saved.contains(Record("", "Sell", "Sell")));
    EXPECT_TRUE(saved.endsWith(Record("frmMain", "Caption", kGbkWindow))); // sorted: empty class first

    TSYSResources again;
    again.SetFileName(path);
    again.LoadFromFile();
    ASSERT_EQ(again.Count(), res.Count());
    // Comparing by position works because both tables are sorted by now, one by saving and the
    // other by loading.
    for (int i = 0; i < res.Count(); ++i) {
        EXPECT_EQ(again.GetItem(i)->ClassId(), res.GetItem(i)->ClassId());
        EXPECT_EQ(again.GetItem(i)->ResID(), res.GetItem(i)->ResID());
        EXPECT_EQ(again.GetItem(i)->Resource(), res.GetItem(i)->Resource());
    }
}

TEST(SYSResources, DefaultTableSavesTheWordInGbk)
{
    QTemporaryDir dir;
    TSYSResources res;
    res.SetFileName(dir.filePath("English.lng"));
    ASSERT_TRUE(res.SaveToFile());
    // The file name says English, yet the built-in text is written unchanged: the name does not
    // choose the texts.
    EXPECT_TRUE(ReadFile(res.FileName()).contains(Record("", "Sell", kGbkSell)));
}

TEST(SYSResources, DamagedOrMissingFileKeepsWhatReads)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Traditional.lng");
    QByteArray bytes = Record("F", "a", "one") + Record("F", "b", "two") + Record("F", "c", "three");
    // The last record still announces 5 bytes of text but only 3 are left, so it is dropped while
    // the two before it stay.
    bytes.chop(2);
    WriteFile(path, bytes);

    TSYSResources res;
    res.GetResource("Old", "Entry", "gone after load");
    res.SetFileName(path);
    res.LoadFromFile();
    // The entry added before the load is gone: loading replaces the table by the built-in entries
    // plus what the file holds, here 74 + 2.
    EXPECT_EQ(res.Count(), kDefaultCount + 2);
    EXPECT_EQ(res.GetResource("F", "b", "x"), "two");

    res.SetFileName(dir.filePath("missing.lng"));
    res.LoadFromFile();
    // A missing file still resets the table, so the texts of the previous file do not linger.
    EXPECT_EQ(res.Count(), kDefaultCount);

    // A path that exists but cannot be read or written as a file fails quietly.
    res.SetFileName(dir.path());
    // The path is a folder, so opening it as a file fails; that is reported by false, not by an
    // exception.
    EXPECT_NO_THROW(EXPECT_FALSE(res.LoadFromFile()));
    EXPECT_EQ(res.Count(), kDefaultCount);
    res.SetFileName(dir.filePath("no/such/folder/English.lng"));
    // Saving does not create missing folders.
    EXPECT_NO_THROW(EXPECT_FALSE(res.SaveToFile()));
}

TEST(SYSResources, SortIsOrdinalAndCaseSensitive)
{
    // Keys that differ only in case can only come from a file: lookups
    // would find the other one.
    QTemporaryDir dir;
    const QString path = dir.filePath("English.lng");
    // Written in neither class nor key order, so the order checked below must come from sorting.
    WriteFile(path, Record("b", "x", "1") + Record("", "ask", "2") + Record("B", "x", "3") + Record("", "Ask", "4"));
    TSYSResources res;
    res.SetFileName(path);
    res.LoadFromFile();
    QStringList order;
    for (int i = 0; i < res.Count(); ++i)
        order << res.GetItem(i)->ClassId() + "/" + res.GetItem(i)->ResID();
    // 74 built-in entries and 4 records make 77, not 78, because one built-in entry is replaced.
    // Ask and ask from the file both stay.
    ASSERT_EQ(res.Count(), kDefaultCount + 3); // the loaded "ask" stands for the default "Ask"
    // Characters compare by code, capitals before small letters, and the class is compared before
    // the key. That is why /ask, with its empty class, comes before B/x.
    EXPECT_LT(order.indexOf("/Ask"), order.indexOf("/ask"));
    EXPECT_LT(order.indexOf("/ask"), order.indexOf("B/x"));
    EXPECT_LT(order.indexOf("B/x"), order.indexOf("b/x"));
    EXPECT_LT(order.indexOf("/10001"), order.indexOf("/Ask")); // digits before letters
    EXPECT_EQ(order.indexOf("/Ask"), order.indexOf("/Bid") - 1);
}

// Only the file's own name counts, and its case matters: Simplified gives 1, English 0 and
// anything else 2. A folder called Simplified has no effect.
TEST(SYSResources, LanguageFromFileName)
{
    const struct {
        const char* File;
        int Language;
    } cases[] = {
        { "/p/Simplified.lng", 1 },
        { "/p/English.lng", 0 },
        { "/p/Traditional.lng", 2 },
        { "/p/simplified.lng", 2 },
        { "/Simplified/English.lng", 0 },
        { "", 2 },
    };
    for (const auto& c : cases) {
        TSYSResources res;
        res.SetFileName(QString::fromLatin1(c.File));
        EXPECT_EQ(res.GetLanguage(), c.Language) << c.File;
    }
}

TEST(SYSResources, TranslateFormCaptions)
{
    TSYSResources res;
    res.SetResource("frmTest", "btnOk", false, QString::fromUtf8("确定"));
    res.SetResource("frmTest", "Caption", false, QString::fromUtf8("测试"));
    // This text and the next two belong to parts that must be skipped; if a skip rule breaks, the
    // word shows up as a caption.
    res.SetResource("frmTest", "btnKeep", false, "never");
    res.SetResource("frmTest", "mnuSep", false, "never");
    res.SetResource("frmTest", "actItem", false, "never");

    TFakeForm form;
    // One part for each rule: a translated one, then tag 99, a separator, a caption owned by an
    // action, a part without a name, one without a caption, and one whose text is not in the table
    // yet.
    form.Parts = { Part("btnOk", "OK"), Part("btnKeep", "Keep", 99), Part("mnuSep", "-"),
        Part("actItem", "From action", 0, true), Part("", "No name"), Part("edtText", "", 0, false, false),
        Part("lblNew", "New label") };
    const int before = res.Count();
    // No class key is given, so the texts are found under the form's own name, frmTest.
    res.TranslateForm(form, "");

    EXPECT_EQ(form.Caption, QString::fromUtf8("测试"));
    EXPECT_EQ(form.Parts[0].Caption, QString::fromUtf8("确定"));
    EXPECT_EQ(form.Parts[1].Caption, "Keep");
    EXPECT_EQ(form.Parts[2].Caption, "-");
    EXPECT_EQ(form.Parts[3].Caption, "From action");
    EXPECT_EQ(form.Parts[6].Caption, "New label");
    // Exactly one more entry also proves that the unnamed part and the one without a caption were
    // not collected.
    EXPECT_EQ(res.Count(), before + 1); // the new label's design text was collected
    EXPECT_EQ(res.GetResource("frmTest", "lblNew", "x"), "New label");
    EXPECT_EQ(form.SuspendDepth, 0);
    EXPECT_TRUE(form.SuspendedWhileChanging);
}

TEST(SYSResources, TranslateFormHonoursFormTagAndClassKey)
{
    TSYSResources res;
    res.SetResource("frmLogin", "Caption", false, "translated");
    res.SetResource("frmLogin", "btnOk", false, "OK!");
    TFakeForm form;
    // Tag 99 on the form protects only its own caption; the button is still translated. The key
    // frmLogin is used in place of the form's name, frmTest.
    form.Tag = 99;
    form.Parts = { Part("btnOk", "OK") };
    res.TranslateForm(form, "frmLogin");
    EXPECT_EQ(form.Caption, "Test window");
    EXPECT_EQ(form.Parts[0].Caption, "OK!");
}

// Values fill the %s marks from left to right. A missing value leaves an empty text and surplus
// ones are ignored. An inserted value is not scanned again, so %s%d%n comes out as it went in. %%
// becomes one percent sign, while %d and a percent sign at the end stay as they are.
TEST(SYSResources, FormatTextToleratesCountMismatch)
{
    const struct {
        const char* Text;
        QStringList Values;
        const char* Expected;
    } cases[] = {
        { "a %s b %s", { "1", "2" }, "a 1 b 2" },
        { "a %s b %s", { "1" }, "a 1 b " },
        { "a %s", { "1", "2", "3" }, "a 1" },
        { "100%% %s", { "x" }, "100% x" },
        { "%s", { "%s%d%n" }, "%s%d%n" },
        { "end %", {}, "end %" },
        { "%d stays", { "x" }, "%d stays" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TSYSResources::FormatText(QString::fromLatin1(c.Text), c.Values), QString::fromLatin1(c.Expected))
            << c.Text;
}
