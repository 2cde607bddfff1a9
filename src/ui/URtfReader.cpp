#include "URtfReader.h"

#include "UTextCodec.h"

#include <QFont>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <vector>

namespace
{

constexpr int kMaxWordLength = 32;
constexpr int kMaxParamDigits = 10;
constexpr int kMaxSkipCount = 255;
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

bool SameFormat(const TRtfState& a, const TRtfState& b)
{
    return a.Bold == b.Bold && a.Italic == b.Italic && a.Underline == b.Underline
        && a.HalfPoints == b.HalfPoints;
}

bool IsSkippedDestination(const QByteArray& word)
{
    // Destinations whose text is not part of the shown document.
    static const char* const kSkipped[] = { "fonttbl", "colortbl", "stylesheet", "info", "pict", "object",
        "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf", "footnote",
        "listtable", "listoverridetable", "revtbl", "rsidtbl", "generator", "xmlnstbl", "themedata",
        "colorschememapping", "datastore", "latentstyles", "fldinst", "pn", "filetbl", "mmathPr",
        "nonshppict", "private" };
    return std::any_of(std::begin(kSkipped), std::end(kSkipped), [&](const char* w) { return word == w; });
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
    explicit TRtfParser(const QByteArray& data)
        : FData(data)
    {
    }

    bool Parse();
    const std::vector<TRtfParagraph>& Paragraphs() const { return FParagraphs; }

private:
    bool AtEnd() const { return FPos >= FData.size(); }
    char Peek() const { return FData.at(FPos); }

    bool OpenGroup();
    bool CloseGroup();
    bool ParseControl();
    bool ParseWord();
    bool ParseHex();
    bool HandleWord(const QByteArray& word, bool hasParam, qint64 param);
    bool HandleFormat(const QByteArray& word, bool hasParam, qint64 param);
    void TextByte(char c);
    void TextChars(const QString& text);
    bool SkipFallback();
    void Flush();
    void EndParagraph();

    const QByteArray& FData;
    qsizetype FPos = 0;
    std::vector<TRtfState> FStack;
    TRtfState FState;
    bool FGroupStart = false;
    int FSkipChars = 0;
    QByteArray FPending; // 8-bit text not yet decoded: GBK pairs may span escapes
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
    FStack.push_back(FState);
    FState.Uc = FStack.back().Uc;
    FGroupStart = true;
    FSkipChars = 0;
    ++FPos;
    return true;
}

bool TRtfParser::CloseGroup()
{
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
        if (!FState.Skip) EndParagraph();
        break;
    default:
        break; // optional hyphen, index marks and the like
    }
    return true;
}

bool TRtfParser::ParseWord()
{
    const qsizetype start = FPos;
    while (!AtEnd() && IsLetter(Peek()))
        ++FPos;
    if (FPos - start > kMaxWordLength) return false;
    const QByteArray word = FData.mid(start, FPos - start);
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
    TextByte(char(hi * 16 + lo));
    return true;
}

bool TRtfParser::HandleWord(const QByteArray& word, bool hasParam, qint64 param)
{
    const bool groupStart = FGroupStart;
    FGroupStart = false;
    if (word == "bin") {
        // Binary data of a picture or object: never text.
        if (!hasParam || param < 0 || param > FData.size() - FPos) return false;
        FPos += param;
        return true;
    }
    if (FState.Skip) return true;
    if (groupStart && IsSkippedDestination(word)) {
        Flush();
        FState.Skip = true;
        return true;
    }
    if (SkipFallback()) return true;
    if (word == "u") {
        if (!hasParam) return true;
        // A signed 16-bit unit; anything beyond is no character.
        const bool unit = param >= -32768 && param <= 65535;
        TextChars(QString(
            unit ? QChar(char16_t(param < 0 ? param + 65536 : param)) : QChar(QChar::ReplacementCharacter)));
        FSkipChars = FState.Uc;
        return true;
    }
    if (word == "uc") {
        FState.Uc = int(std::clamp<qint64>(hasParam ? param : 1, 0, kMaxSkipCount));
        return true;
    }
    return HandleFormat(word, hasParam, param);
}

bool TRtfParser::HandleFormat(const QByteArray& word, bool hasParam, qint64 param)
{
    const bool on = !hasParam || param != 0;
    Flush();
    if (word == "par" || word == "page" || word == "sect")
        EndParagraph();
    else if (word == "line")
        TextChars(QString(QChar::LineSeparator));
    else if (word == "tab")
        TextChars(QStringLiteral("\t"));
    else if (word == "emdash")
        TextChars(QString(QChar(0x2014)));
    else if (word == "endash")
        TextChars(QString(QChar(0x2013)));
    else if (word == "bullet")
        TextChars(QString(QChar(0x2022)));
    else if (word == "lquote")
        TextChars(QString(QChar(0x2018)));
    else if (word == "rquote")
        TextChars(QString(QChar(0x2019)));
    else if (word == "ldblquote")
        TextChars(QString(QChar(0x201C)));
    else if (word == "rdblquote")
        TextChars(QString(QChar(0x201D)));
    else if (word == "b")
        FState.Bold = on;
    else if (word == "i")
        FState.Italic = on;
    else if (word == "ul")
        FState.Underline = on;
    else if (word == "ulnone")
        FState.Underline = false;
    else if (word == "fs")
        FState.HalfPoints = hasParam ? int(std::clamp<qint64>(param, 0, kMaxHalfPoints)) : 0;
    else if (word == "plain")
        FState.Bold = FState.Italic = FState.Underline = false, FState.HalfPoints = 0;
    else if (word == "pard" || word == "ql")
        FState.Align = Qt::AlignLeft;
    else if (word == "qc")
        FState.Align = Qt::AlignHCenter;
    else if (word == "qr")
        FState.Align = Qt::AlignRight;
    else if (word == "qj")
        FState.Align = Qt::AlignJustify;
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
    FPending.clear();
    TextChars(text);
}

void TRtfParser::EndParagraph()
{
    Flush();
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
    for (size_t i = 0; i < count; ++i) {
        QTextBlockFormat block;
        block.setAlignment(paragraphs[i].Align);
        if (i == 0)
            cursor.setBlockFormat(block);
        else
            cursor.insertBlock(block);
        for (const TRtfRun& run : paragraphs[i].Runs) {
            QTextCharFormat format;
            format.setFontWeight(run.Format.Bold ? QFont::Bold : QFont::Normal);
            format.setFontItalic(run.Format.Italic);
            format.setFontUnderline(run.Format.Underline);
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
