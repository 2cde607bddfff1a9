/*
 * Loads a distribution file: one property record at the start, then two pictures, each behind a
 * 4-byte length. LoadFromFile opens the file and checks its size, Read parses the record, and
 * ReadPicture runs twice on the same device, each call starting where the last one stopped. The
 * record has to come first because its class name fields choose the decoder for the pictures. A
 * failure at any stage ends in Reset, so a half-read record is not left for the caller.
 */
#include "USoftDistribution.h"

#include "USysDebugLog.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QtEndian>

// Declaration order; the table sorts it into the file order.
const TPropTable& TSoftDistribution::StaticProps()
{
    using D = TSoftDistribution;
    // Built on the first call and kept from then on. Each entry ties a member to its name as text,
    // so renaming the member alone does not change the name in the table.
    static const TPropTable t {
        PropField<&D::SoftName>("SoftName"),
        PropField<&D::CompanyName>("CompanyName"),
        PropField<&D::CompShortName>("CompShortName"),
        PropField<&D::CompHomepage>("CompHomepage"),
        PropField<&D::SoftHelpUrl>("SoftHelpUrl"),
        PropField<&D::UserRegUrl>("UserRegUrl"),
        PropField<&D::UserRegType>("UserRegType"),
        PropField<&D::CustPayUrl>("CustPayUrl"),
        PropField<&D::CustPayType>("CustPayType"),
        PropField<&D::TradeHostName>("TradeHostName"),
        PropField<&D::TradeHost>("TradeHost"),
        PropField<&D::TradeHostB>("TradeHostB"),
        PropField<&D::TradePort>("TradePort"),
        PropField<&D::TickPort>("TickPort"),
        PropField<&D::TickHPort>("TickHPort"),
        PropField<&D::TradeHostName2>("TradeHostName2"),
        PropField<&D::TradeHost2>("TradeHost2"),
        PropField<&D::TradeHost2B>("TradeHost2B"),
        PropField<&D::TradePort2>("TradePort2"),
        PropField<&D::TickPort2>("TickPort2"),
        PropField<&D::TickHPort2>("TickHPort2"),
        PropField<&D::TradeHostName3>("TradeHostName3"),
        PropField<&D::TradeHost3>("TradeHost3"),
        PropField<&D::TradeHost3B>("TradeHost3B"),
        PropField<&D::TradePort3>("TradePort3"),
        PropField<&D::TickPort3>("TickPort3"),
        PropField<&D::TickHPort3>("TickHPort3"),
        PropField<&D::TradeHostName4>("TradeHostName4"),
        PropField<&D::TradeHost4>("TradeHost4"),
        PropField<&D::TradeHost4B>("TradeHost4B"),
        PropField<&D::TradePort4>("TradePort4"),
        PropField<&D::TickPort4>("TickPort4"),
        PropField<&D::TickHPort4>("TickHPort4"),
        PropField<&D::TradeHostName5>("TradeHostName5"),
        PropField<&D::TradeHost5>("TradeHost5"),
        PropField<&D::TradeHost5B>("TradeHost5B"),
        PropField<&D::TradePort5>("TradePort5"),
        PropField<&D::TickPort5>("TickPort5"),
        PropField<&D::TickHPort5>("TickHPort5"),
        PropField<&D::DataHost>("DataHost"),
        PropField<&D::DataPort>("DataPort"),
        PropField<&D::DataHost2>("DataHost2"),
        PropField<&D::DataPort2>("DataPort2"),
        PropField<&D::UpdateHost>("UpdateHost"),
        PropField<&D::UpdatePort>("UpdatePort"),
        PropField<&D::ClientUpdateFile>("ClientUpdateFile"),
        PropField<&D::AdminUpdateFile>("AdminUpdateFile"),
        PropField<&D::ManageUpdateFile>("ManageUpdateFile"),
        PropField<&D::SoftStatement>("SoftStatement"),
        PropField<&D::ImgSoftTitleClassName>("ImgSoftTitleClassName"),
        PropField<&D::ImgCompTitleClassName>("ImgCompTitleClassName"),
    };
    return t;
}

TSoftDistribution::TSoftDistribution()
    : TCollectionItemEx(nullptr)
{
}

// An empty result is no error: ReadPicture takes it as the sign to skip the bytes. "tjpegimage"
// gives "jpeg", while "TIcon" gives nothing and its picture stays null.
QByteArray TSoftDistribution::PictureFormat(const QString& ClassName)
{
    if (ClassName.compare(QLatin1String("TGIFImage"), Qt::CaseInsensitive) == 0)
        return QByteArrayLiteral("gif");
    if (ClassName.compare(QLatin1String("TJPEGImage"), Qt::CaseInsensitive) == 0)
        return QByteArrayLiteral("jpeg");
    if (ClassName.compare(QLatin1String("TBitmap"), Qt::CaseInsensitive) == 0)
        return QByteArrayLiteral("bmp");
    return QByteArray();
}

