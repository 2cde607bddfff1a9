/*
 * Runs an update as a chain of steps that each return false to stop it: fetch the list, then for
 * each entry check its paths, compare digests, download to a temporary file, check that file and
 * rename it into place. Program files take a longer way through KeepVerified, which also fetches
 * and checks a signature. The steps share one FTP client, whose deadline RunUpdate sets before the
 * first connection. Results reach the owner through signals, with Finished as the last.
 */
#include "UUpdateWorker.h"

#include "USysDebugLog.h"
#include "UUpdateSettings.h"
#include "UUpdateTools.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>
#include <exception>

namespace {

constexpr QFileDevice::Permissions ProgramPermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner
    | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
constexpr QFileDevice::Permissions DataPermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner
    | QFileDevice::ReadGroup | QFileDevice::ReadOther;

bool HasExecBit(const QString& path)
{
    // One bit of the three is enough, whether it belongs to owner, group or others.
    return QFileInfo(path).permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
}

} // namespace

TUpdateWorker::TUpdateWorker(QString AppDir, TUpdateServer Server, QString Password, TCodeSignature Signature, TUpdateItems& Items)
    : FAppDir(std::move(AppDir))
    , FServer(std::move(Server))
    , FSignature(std::move(Signature))
    , FItems(Items)
{
    FFtpClient.UserName = QString::fromLatin1(TUpdateSettings::FtpUserName);
    FFtpClient.Password = std::move(Password);
    // The client's callbacks become signals, so a receiver in another thread gets them through its
    // own event loop. Capturing this is sound because the client is a member of the worker.
    FFtpClient.OnWorkBegin = [this] { Q_EMIT WorkBegin(); };
    FFtpClient.OnWorkEnd = [this] { Q_EMIT WorkEnd(); };
}

QString TUpdateWorker::ChooseUpdateList() const
{
    const QDir dir(FAppDir);
    if (QFileInfo::exists(dir.filePath(QString::fromLatin1(AdminProgram))))
        return FServer.AdminUpdateFile;
    if (QFileInfo::exists(dir.filePath(QString::fromLatin1(TerminalProgram))))
        return FServer.ClientUpdateFile;
    return FServer.ManageUpdateFile;
}

bool TUpdateWorker::FetchUpdateList()
{
    FFtpClient.Host = FServer.UpdateHost;
    FFtpClient.Port = FServer.UpdatePort;
    Q_EMIT Status(QStringLiteral("检查系统更新"));
    if (!FFtpClient.Connect()) {
        DebugLog(QStringLiteral("Update server %1:%2: %3").arg(FServer.UpdateHost).arg(FServer.UpdatePort).arg(FFtpClient.LastError()));
        return false;
    }
    // The list names a file in the server's login folder.
    const QString list = ChooseUpdateList();
    FLastSize = FFtpClient.Size(list);
    // This counts as success: FItems gets no entries from this call and the run goes on to
    // DownloadAllItems.
    if (FLastSize <= 0)
        return true; // nothing to update
    QByteArray bytes;
    if (!FFtpClient.Get(list, bytes, MaxListSize)) {
        DebugLog(QStringLiteral("Update list %1: %2").arg(list, FFtpClient.LastError()));
        return false;
    }
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    // A record that does not read ends the list; the entries before it stay.
    if (!FItems.LoadFromStream(buf))
        DebugLog(QStringLiteral("Update list %1 read up to entry %2").arg(list).arg(FItems.Count()));
    return true;
}

bool TUpdateWorker::DownloadAllItems()
{
    Q_EMIT DownloadsStarted();
    for (int i = 0; i < FItems.Count(); ++i) {
        // The deadline is tested between entries too, so entries that need no transfer cannot
        // carry the run past it.
        if (FFtpClient.Deadline.hasExpired()) {
            DebugLog(QStringLiteral("Update run ended by its deadline before entry %1").arg(i));
            return false;
        }
        // Entries installed before the failure stay installed. DownloadsEnded is not emitted on
        // this way out, so a receiver must also end its progress display on Finished.
        if (!UpdateOneItem(*FItems.Items(i)))
            return false;
    }
    Q_EMIT DownloadsEnded();
    return true;
}

