// The agreement's rich-text reader: text, GBK escapes, Unicode escapes,
// skipped destinations, formats, and broken files that fall back to text.
#include "URtfReader.h"
#include "UTextCodec.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <random>

namespace
{

// Returns the raw text, because toPlainText would turn paragraph and line separators into line
// feeds and the no-break space into a blank, and the cases below tell these apart.
QString Shown(const QByteArray& rtf, bool* ok = nullptr)
{
    QTextDocument doc;
    const bool read = TRtfReader::Read(rtf, doc);
    if (ok) *ok = read;
    return doc.toRawText();
}

// Position counts characters over the whole document, with one for each paragraph break, so a
// block's position() can be passed directly.
QTextCharFormat FormatAt(QTextDocument& doc, int position)
{
    QTextCursor c(&doc);
    c.setPosition(position + 1); // the format of the character before the cursor
    return c.charFormat();
}

const QByteArray kAgreement
    = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}"
      "{\\colortbl ;\\red255\\green0\\blue0;}{\\*\\generator Riched20 10.0;}\\viewkind4\\uc1"
      "\\pard\\qc\\b\\f0\\fs32 \\'c8\\'eb\\'ca\\'d0\\'d0\\'ad\\'d2\\'e9\\b0\\par"
      "\\pard\\fs18 1. \\u39118?\\u38505?\\'a3\\'ac{\\i risk}\\par}";

} // namespace

TEST(RtfReaderTest, TextOfWellFormedFiles)
{
    const struct {
        const char* Name;
        QByteArray Rtf;
        QString Text;
    } cases[] = {
        { "plain words", "{\\rtf1\\ansi Hello world}", "Hello world" },
        { "leading blanks", "\r\n {\\rtf1 a}", "a" },
        { "GBK escapes", "{\\rtf1\\ansicpg936 \\'d6\\'d0\\'ce\\'c4}", QString::fromUtf8("中文") },
        { "GBK pair split by a line end", "{\\rtf1 \\'d6\r\n\\'d0}", QString::fromUtf8("中") },
        { "raw GBK bytes", QByteArray("{\\rtf1 ") + EncodeAnsi(QString::fromUtf8("协议")) + "}",
            QString::fromUtf8("协议") },
        { "unicode with fallback", "{\\rtf1 \\u20013?\\u25991?}", QString::fromUtf8("中文") },
        { "two fallback bytes", "{\\rtf1\\uc2 \\u20013\\'d6\\'d0!}", QString::fromUtf8("中!") },
        { "no fallback", "{\\rtf1\\uc0 \\u65?}", "A?" },
        { "negative unicode", "{\\rtf1 \\u-200?}", QString(QChar(0xFF38)) },
        { "unicode beyond 16 bits", "{\\rtf1 \\u70000?}", QString(QChar(QChar::ReplacementCharacter)) },
        { "fallback ends with its group", "{\\rtf1\\uc3 {\\u65 x}y}", "Ay" },
        { "skipped tables and destinations",
            "{\\rtf1{\\fonttbl{\\f0 SimSun;}}{\\colortbl;\\red0\\green0\\blue0;}{\\stylesheet{\\s0 Normal;}}"
            "{\\info{\\title T}}{\\*\\generator W;}Text{\\*\\unknown hidden {\\nested too}}!}",
            "Text!" },
        { "field result shown, instruction not",
            "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt link}}}", "link" },
        { "paragraphs, line breaks, tabs", "{\\rtf1 a\\par b\\line c\\tab d\\par}",
            QStringLiteral("a") + QChar(QChar::ParagraphSeparator) + QStringLiteral("b")
                + QChar(QChar::LineSeparator) + QStringLiteral("c\td") },
        { "escaped symbols", "{\\rtf1 \\{x\\}\\\\\\~y}",
            QStringLiteral("{x}\\") + QChar(0x00A0) + QStringLiteral("y") },
        { "source line ends are no text", "{\\rtf1 a\r\nb\nc}", "abc" },
        { "binary picture data skipped", "{\\rtf1 a{\\pict\\bin3 }}}}b}", "ab" },
        { "what follows the outer group is not read", "{\\rtf1 a}garbage}}", "a" },
        { "empty document", "{\\rtf1}", "" },
    };
    for (const auto& c : cases) {
        bool ok = false;
        EXPECT_EQ(Shown(c.Rtf, &ok), c.Text) << c.Name;
        EXPECT_TRUE(ok) << c.Name;
    }
}

