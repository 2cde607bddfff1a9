#pragma once
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// Ini file of the program's own, read and written the way the Windows profile
// routines do it: sections and keys compare ignoring case, names and values
// are trimmed, the first of duplicate keys wins, a section named twice reads
// as one, and lines that are no key (comments, blanks, text before the first
// section) are kept as they stand when the file is written back. Text is the
// program's 8-bit code page. The file is read once by the constructor; writes
// change the copy in memory until UpdateFile.
class TIniFile final {
public:
    // Larger files are not settings files; they read as empty and are never
    // overwritten.
    static constexpr qint64 MaxFileSize = 8 * 1024 * 1024;

    explicit TIniFile(const QString& FileName);

    const QString& FileName() const { return FFileName; }
    // The file existed but could not be read (no access, too large).
    bool ReadFailed() const { return FReadFailed; }

    QString ReadString(const QString& Section, const QString& Ident, const QString& Default) const;
    // A value that is not a whole number (decimal, or hex after '$' or "0x") in
    // range gives Default.
    int ReadInteger(const QString& Section, const QString& Ident, int Default) const;
    int64_t ReadInt64(const QString& Section, const QString& Ident, int64_t Default) const;
    // The integer value is not 0; a non-number gives Default.
    bool ReadBool(const QString& Section, const QString& Ident, bool Default) const;
    // C locale; a non-number gives Default.
    double ReadFloat(const QString& Section, const QString& Ident, double Default) const;

    void WriteString(const QString& Section, const QString& Ident, const QString& Value);
    void WriteInteger(const QString& Section, const QString& Ident, int Value);
    void WriteBool(const QString& Section, const QString& Ident, bool Value);

    // Key names of the section in file order, each name once.
    QStringList ReadSection(const QString& Section) const;
    void EraseSection(const QString& Section);
    bool SectionExists(const QString& Section) const;
    bool ValueExists(const QString& Section, const QString& Ident) const;

    // Writes the whole file atomically; False (and a log line) on failure.
    bool UpdateFile();

    // Number parsing shared with the record reader.
    static std::optional<int64_t> ParseInteger(const QString& Text);
    static std::optional<double> ParseFloat(const QString& Text);

private:
    // A line is a span of FText, or its own text in FOwn when the program
    // wrote it. Key and value are spans of the line; a key of length 0: no key
    // line. Offsets are 32-bit: no text longer than MaxFileSize is kept.
    struct TLine {
        int At = 0, Len = 0;
        int KeyAt = 0, KeyLen = 0, ValueAt = 0, ValueLen = 0;
        int Own = -1; // index in FOwn; -1: a span of FText
        // Hash of the case-folded key, and the next key line (in FLines) of
        // its bucket in the key index of its section name, in file order.
        uint32_t Hash = 0;
        int Next = -1;
        bool IsKey() const { return KeyLen > 0; }
    };
    // A section's lines are a range of FLines; its name is a span of FText,
    // or its own text in FOwn for a section the program added. Sections of
    // one name read as one: the first of them holds the index of their keys.
    struct TSection {
        int NameAt = 0, NameLen = 0, OwnName = -1;
        int HeaderAt = 0, HeaderLen = -1; // the header line as read; -1: none (composed)
        bool HasHeader = true;            // false only for the lines before the first header
        int First = 0, Count = 0;
        uint32_t Hash = 0; // of the case-folded name
        int Next = -1;     // next section of its bucket in the section index
        int FirstSame = -1, Same = -1; // the first, and the next, section of the same name
        // The first of a name: the last section of that name, the key lines of
        // all of them, and their hash buckets in FKeyBuckets (none for few keys).
        int LastSame = -1, KeyCount = 0, KeyBucketsAt = 0, KeyBuckets = 0;
    };

    QStringView Text(const TLine& l) const;
    QStringView Key(const TLine& l) const { return Text(l).sliced(l.KeyAt, l.KeyLen); }
    QStringView Value(const TLine& l) const { return Text(l).sliced(l.ValueAt, l.ValueLen); }
    QStringView Name(const TSection& s) const;
    void Load();
    void Parse(const QString& Text);
    void Reindex();
    // The first section named Section; -1: none.
    int FindSection(QStringView Section) const;
    // The same, given the name's hash when the sections are hashed.
    int FindSection(QStringView Section, uint32_t Hash) const;
    const TLine* FindKey(int First, QStringView Key) const;
    const TLine* FindKey(int First, QStringView Key, uint32_t Hash) const;
    const TLine* FindLine(QStringView Section, QStringView Ident) const;
    TLine* FindLine(QStringView Section, QStringView Ident);
    // A written line: the key, '=' and the value.
    void SetKeyLine(TLine& l, const QString& Key, const QString& Value);
    QString Compose() const;

    QString FFileName;
    QString FText;             // the file as read
    std::vector<QString> FOwn; // texts the program wrote
    std::vector<TSection> FSections;
    std::vector<TLine> FLines;
    std::vector<int> FSectionBuckets; // first section per bucket; empty: few sections
    std::vector<int> FKeyBuckets;     // first key line per bucket, per section name
    bool FReadFailed = false;
};

// The Boolean value of Key in Section of the ini file; Default when absent.
bool IniReadBool(const QString& FileName, const QString& Section, const QString& Key, bool Default);