bool TUpdateWorker::IsTrustFile(const QString& Local) const
{
    const QString name = QFileInfo(Local).fileName();
    // Case is ignored, so another spelling of the settings file or of a signature ending is caught
    // as well.
    if (name.compare(QLatin1String(TCodeSignature::SettingsFileName), Qt::CaseInsensitive) == 0
        || name.endsWith(QLatin1String(".p7s"), Qt::CaseInsensitive))
        return true;
    const QFileInfo cert(FSignature.CertFile());
    if (QDir::cleanPath(Local) == QDir::cleanPath(cert.absoluteFilePath()))
        return true;
    // The same file by another spelling (a linked folder).
    const QString canonical = QFileInfo(Local).canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist. Without the first test, a new
    // file and a missing certificate would compare equal, and the entry would be refused.
    return !canonical.isEmpty() && canonical == cert.canonicalFilePath();
}

bool TUpdateWorker::UpdateOneItem(TUpdateItem& Item)
{
    const QString remote = RemoteUpdatePath(Item.FSourcePath, Item.FFileName);
    QString local;
    if (HasControlChars(remote)) {
        DebugLog(QStringLiteral("Update entry refused, bad source path: %1").arg(Item.FFileName));
        return false;
    }
    if (!LocalUpdatePath(FAppDir, Item.FDesPath, Item.FFileName, local)) {
        DebugLog(QStringLiteral("Update entry refused, it leaves the program folder: %1 %2").arg(Item.FDesPath, Item.FFileName));
        return false;
    }
    // What decides trust never comes from the server; signatures come only
    // with their program file.
    if (IsTrustFile(local)) {
        DebugLog(QStringLiteral("Update entry refused, it would replace a trust file: %1").arg(local));
        return false;
    }
    const bool exists = QFileInfo::exists(local);
    // An existing file gives 32 digits, so an entry with an empty checksum does not match here and
    // the file is fetched again.
    if (exists && GetFileMD5Hex(local).compare(Item.FCheckSum, Qt::CaseInsensitive) == 0)
        return true;
    // Read now, because the old file's bits are lost once it is removed or replaced.
    const bool hadExecBit = exists && HasExecBit(local);
    FLastSize = FFtpClient.Size(remote);
    if (FLastSize <= 0) {
        // Passed over: the differing local copy does not stay.
        if (exists && !QFile::remove(local)) {
            DebugLog(QStringLiteral("Cannot delete %1").arg(local));
            return false;
        }
        return true;
    }
    // Downloaded beside the target first: the installed file stays as it is
    // until the download is complete and matches the list.
    QTemporaryFile part(local + QStringLiteral(".XXXXXX.part"));
    if (!part.open()) {
        DebugLog(QStringLiteral("Cannot write beside %1").arg(local)); // a missing folder is not created
        return false;
    }
    // A listed size of 1000 stops the transfer at 1000 bytes, and MatchesList then asks for
    // exactly 1000. Size 0 falls back to the general cap.
    const qint64 cap = Item.FFileSize > 0 ? qint64(Item.FFileSize) : MaxUnknownFileSize;
    // On failure the temporary file is deleted when part goes out of scope, and the installed file
    // has not been touched.
    if (!DownloadTo(remote, part, cap) || !MatchesList(Item, part.fileName()))
        return false;
    // The name comes from the target but the content from the download, since the temporary name
    // ends in ".part" and would hide an ending such as ".dll".
    if (IsProgramFile(local, part.fileName(), hadExecBit))
        return KeepVerified(remote, part, local);
    return Install(part, local, DataPermissions);
}

