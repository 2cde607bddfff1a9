/*
 * Turns rich-text bytes into formatted paragraphs and writes them to a QTextDocument. TRtfParser
 * walks the bytes once: braces save and restore FState, control words change it or add characters,
 * and plain bytes gather in FPending. Flush decodes those bytes into a run under the current
 * FState, so it has to run before that state changes. WriteDocument is reached only when Parse has
 * seen the outer group close, so a rejected input leaves the document as it was; Load then shows
 * the bytes as plain text.
 */
#include "URtfReader.h"

#include "UTextCodec.h"

#include <QFont>
#include <QHash>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace
{

constexpr int kMaxWordLength = 32;
// Ten digits, at most 9999999999, fit a qint64, so ParseWord can gather a parameter without
// overflow.
constexpr int kMaxParamDigits = 10;
constexpr int kMaxSkipCount = 255;
// In half-points, so 1638 points at most.
constexpr int kMaxHalfPoints = 3276;

// What a group carries and restores when it closes.
struct TRtfState {
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    int HalfPoints = 0; // 0: the document's font size
    Qt::Alignment Align = Qt::AlignLeft;
    int Uc = 1; // fallback characters after "\uN"
    bool Skip = false; // inside a destination that shows nothing
};

struct TRtfRun {
    QString Text;
    TRtfState Format;
};

struct TRtfParagraph {
    Qt::Alignment Align = Qt::AlignLeft;
    std::vector<TRtfRun> Runs;
};

// Align is left out because it belongs to the paragraph, Uc because it has no visible effect, and
// Skip because TextChars adds no run while it is set.
bool SameFormat(const TRtfState& a, const TRtfState& b)
{
    return a.Bold == b.Bold && a.Italic == b.Italic && a.Underline == b.Underline
        && a.HalfPoints == b.HalfPoints;
}

// The control words read; any other is passed over.
enum class TWord : uint8_t {
    Other, Skipped, Bin, U, Uc, Par, Line, Tab, EmDash, EnDash, Bullet, LQuote, RQuote, LDblQuote, RDblQuote,
    Bold, Italic, Underline, UnderlineNone, FontSize, Plain, AlignLeft, AlignCenter, AlignRight, AlignJustify
};

TWord WordOf(std::string_view word)
{
    // Skipped: destinations whose text is not part of the shown document.
    static constexpr std::pair<std::string_view, TWord> kWords[] = {
        { "b", TWord::Bold },
        { "bin", TWord::Bin },
        { "bullet", TWord::Bullet },
        { "colorschememapping", TWord::Skipped },
        { "colortbl", TWord::Skipped },
        { "datastore", TWord::Skipped },
        { "emdash", TWord::EmDash },
        { "endash", TWord::EnDash },
        { "filetbl", TWord::Skipped },
        { "fldinst", TWord::Skipped },
        { "fonttbl", TWord::Skipped },
        { "footer", TWord::Skipped },
        { "footerf", TWord::Skipped },
        { "footerl", TWord::Skipped },
        { "footerr", TWord::Skipped },
        { "footnote", TWord::Skipped },
        { "fs", TWord::FontSize },
        { "generator", TWord::Skipped },
        { "header", TWord::Skipped },
        { "headerf", TWord::Skipped },
        { "headerl", TWord::Skipped },
        { "headerr", TWord::Skipped },
        { "i", TWord::Italic },
        { "info", TWord::Skipped },
        { "latentstyles", TWord::Skipped },
        { "ldblquote", TWord::LDblQuote },
        { "line", TWord::Line },
        { "listoverridetable", TWord::Skipped },
        { "listtable", TWord::Skipped },
        { "lquote", TWord::LQuote },
        { "mmathPr", TWord::Skipped },
        { "nonshppict", TWord::Skipped },
        { "object", TWord::Skipped },
        { "page", TWord::Par },
        { "par", TWord::Par },
        { "pard", TWord::AlignLeft },
        { "pict", TWord::Skipped },
        { "plain", TWord::Plain },
        { "pn", TWord::Skipped },
        { "private", TWord::Skipped },
        { "qc", TWord::AlignCenter },
        { "qj", TWord::AlignJustify },
        { "ql", TWord::AlignLeft },
        { "qr", TWord::AlignRight },
        { "rdblquote", TWord::RDblQuote },
        { "revtbl", TWord::Skipped },
        { "rquote", TWord::RQuote },
        { "rsidtbl", TWord::Skipped },
        { "sect", TWord::Par },
        { "stylesheet", TWord::Skipped },
        { "tab", TWord::Tab },
        { "themedata", TWord::Skipped },
        { "u", TWord::U },
        { "uc", TWord::Uc },
        { "ul", TWord::Underline },
        { "ulnone", TWord::UnderlineNone },
        { "xmlnstbl", TWord::Skipped },
    };
    // Built once, on the first call. The lookup key only borrows the caller's bytes, which saves a
    // copy per control word; matching is case-sensitive and an unlisted word gives Other.
    static const QHash<QByteArray, TWord> byName = [] {
        QHash<QByteArray, TWord> h;
        for (const auto& [name, w] : kWords)
            h.insert(QByteArray(name.data(), qsizetype(name.size())), w);
        return h;
    }();
    return byName.value(QByteArray::fromRawData(word.data(), qsizetype(word.size())), TWord::Other);
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// One pass over the bytes; the document is written only after it succeeded.
class TRtfParser final
{
public:
    // Keeps a reference and a raw pointer, so data must outlive the parser and stay unchanged.
    explicit TRtfParser(const QByteArray& data)
        : FData(data)
        , FBytes(data.constData())
    {
    }

    bool Parse();
    const std::vector<TRtfParagraph>& Paragraphs() const { return FParagraphs; }

private:
    bool AtEnd() const { return FPos >= FData.size(); }
    char Peek() const { return FBytes[FPos]; }

    bool OpenGroup();
    bool CloseGroup();
    bool ParseControl();
    bool ParseWord();
    bool ParseHex();
    bool HandleWord(TWord word, bool hasParam, qint64 param);
    bool HandleFormat(TWord word, bool hasParam, qint64 param);
    void TextByte(char c);
    void TextChars(const QString& text);
    bool SkipFallback();
    void Flush();
    void EndParagraph();

    const QByteArray& FData;
    const char* FBytes; // FData's bytes, read one at a time
    qsizetype FPos = 0;
    std::vector<TRtfState> FStack;
    TRtfState FState;
    // Set by an opening brace and cleared by the next control or closing brace; a destination word
    // counts as one only while it is set.
    bool FGroupStart = false;
    int FSkipChars = 0;
    QByteArray FPending; // 8-bit text not yet decoded: GBK pairs may span escapes
    // Starts with one paragraph, so back() is valid throughout.
    std::vector<TRtfParagraph> FParagraphs { TRtfParagraph() };
};

bool TRtfParser::Parse()
{
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\r' || Peek() == '\n' || Peek() == '\t'))
        ++FPos;
    if (!FData.mid(FPos, 5).startsWith("{\\rtf")) return false;
    while (!AtEnd()) {
        const char c = Peek();
        bool ok = true;
        if (c == '{') {
            ok = OpenGroup();
        } else if (c == '}') {
            ok = CloseGroup();
            if (ok && FStack.empty()) return true; // whatever follows the outer group is not read
        } else if (c == '\\') {
            ok = ParseControl();
        } else {
            ++FPos;
            if (c != '\r' && c != '\n') TextByte(c);
        }
        if (!ok) return false;
    }
    return false; // the outer group never closed
}

bool TRtfParser::OpenGroup()
{
    Flush();
    if (int(FStack.size()) >= TRtfReader::MaxDepth) return false;
    // The new group inherits the whole state: in "{\b a{\i b}c}" b is bold and italic, c is only
    // bold again.
    FStack.push_back(FState);
    FState.Uc = FStack.back().Uc;
    FGroupStart = true;
    FSkipChars = 0;
    ++FPos;
    return true;
}

bool TRtfParser::CloseGroup()
{
    // Decoded before the saved state returns, so the text keeps the format of the group it stood
    // in.
    Flush();
    if (FStack.empty()) return false;
    if (FStack.size() == 1 && !FParagraphs.back().Runs.empty())
        FParagraphs.back().Align = FState.Align; // a last paragraph without its mark
    FState = FStack.back();
    FStack.pop_back();
    FGroupStart = false;
    FSkipChars = 0;
    ++FPos;
    return true;
}

// Handles what follows a backslash: a letter starts a control word and a quote a hex byte; any
// other single character is a symbol, which counts as one unit when a fallback is being dropped.
bool TRtfParser::ParseControl()
{
    ++FPos; // the backslash
    if (AtEnd()) return false;
    const char c = Peek();
    if (IsLetter(c)) return ParseWord();
    if (c == '\'') return ParseHex();
    const bool groupStart = FGroupStart;
    FGroupStart = false;
    ++FPos;
    if (SkipFallback()) return true;
    switch (c) {
    case '\\':
    case '{':
    case '}':
        TextByte(c);
        break;
    case '*':
        // An ignorable destination: none of them is shown here.
        if (groupStart) FState.Skip = true;
        break;
    case '~':
        TextChars(QString(QChar(0x00A0)));
        break;
    case '_':
        TextChars(QStringLiteral("-"));
        break;
    case '\r':
    case '\n':
        // The word \par is dropped by HandleWord inside a hidden destination; a backslash before a
        // line break does not pass there, so Skip is tested here.
        if (!FState.Skip) EndParagraph();
        break;
    default:
        break; // optional hyphen, index marks and the like
    }
    return true;
}

// Reads letters, an optional signed number and one delimiting space. "\fs24 Text" gives FontSize
// with 24 and leaves "Text"; a second space would be text. A word over 32 letters, a number over
// ten digits or a minus without digits fails the whole parse.
bool TRtfParser::ParseWord()
{
    const qsizetype start = FPos;
    while (!AtEnd() && IsLetter(Peek()))
        ++FPos;
    if (FPos - start > kMaxWordLength) return false;
    const TWord word = WordOf(std::string_view(FData.constData() + start, size_t(FPos - start)));
    bool negative = false;
    if (!AtEnd() && Peek() == '-') {
        negative = true;
        ++FPos;
    }
    const qsizetype digits = FPos;
    qint64 param = 0;
    while (!AtEnd() && IsDigit(Peek())) {
        param = param * 10 + (Peek() - '0');
        ++FPos;
        if (FPos - digits > kMaxParamDigits) return false;
    }
    const bool hasParam = FPos > digits;
    if (negative && !hasParam) return false;
    if (negative) param = -param;
    if (!AtEnd() && Peek() == ' ') ++FPos; // the delimiter belongs to the word
    return HandleWord(word, hasParam, param);
}

bool TRtfParser::ParseHex()
{
    ++FPos; // the quote
    if (FPos + 2 > FData.size()) return false;
    const int hi = HexValue(FData.at(FPos)), lo = HexValue(FData.at(FPos + 1));
    if (hi < 0 || lo < 0) return false;
    FPos += 2;
    FGroupStart = false;
    // Raw bytes and escapes share FPending, so a two-byte character may come from either or both.
    // "\'41" gives 4 * 16 + 1 = 65, the letter A.
    TextByte(char(hi * 16 + lo));
    return true;
}

bool TRtfParser::HandleWord(TWord word, bool hasParam, qint64 param)
{
    const bool groupStart = FGroupStart;
    FGroupStart = false;
    // Tested even in hidden groups and during a fallback, since the data may hold braces or
    // backslashes that would upset the group count. In "\bin3 a}b" the jump of three bytes passes
    // over the brace.
    if (word == TWord::Bin) {
        // Binary data of a picture or object: never text.
        if (!hasParam || param < 0 || param > FData.size() - FPos) return false;
        FPos += param;
        return true;
    }
    // Hidden groups still track braces in OpenGroup and CloseGroup, and the saved state ends the
    // hiding when the group closes.
    if (FState.Skip) return true;
    if (groupStart && word == TWord::Skipped) {
        Flush();
        FState.Skip = true;
        return true;
    }
    if (SkipFallback()) return true;
    if (word == TWord::U) {
        if (!hasParam) return true;
        // A signed 16-bit unit; anything beyond is no character.
        const bool unit = param >= -32768 && param <= 65535;
        TextChars(QString(
            unit ? QChar(char16_t(param < 0 ? param + 65536 : param)) : QChar(QChar::ReplacementCharacter)));
        FSkipChars = FState.Uc;
        return true;
    }
    if (word == TWord::Uc) {
        FState.Uc = int(std::clamp<qint64>(hasParam ? param : 1, 0, kMaxSkipCount));
        return true;
    }
    return HandleFormat(word, hasParam, param);
}

bool TRtfParser::HandleFormat(TWord word, bool hasParam, qint64 param)
{
    // A bare "\b" and "\b1" both switch bold on, and "\b0" switches it off; italic and underline
    // work alike.
    const bool on = !hasParam || param != 0;
    // Pending text still belongs to the old format, and must stand before a character added here.
    Flush();
    switch (word) {
    case TWord::Par: EndParagraph(); break;
    case TWord::Line: TextChars(QString(QChar::LineSeparator)); break;
    case TWord::Tab: TextChars(QStringLiteral("\t")); break;
    case TWord::EmDash: TextChars(QString(QChar(0x2014))); break;
    case TWord::EnDash: TextChars(QString(QChar(0x2013))); break;
    case TWord::Bullet: TextChars(QString(QChar(0x2022))); break;
    case TWord::LQuote: TextChars(QString(QChar(0x2018))); break;
    case TWord::RQuote: TextChars(QString(QChar(0x2019))); break;
    case TWord::LDblQuote: TextChars(QString(QChar(0x201C))); break;
    case TWord::RDblQuote: TextChars(QString(QChar(0x201D))); break;
    case TWord::Bold: FState.Bold = on; break;
    case TWord::Italic: FState.Italic = on; break;
    case TWord::Underline: FState.Underline = on; break;
    case TWord::UnderlineNone: FState.Underline = false; break;
    case TWord::FontSize: FState.HalfPoints = hasParam ? int(std::clamp<qint64>(param, 0, kMaxHalfPoints)) : 0; break;
    case TWord::Plain:
        FState.Bold = FState.Italic = FState.Underline = false;
        FState.HalfPoints = 0;
        break;
    case TWord::AlignLeft: FState.Align = Qt::AlignLeft; break;
    case TWord::AlignCenter: FState.Align = Qt::AlignHCenter; break;
    case TWord::AlignRight: FState.Align = Qt::AlignRight; break;
    case TWord::AlignJustify: FState.Align = Qt::AlignJustify; break;
    default: break;
    }
    return true;
}

// The fallback of "\uN" is counted in bytes, escapes and control words.
bool TRtfParser::SkipFallback()
{
    if (FSkipChars <= 0) return false;
    --FSkipChars;
    return true;
}

void TRtfParser::TextByte(char c)
{
    if (FState.Skip || SkipFallback()) return;
    FPending.append(c);
}

void TRtfParser::TextChars(const QString& text)
{
    if (FState.Skip) return;
    // Pending bytes came earlier in the file, so they go in first. When Flush itself is the
    // caller, it has already emptied them and this call returns at once.
    Flush();
    std::vector<TRtfRun>& runs = FParagraphs.back().Runs;
    if (!runs.empty() && SameFormat(runs.back().Format, FState))
        runs.back().Text += text;
    else
        runs.push_back({ text, FState });
}

void TRtfParser::Flush()
{
    if (FPending.isEmpty()) return;
    const QString text = DecodeAnsi(FPending);
    FPending.truncate(0); // keeps its buffer for the next text
    TextChars(text);
}

void TRtfParser::EndParagraph()
{
    Flush();
    // The paragraph takes the alignment in force at its end, and the next one opens empty at once.
    FParagraphs.back().Align = FState.Align;
    FParagraphs.push_back(TRtfParagraph());
}

void WriteDocument(const std::vector<TRtfParagraph>& paragraphs, QTextDocument& doc)
{
    doc.clear();
    QTextCursor cursor(&doc);
    // An empty last paragraph is the one the final mark opened.
    const size_t count
        = paragraphs.size() > 1 && paragraphs.back().Runs.empty() ? paragraphs.size() - 1 : paragraphs.size();
    // For "a\par b\par" the parser holds three paragraphs, the last without runs, and two are
    // written.
    for (size_t i = 0; i < count; ++i) {
        QTextBlockFormat block;
        block.setAlignment(paragraphs[i].Align);
        // A cleared document already has one block; inserting for the first paragraph too would
        // leave an empty line on top.
        if (i == 0)
            cursor.setBlockFormat(block);
        else
            cursor.insertBlock(block);
        for (const TRtfRun& run : paragraphs[i].Runs) {
            QTextCharFormat format;
            format.setFontWeight(run.Format.Bold ? QFont::Bold : QFont::Normal);
            format.setFontItalic(run.Format.Italic);
            format.setFontUnderline(run.Format.Underline);
            // 21 half-points give 10.5 points; with 0 no size is set and the document's own font
            // size applies.
            if (run.Format.HalfPoints > 0) format.setFontPointSize(run.Format.HalfPoints / 2.0);
            cursor.insertText(run.Text, format);
        }
    }
}

} // namespace

bool TRtfReader::Read(const QByteArray& rtf, QTextDocument& doc)
{
    TRtfParser parser(rtf);
    if (!parser.Parse()) return false;
    WriteDocument(parser.Paragraphs(), doc);
    return true;
}

void TRtfReader::Load(const QByteArray& data, QTextDocument& doc)
{
    if (!Read(data, doc)) doc.setPlainText(DecodeAnsi(data));
}
