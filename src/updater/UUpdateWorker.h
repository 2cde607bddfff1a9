#pragma once
#include "UCodeSignature.h"
#include "UFtpClient.h"
#include "UUpdateItem.h"

#include <QObject>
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
class TUpdateWorker final : public QObject {
    Q_OBJECT
public:
    TUpdateWorker(QString AppDir, TUpdateServer Server, QString Password, TCodeSignature Signature, TUpdateItems& Items);

    // The list is read into memory; a server sending more is refused.
    qint64 MaxListSize = 16 * 1024 * 1024;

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
    bool DownloadTo(const QString& Remote, const QString& Local);
    bool KeepVerified(const QString& Remote, const QString& Part, const QString& Local);

    QString FAppDir;
    TUpdateServer FServer;
    TCodeSignature FSignature;
    TUpdateItems& FItems;
    TFtpClient FFtpClient;
    qint64 FLastSize = 0; // the last size the server reported; only written
};
