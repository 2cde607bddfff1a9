#include "UUpdateWorker.h"

#include "USysDebugLog.h"
#include "UUpdateSettings.h"
#include "UUpdateTools.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <exception>

namespace {

constexpr QFileDevice::Permissions ProgramPermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner
    | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

bool HasExecBit(const QString& path)
{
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
    for (int i = 0; i < FItems.Count(); ++i)
        if (!UpdateOneItem(*FItems.Items(i)))
            return false;
    Q_EMIT DownloadsEnded();
    return true;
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
    bool hadExecBit = false;
    if (QFileInfo::exists(local)) {
        if (GetFileMD5Hex(local).compare(Item.FCheckSum, Qt::CaseInsensitive) == 0)
            return true;
        hadExecBit = HasExecBit(local);
        if (!QFile::remove(local)) {
            DebugLog(QStringLiteral("Cannot delete %1").arg(local));
            return false;
        }
    }
    FLastSize = FFtpClient.Size(remote);
    if (FLastSize <= 0)
        return true; // passed over; a deleted copy stays deleted
    // Downloaded beside the target first, so that a cut transfer or a refused
    // program never stands under the real name.
    const QString part = local + QStringLiteral(".part");
    if (!DownloadTo(remote, part)) {
        QFile::remove(part);
        return false;
    }
    if (IsProgramFile(local, part, hadExecBit))
        return KeepVerified(remote, part, local);
    QFile::remove(local);
    if (!QFile::rename(part, local)) {
        QFile::remove(part);
        return false;
    }
    return true;
}

bool TUpdateWorker::DownloadTo(const QString& Remote, const QString& Local)
{
    QSaveFile f(Local);
    // A missing destination folder is not created: the entry fails.
    if (!f.open(QIODevice::WriteOnly)) {
        DebugLog(QStringLiteral("Cannot write %1").arg(Local));
        return false;
    }
    if (!FFtpClient.Get(Remote, f)) {
        DebugLog(QStringLiteral("Download %1: %2").arg(Remote, FFtpClient.LastError()));
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

bool TUpdateWorker::KeepVerified(const QString& Remote, const QString& Part, const QString& Local)
{
    const QString sig = TCodeSignature::SignatureFileName(Local);
    QString why;
    bool ok = DownloadTo(TCodeSignature::SignatureFileName(Remote), sig)
        && FSignature.Verify(Part, sig, &why);
    if (ok) {
        QFile::remove(Local);
        ok = QFile::rename(Part, Local) && QFile::setPermissions(Local, ProgramPermissions);
    } else {
        DebugLog(QStringLiteral("Program file %1 refused: %2").arg(Local, why.isEmpty() ? QStringLiteral("no signature") : why));
    }
    if (!ok) {
        QFile::remove(Part);
        QFile::remove(Local);
        QFile::remove(sig);
    }
    return ok;
}

void TUpdateWorker::RunUpdate()
{
    bool ok = false;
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