TEST(RtfReaderTest, FormatsOfRunsAndParagraphs)
{
    QTextDocument doc;
    ASSERT_TRUE(TRtfReader::Read(kAgreement, doc));
    EXPECT_EQ(doc.toPlainText(), QString::fromUtf8("入市协议\n1. 风险，risk"));
    const QTextBlock title = doc.firstBlock();
    EXPECT_EQ(title.blockFormat().alignment(), Qt::AlignHCenter);
    EXPECT_EQ(title.next().blockFormat().alignment(), Qt::AlignLeft);
    // The text ends in \par, yet no third, empty block may follow.
    EXPECT_EQ(doc.blockCount(), 2);
    EXPECT_EQ(FormatAt(doc, 0).fontWeight(), QFont::Bold);
    EXPECT_DOUBLE_EQ(FormatAt(doc, 0).fontPointSize(), 16.0);
    const int body = title.next().position();
    EXPECT_EQ(FormatAt(doc, body).fontWeight(), QFont::Normal);
    EXPECT_DOUBLE_EQ(FormatAt(doc, body).fontPointSize(), 9.0);
    // toPlainText gives one character for each paragraph break, so an index into it is also a
    // document position.
    const int risk = int(doc.toPlainText().indexOf(QStringLiteral("risk")));
    EXPECT_TRUE(FormatAt(doc, risk).fontItalic());
    // The character just before the group must stay upright: \i holds only inside its braces.
    EXPECT_FALSE(FormatAt(doc, risk - 1).fontItalic());

    ASSERT_TRUE(TRtfReader::Read("{\\rtf1 a{\\ul b}\\ul c\\ulnone d\\b e\\plain f}", doc));
    const bool underline[] = { false, true, true, false, false, false };
    const bool bold[] = { false, false, false, false, true, false };
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(FormatAt(doc, i).fontUnderline(), underline[i]) << i;
        EXPECT_EQ(FormatAt(doc, i).fontWeight() == QFont::Bold, bold[i]) << i;
    }
}

TEST(RtfReaderTest, BrokenFilesAreRefusedAndLeaveTheDocument)
{
    // Text after the outer group is accepted elsewhere, but a group that never closes is refused.
    // The same goes for a \bin length running past the end, and for control words or numbers that
    // are too long.
    const struct {
        const char* Name;
        QByteArray Rtf;
    } cases[] = {
        { "empty", "" },
        { "no rich-text head", "plain text" },
        { "closing before opening", "}{\\rtf1 a}" },
        { "never closed", "{\\rtf1 a{\\b b}" },
        { "bad hex digits", "{\\rtf1 \\'zz}" },
        { "short hex escape", "{\\rtf1 \\'d}" },
        { "backslash at the end", "{\\rtf1 \\" },
        { "binary beyond the end", "{\\rtf1 {\\pict\\bin99 ab}}" },
        { "binary without a length", "{\\rtf1 {\\pict\\bin ab}}" },
        { "control word too long", QByteArray("{\\rtf1 \\") + QByteArray(40, 'a') + "}" },
        { "parameter too long", "{\\rtf1 \\fs123456789012 a}" },
        { "minus without digits", "{\\rtf1 \\fs- a}" },
        { "nesting too deep",
            QByteArray("{\\rtf1 ") + QByteArray(TRtfReader::MaxDepth + 1, '{')
                + QByteArray(TRtfReader::MaxDepth + 1, '}') + "}" },
    };
    for (const auto& c : cases) {
        QTextDocument doc;
        // Existing text makes a partial write visible: a refused file must leave the document as
        // it was.
        doc.setPlainText(QStringLiteral("before"));
        EXPECT_FALSE(TRtfReader::Read(c.Rtf, doc)) << c.Name;
        EXPECT_EQ(doc.toPlainText(), "before") << c.Name;
    }
    // Nesting up to the bound is fine.
    const QByteArray deep = QByteArray("{\\rtf1 ") + QByteArray(TRtfReader::MaxDepth - 1, '{') + "x"
        + QByteArray(TRtfReader::MaxDepth - 1, '}') + "}";
    // The outer group counts as a level, so MaxDepth - 1 inner groups reach the bound exactly.
    EXPECT_EQ(Shown(deep), "x");
}

