#pragma once
// The indicator library: named formula programs with their parameters, kept
// in the XML file "Chart.ind", and the default indicator list "chartind.dat".

#include "UCollectionEx.h"

#include <QString>
#include <QStringList>

class TIndParas;
class TIndSeries;

// One adjustable parameter of an indicator; every value is kept as text.
class TIndPara final : public TCollectionItemEx {
    VEL_RECORD(TIndPara)
public:
    using TCollectionItemEx::TCollectionItemEx;

    QString SName, STitle, VRangeS, VRangeE, Value, VDefault, Remark;

    // The INPUT line: "N:=INPUT(1,100,12,12);".
    QString GetText() const;
    void SetText(const QString& Line);
};

class TIndParas final : public TCollectionEx {
public:
    TIndParas();
    QString ClassName() const override { return QStringLiteral("TIndParas"); }
    TIndPara* GetItem(int Index) const { return static_cast<TIndPara*>(Items(Index)); }
    TIndPara* AddPara() { return static_cast<TIndPara*>(Add()); }
    TIndPara* FindByName(const QString& Name) const;
};

// One output series; stored and loaded, nothing is computed from it.
class TIndSerie final : public TCollectionItemEx {
    VEL_RECORD(TIndSerie)
public:
    using TCollectionItemEx::TCollectionItemEx;

    QString SName, STitle, SProgram, Remark;
};

class TIndSeries final : public TCollectionEx {
public:
    TIndSeries();
    QString ClassName() const override { return QStringLiteral("TIndSeries"); }
    TIndSerie* GetItem(int Index) const { return static_cast<TIndSerie*>(Items(Index)); }
    void SetItem(int Index, const TIndSerie& Value);
    TIndSerie* AddSerie() { return static_cast<TIndSerie*>(Add()); }
};

class TIndicator final : public TCollectionItemEx {
    VEL_RECORD(TIndicator)
public:
    explicit TIndicator(TCollectionEx* Collection = nullptr);

    QString GroupName, SName, STitle;
    bool MainWin = false;
    QString SProgram; // lines ended by CR LF
    QString Remark;   // lines starting with "*", ended by CR LF

    TIndParas& Parameters() { return FParameters; }
    const TIndParas& Parameters() const { return FParameters; }
    TIndSeries& Serieses() { return FSerieses; }
    const TIndSeries& Serieses() const { return FSerieses; }

    // Copies the simple properties and both lists item by item.
    void Assign(const TIndicator& Source);

    QString GetText() const;        // the full text form
    QString GetProgramText() const; // name, title, parameters and program
    void SetText(const QString& Text);
    // Text with the lines that the program form leaves out (group and
    // window) emptied, so that line numbers stay those of Text.
    static QString ProgramLines(const QString& Text);

private:
    TIndParas FParameters;
    TIndSeries FSerieses;
};

class TIndicators final : public TCollectionEx {
public:
    TIndicators();
    QString ClassName() const override { return QStringLiteral("TIndicators"); }

    QString LibraryFile;

    TIndicator* GetItem(int Index) const { return static_cast<TIndicator*>(Items(Index)); }
    int IndexOfName(const QString& Name) const;
    TIndicator* FindByName(const QString& Name) const;
    TIndicator* AddIndicator(const QString& Name, const QString& Text);
    void Assign(const TIndicators& Source);

    // A missing or unreadable file leaves the library as it was.
    bool LoadLibrary(const QString& FileName = QString());
    bool SaveLibrary(const QString& FileName = QString()) const;

    // XML form of the library, and its inverse (false leaves it unchanged).
    QByteArray ToXml() const;
    bool FromXml(const QByteArray& Xml);
};

// "chartind.dat": one indicator name per line; missing or empty gives "MA".
QStringList LoadDefaultIndicatorNames(const QString& FileName);
bool SaveDefaultIndicatorNames(const QString& FileName, const QStringList& Names);
