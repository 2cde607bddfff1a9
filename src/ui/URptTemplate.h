#pragma once
// A report layout: one page format, declared variables and bands of text
// items. Stored as XML of our own; positions and sizes in millimetres.

#include "URptExpression.h"

#include <QByteArray>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

enum class TRptBandKind { Title, PageHeader, Header, Data, Footer, Summary, PageFooter };

struct TRptFont {
    QString Family = QStringLiteral("Noto Sans CJK SC");
    double Size = 9; // points
    bool Bold = false;
    bool Italic = false;
};

struct TRptItem {
    QString Name;
    QRectF Rect;
    QString Text;
    TRptFont Font;
    Qt::Alignment Align = Qt::AlignLeft | Qt::AlignVCenter;
    bool Frame = false;
    // Filled by TRptTemplate::Compile.
    std::shared_ptr<const TRptText> Compiled;
};

struct TRptBand {
    TRptBandKind Kind = TRptBandKind::Data;
    QString Name;
    double Height = 6;
    // Data: the source whose records repeat the band; Header and Footer: the
    // source their SUMs walk.
    QString DataSource;
    std::vector<TRptItem> Items;
};

struct TRptVariable {
    QString Name;
    QString Value;
};

struct TRptPageSetup {
    double Width = 210, Height = 297;
    double Left = 10, Top = 10, Right = 10, Bottom = 10;
};

// Bounds a template is held to, so a hostile file fails cleanly.
inline constexpr qint64 kRptMaxFileSize = 4 * 1024 * 1024;
inline constexpr int kRptMaxBands = 200;
inline constexpr int kRptMaxItems = 5000;

class TRptTemplate final {
public:
    QString Name;
    TRptPageSetup Page;
    std::vector<TRptVariable> Variables;
    std::vector<TRptBand> Bands;

    // Parse and compile; on failure the template is left unchanged.
    bool LoadFromXml(const QByteArray& Xml, QString& Error);
    bool LoadFromFile(const QString& FileName, QString& Error);
    // True when the file opens as a template of ours (a <report> root), be it
    // sound or broken; false for files of other programs, binary or empty.
    static bool IsTemplateFile(const QString& FileName);
    QByteArray SaveToXml() const;
    bool SaveToFile(const QString& FileName, QString& Error) const;
    // Compiles every item's text; false with Error naming the first bad one.
    bool Compile(QString& Error);
    // Checks page and band geometry.
    bool Validate(QString& Error) const;

    static QString KindName(TRptBandKind Kind);
    static bool KindFromName(const QString& Name, TRptBandKind& Kind);
};