TEST(RtfReaderTest, LoadShowsBrokenFilesAsGbkText)
{
    QTextDocument doc;
    // The outer group is never closed, so Read refuses the bytes and Load shows the source itself,
    // control words included.
    TRtfReader::Load(QByteArray("{\\rtf1 ") + EncodeAnsi(QString::fromUtf8("协议")), doc);
    EXPECT_EQ(doc.toPlainText(), QString::fromUtf8("{\\rtf1 协议"));
    TRtfReader::Load(EncodeAnsi(QString::fromUtf8("入市协议\n第一条")), doc);
    EXPECT_EQ(doc.toPlainText(), QString::fromUtf8("入市协议\n第一条"));
    // The document still holds the text of the previous call, so this also checks that Load
    // replaces it.
    TRtfReader::Load(kAgreement, doc);
    EXPECT_TRUE(doc.toPlainText().startsWith(QString::fromUtf8("入市协议")));
}

TEST(RtfReaderTest, EveryTruncationOfAFileFallsBackToText)
{
    // Stops one byte short of the whole file. Each shorter piece lacks the final brace and must be
    // refused, wherever the cut falls: inside a control word, a hex escape or a nested group.
    for (qsizetype len = 0; len < kAgreement.size(); ++len) {
        const QByteArray cut = kAgreement.left(len);
        QTextDocument doc;
        EXPECT_FALSE(TRtfReader::Read(cut, doc)) << len;
        TRtfReader::Load(cut, doc);
        // The expected text goes through a QTextDocument as well, so line ends and special
        // characters are converted the same way on both sides.
        EXPECT_EQ(doc.toPlainText(), QTextDocument(DecodeAnsi(cut)).toPlainText()) << len;
    }
}

TEST(RtfReaderTest, RandomBytesAfterTheHeadNeverBreakTheReader)
{
    // Fixed seed: the same inputs every run.
    std::mt19937 random(1234);
    // Made of the characters that form groups, control words, hex escapes and numbers, so many
    // inputs get past the first few bytes. One draw in four takes any byte value instead, zero
    // included.
    const char alphabet[] = "{}\\'*abu09- \r\nfx";
    for (int round = 0; round < 500; ++round) {
        QByteArray rtf = "{\\rtf1 ";
        const int len = int(random() % 200);
        // The - 1 leaves out the literal's closing zero byte.
        for (int i = 0; i < len; ++i)
            rtf += (random() % 4 == 0) ? char(random() % 256) : alphabet[random() % (sizeof(alphabet) - 1)];
        QTextDocument read, loaded;
        // Either outcome is allowed. What must hold is that Load agrees with Read: the same
        // document when Read accepts the bytes, and the plain decoded bytes when it refuses them.
        const bool ok = TRtfReader::Read(rtf, read);
        TRtfReader::Load(rtf, loaded);
        const QString expected = ok ? read.toPlainText() : QTextDocument(DecodeAnsi(rtf)).toPlainText();
        EXPECT_EQ(loaded.toPlainText(), expected) << round;
    }
}
