#pragma once
#include "UCollectionEx.h"

#include <QImage>
#include <QString>

class QIODevice;

// The distribution record "Distribution.dst" the operator ships with each
// installation: branding, the five trading servers with two lines each, the
// chart-history server and the update server; then two title pictures. Both
// programs read it with this class and neither writes it.
class TSoftDistribution final : public TCollectionItemEx {
    VEL_RECORD(TSoftDistribution)
public:
    // The record must end within this many bytes of the file.
    static constexpr qsizetype MaxRecordSize = 8192;
    // Files beyond this are no distribution record.
    static constexpr qint64 MaxFileSize = 64 * 1024 * 1024;

    TSoftDistribution();

    QString SoftName;
    QString CompanyName;
    QString CompShortName;
    QString CompHomepage;
    QString SoftHelpUrl;
    QString UserRegUrl;
    int UserRegType = 0;
    QString CustPayUrl;
    int CustPayType = 0;
    QString TradeHostName, TradeHost, TradeHostB;
    int TradePort = 0, TickPort = 0, TickHPort = 0;
    QString TradeHostName2, TradeHost2, TradeHost2B;
    int TradePort2 = 0, TickPort2 = 0, TickHPort2 = 0;
    QString TradeHostName3, TradeHost3, TradeHost3B;
    int TradePort3 = 0, TickPort3 = 0, TickHPort3 = 0;
    QString TradeHostName4, TradeHost4, TradeHost4B;
    int TradePort4 = 0, TickPort4 = 0, TickHPort4 = 0;
    QString TradeHostName5, TradeHost5, TradeHost5B;
    int TradePort5 = 0, TickPort5 = 0, TickHPort5 = 0;
    QString DataHost;
    int DataPort = 0;
    QString DataHost2;
    int DataPort2 = 0;
    QString UpdateHost;
    int UpdatePort = 0;
    QString ClientUpdateFile;
    QString AdminUpdateFile;
    QString ManageUpdateFile;
    QString SoftStatement;
    QString ImgSoftTitleClassName;
    QString ImgCompTitleClassName;

    const QImage& SoftTitlePicture() const { return FSoftTitlePicture; }
    const QImage& CompTitlePicture() const { return FCompTitlePicture; }

    // False for a missing, unreadable, cut or oversized file, a record that
    // does not end within MaxRecordSize bytes, a picture length beyond the end
    // of the file and picture bytes the named kind cannot decode. Error names
    // the file; a log line is written. On failure the record is left empty.
    bool LoadFromFile(const QString& FileName, QString* Error = nullptr);

    // Image reader format for a picture class name ("TGIFImage", "TJPEGImage",
    // "TBitmap", any case); empty for other names.
    static QByteArray PictureFormat(const QString& ClassName);

private:
    bool Read(QIODevice& File, QString& Why);
    bool ReadPicture(QIODevice& File, const QString& ClassName, QImage& Picture, QString& Why);
    void Reset();

    QImage FSoftTitlePicture;
    QImage FCompTitlePicture;
};