bool TUpdateWorker::DownloadTo(const QString& Remote, QFile& Dest, qint64 MaxBytes)
{
    if (!FFtpClient.Get(Remote, Dest, MaxBytes)) {
        DebugLog(QStringLiteral("Download %1: %2").arg(Remote, FFtpClient.LastError()));
        return false;
    }
    // The checks that follow open the file again by name, so bytes still in this object's buffer
    // would be missing from their size and digest.
    return Dest.flush();
}

// Checks the finished download as it lies on disk. A listed size of 0 or an empty checksum means
// the list makes no statement, and that comparison is skipped.
bool TUpdateWorker::MatchesList(const TUpdateItem& Item, const QString& Part) const
{
    const qint64 size = QFileInfo(Part).size();
    if (Item.FFileSize > 0 && size != Item.FFileSize) {
        DebugLog(QStringLiteral("Download %1 refused: %2 bytes, the list says %3").arg(Item.FFileName).arg(size).arg(Item.FFileSize));
        return false;
    }
    if (!Item.FCheckSum.isEmpty() && GetFileMD5Hex(Part).compare(Item.FCheckSum, Qt::CaseInsensitive) != 0) {
        DebugLog(QStringLiteral("Download %1 refused: its MD5 differs from the list's").arg(Item.FFileName));
        return false;
    }
    return true;
}

bool TUpdateWorker::KeepVerified(const QString& Remote, QTemporaryFile& Part, const QString& Local)
{
    const QString sigName = TCodeSignature::SignatureFileName(Local);
    QTemporaryFile sig(sigName + QStringLiteral(".XXXXXX.part"));
    QString why;
    // The conditions run in order, and a failure to create or download the signature leaves why
    // empty. The log then says "no signature" instead of giving Verify's reason.
    if (!sig.open() || !DownloadTo(TCodeSignature::SignatureFileName(Remote), sig, MaxSignatureSize)
        || !FSignature.Verify(Part.fileName(), sig.fileName(), &why)) {
        DebugLog(QStringLiteral("Program file %1 refused: %2").arg(Local, why.isEmpty() ? QStringLiteral("no signature") : why));
        // A refused program leaves no program of that name behind.
        QFile::remove(Local);
        QFile::remove(sigName);
        return false;
    }
    // The signature goes first, so the new program is not put in place when its signature could
    // not be.
    return Install(sig, sigName, DataPermissions) && Install(Part, Local, ProgramPermissions);
}

// Moves a checked temporary file over its target. Both names must lie in the same folder, as the
// callers arrange, because rename() does not work across file systems. Permissions are set before
// the rename, so the file does not appear under its final name with the temporary file's own
// permissions.
bool TUpdateWorker::Install(QTemporaryFile& Part, const QString& Local, QFileDevice::Permissions Permissions)
{
    // rename() puts the new file in place in one step: the old one is there
    // until then.
    if (!Part.setPermissions(Permissions)
        || std::rename(QFile::encodeName(Part.fileName()).constData(), QFile::encodeName(Local).constData()) != 0) {
        DebugLog(QStringLiteral("Cannot replace %1").arg(Local));
        return false;
    }
    // After the rename the temporary name no longer exists, so Part must not try to delete it.
    Part.setAutoRemove(false);
    return true;
}

void TUpdateWorker::RunUpdate()
{
    // One timer covers the list and the files together: 10 * 60 * 1000 ms is ten minutes for the
    // whole run, not for each file.
    FFtpClient.Deadline = QDeadlineTimer(RunDeadlineMs);
    bool ok = false;
    // An exception leaving this slot would end the process. Caught here, it becomes a failed run
    // that still disconnects and emits Finished, which the window waits for.
    try {
        ok = FetchUpdateList() && DownloadAllItems();
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("Update run failed: %1").arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        DebugLog(QStringLiteral("Update run failed"));
    }
    FFtpClient.Disconnect();
    Q_EMIT Finished(ok);
}