void TSoftDistribution::Reset()
{
    // Clears by kind of property: strings become null strings, integral values 0. The pictures are
    // not in the table, so they are cleared by hand below.
    for (const TPropInfo& p : Props()) {
        if (p.IsString())
            p.SetStr(*this, QString());
        else if (p.IsIntegral())
            p.SetInt(*this, 0);
    }
    FSoftTitlePicture = QImage();
    FCompTitlePicture = QImage();
}

bool TSoftDistribution::LoadFromFile(const QString& FileName, QString* Error)
{
    // Each failing branch below fills this text and falls through to the common failure path; only
    // a complete Read returns from inside the chain. The size is tested before any reading, and a
    // file of exactly MaxFileSize still passes.
    QString why;
    // Opened first: a file that opens needs no other look at the disk.
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        why = f.exists() ? f.errorString() : QStringLiteral("file not found");
    else if (f.size() > MaxFileSize)
        why = QStringLiteral("file too large (%1 bytes)").arg(f.size());
    else if (Read(f, why))
        return true;
    // Read may have filled the fields and the first picture before the second one failed, so
    // everything is emptied again.
    Reset();
    // The two-argument arg() replaces both places in one pass, so a "%2" inside the file name is
    // not taken for a place to fill.
    const QString text = QStringLiteral("Distribution file %1 cannot be loaded: %2").arg(FileName, why);
    DebugLog(text);
    if (Error)
        *Error = text;
    return false;
}

bool TSoftDistribution::Read(QIODevice& File, QString& Why)
{
    // The record's length is known only after parsing, so up to MaxRecordSize bytes are taken and
    // may reach into the pictures. With a record of 1200 bytes in a large file the position is
    // then 8192, and the seek below brings it back to 1200.
    const QByteArray head = File.read(MaxRecordSize);
    qsizetype used = 0;
    if (!ReadObjectFromBuf(head.constData(), head.size(), used)) {
        Why = QStringLiteral("the record is cut short or longer than %1 bytes").arg(MaxRecordSize);
        return false;
    }
    if (!File.seek(used)) {
        Why = File.errorString();
        return false;
    }
    // The order is that of the file: the second length can be found only once the first picture
    // has been read or skipped, and a failure of the first stops the second.
    return ReadPicture(File, ImgSoftTitleClassName, FSoftTitlePicture, Why)
        && ReadPicture(File, ImgCompTitleClassName, FCompTitlePicture, Why);
}

bool TSoftDistribution::ReadPicture(QIODevice& File, const QString& ClassName, QImage& Picture, QString& Why)
{
    // Cleared first, so the ways out that return true without decoding leave a null picture, not
    // one from an earlier load.
    Picture = QImage();
    // An older or hand-made file may end after the record: no picture.
    if (File.atEnd())
        return true;
    char lenBytes[4];
    if (File.read(lenBytes, 4) != 4) {
        Why = QStringLiteral("a picture length is cut short");
        return false;
    }
    // The bytes 10 27 00 00 give 10000; if only 9000 bytes follow, the check below refuses the
    // file. Zero or a negative length means no picture, and the position already stands at the
    // next one.
    const qint32 len = qFromLittleEndian<qint32>(lenBytes);
    if (len <= 0)
        return true;
    // Checked before anything is allocated for it.
    if (len > File.size() - File.pos()) {
        Why = QStringLiteral("a picture length of %1 bytes exceeds the file").arg(len);
        return false;
    }
    // Even for a kind without a decoder the position must move on by len, or the next call would
    // read picture bytes as a length.
    const QByteArray format = PictureFormat(ClassName);
    if (format.isEmpty()) {
        // Another kind of picture: its bytes are passed over.
        if (File.seek(File.pos() + len))
            return true;
        Why = File.errorString();
        return false;
    }
    QByteArray bytes = File.read(len);
    if (bytes.size() != len) {
        Why = QStringLiteral("a picture is cut short");
        return false;
    }
    // The buffer works on bytes in place and the reader on the buffer, so both must be gone before
    // bytes is; the order of declaration sees to that.
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf, format);
    reader.setAutoDetectImageFormat(false); // the named kind decodes it, or nothing does
    if (!reader.read(&Picture)) {
        Why = QStringLiteral("a %1 picture does not decode (%2)").arg(ClassName, reader.errorString());
        // A failed decode may leave part of an image behind.
        Picture = QImage();
        return false;
    }
    return true;
}
