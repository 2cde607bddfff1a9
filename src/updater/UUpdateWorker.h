#pragma once
#include "UCodeSignature.h"
#include "UFtpClient.h"
#include "UUpdateItem.h"

#include <QFile>
#include <QObject>
#include <QTemporaryFile>
#include <QString>

class TSoftDistribution;

// Where the update list lives: the update server's part of the distribution
// record.
struct TUpdateServer final {
    QString UpdateHost;
    int UpdatePort = 21;
    QString ClientUpdateFile;
    QString AdminUpdateFile;
    QString ManageUpdateFile;

    static TUpdateServer FromDistribution(const TSoftDistribution& D);
};

// One update run: fetch the list, bring every listed file up to date in list
// order, stop at the first failure. It blocks the thread it runs on (the
// splash window moves it to a thread of its own); Abort may be called from
// any thread. Items is owned by the caller and left alone by it during a run.
//
// The server and its list are not trusted: Signature (made once at the
// program's start) decides which program files are kept, no entry may write
// the files that decide trust, and every download must match the list's size
// and digest before it replaces anything.
class TUpdateWorker final : public QObject {
    Q_OBJECT
public:
    TUpdateWorker(QString AppDir, TUpdateServer Server, QString Password, TCodeSignature Signature, TUpdateItems& Items);

    // The list is read into memory; a server sending more is refused.
    qint64 MaxListSize = 16 * 1024 * 1024;
    // Cap of a file whose list entry gives no size (FileSize 0).
    qint64 MaxUnknownFileSize = 256 * 1024 * 1024;
    // Cap of a program file's signature.
    qint64 MaxSignatureSize = 1024 * 1024;
    // The whole run, list and files, ends by then.
    int RunDeadlineMs = 10 * 60 * 1000;

    TFtpClient& FtpClient() { return FFtpClient; }
    TUpdateItems& Items() { return FItems; }

    // The list of this installation: AdminUpdateFile when velgard is present,
    // else ClientUpdateFile when velquor is present, else ManageUpdateFile.
    QString ChooseUpdateList() const;

    bool FetchUpdateList();
    bool DownloadAllItems();
    bool UpdateOneItem(TUpdateItem& Item);

    void Abort() { FFtpClient.Abort(); }

public Q_SLOTS:
    // FetchUpdateList, then DownloadAllItems when it succeeded; Finished
    // reports the outcome, whatever it is.
    void RunUpdate();

Q_SIGNALS:
    void Status(const QString& Text);
    void DownloadsStarted();
    void DownloadsEnded();
    void WorkBegin();
    void WorkEnd();
    void Finished(bool Ok);

private:
    bool IsTrustFile(const QString& Local) const;
    bool DownloadTo(const QString& Remote, QFile& Dest, qint64 MaxBytes);
    bool MatchesList(const TUpdateItem& Item, const QString& Part) const;
    bool KeepVerified(const QString& Remote, QTemporaryFile& Part, const QString& Local);
    static bool Install(QTemporaryFile& Part, const QString& Local, QFileDevice::Permissions Permissions);

    QString FAppDir;
    TUpdateServer FServer;
    TCodeSignature FSignature;
    TUpdateItems& FItems;
    TFtpClient FFtpClient;
    qint64 FLastSize = 0; // the last size the server reported; only written
};
