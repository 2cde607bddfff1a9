#pragma once
// Small scanners shared by the compiler stages and the run loop.
#include <QString>
#include <QStringView>

#include <initializer_list>
#include <utility>

// ORDER OPS: the operator characters here, the reduction order in
// GsFlatten.cpp, the run loop's split order and BinaryOp in GsRun.cpp must
// change together.
inline constexpr char kOperatorChars[] = "*/+-^<>=|&";

// What the scanners stop at: a quote or an operator character; other text
// is skipped with one table look-up per character.
enum : unsigned char { kPlainChar = 0, kQuoteChar = 1, kOperatorChar = 2 };
inline constexpr struct TCharClasses {
    unsigned char Of[128] {};
    constexpr TCharClasses()
    {
        Of[int('\'')] = kQuoteChar;
        for (const char* c = kOperatorChars; *c; ++c)
            Of[int(*c)] = kOperatorChar;
    }
} kCharClasses;

inline unsigned char CharClass(char16_t ch) { return ch < 128 ? kCharClasses.Of[ch] : kPlainChar; }

inline bool IsOperatorChar(QChar ch) { return CharClass(ch.unicode()) == kOperatorChar; }

// Position of the statement's name separator outside quotes: the first ":=",
// else the first ":", else the first "=" not directly after "<" or ">".
// Sets len to the separator's length; -1 when there is none.
qsizetype FindNameSeparator(QStringView s, int& len);

// Position of the comma that starts the attribute text: the leftmost comma
// after the last ")" (the leftmost comma when there is no ")"); -1 if none.
qsizetype FindAttributeComma(QStringView expression);

// The field splitter's view of a text: its first quoted part (from a quote
// to the next, or to the end) hidden behind a mark, so that separators in
// it cut nothing. Work may point into the object: it is not copied.
struct TFieldText {
    explicit TFieldText(QStringView text);
    TFieldText(const TFieldText&) = delete;
    TFieldText& operator=(const TFieldText&) = delete;
    // A piece of Work with the quoted part put back.
    QString Shown(QStringView piece) const;
    // The field at index 1, 2, ...: the piece before the first separator,
    // between the first and the second, ...; empty past the last.
    QString At(QStringView separator, int index) const;

    QStringView Work;
    QString Quoted;

private:
    QString FHidden;
};

// Calls take(field) for the fields TGS::SplitField gives at the indexes 1,
// 2, ... up to the first empty one, at most maxCount of them, in one pass
// over the text; take returns false to stop. A field is a view, valid
// during the call.
template <class F> void ForEachField(QStringView text, QStringView separator, int maxCount, F take)
{
    const TFieldText t(text);
    qsizetype from = 0;
    for (int n = 0; n < maxCount && from <= t.Work.size(); ++n) {
        const qsizetype at = t.Work.indexOf(separator, from);
        const QStringView piece = at < 0 ? t.Work.sliced(from) : t.Work.sliced(from, at - from);
        // Only a field that held the mark is a new string.
        const QString shown = t.Quoted.isEmpty() ? QString() : t.Shown(piece);
        const QStringView field = t.Quoted.isEmpty() ? piece : QStringView(shown);
        if (field.isEmpty() || !take(field))
            return;
        from = at < 0 ? t.Work.size() + 1 : at + separator.size();
    }
}

// The parts joined, with one allocation.
inline QString Concat(std::initializer_list<QStringView> parts)
{
    qsizetype n = 0;
    for (QStringView p : parts)
        n += p.size();
    QString s;
    s.reserve(n);
    for (QStringView p : parts)
        s += p;
    return s;
}
