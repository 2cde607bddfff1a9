#pragma once
#include <QByteArray>

class QTextDocument;

// Reads the operator's rich-text files (the agreement) into a document:
// paragraphs, line breaks, tabs, bold, italic, underline, alignment and font
// size. 8-bit text and "\'hh" escapes are GBK, "\uN" is a UTF-16 unit with
// its fallback skipped; font, colour and style tables, pictures, objects and
// every "\*" destination are left out.
class TRtfReader final
{
public:
    // Deeper nesting than this is taken for a broken file.
    static constexpr int MaxDepth = 1000;

    // False, with the document untouched, when Rtf is not well-formed rich
    // text (no "{\rtf" head, unbalanced groups, broken escapes, short "\bin").
    static bool Read(const QByteArray& rtf, QTextDocument& doc);
    // Read, or the bytes shown as GBK plain text when they are no rich text.
    static void Load(const QByteArray& data, QTextDocument& doc);
};
