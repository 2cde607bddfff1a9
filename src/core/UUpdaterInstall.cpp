/*
 * Replaces the installed updater with a waiting file once its signature has verified twice, on the
 * waiting file and on the copy that is actually put in place. Run goes from the cheap checks to
 * the copy, the second check, the end of a running updater and the rename. Until the rename the
 * old file is untouched, and on a failure the temporary copy removes itself.
 */
#include "UUpdaterInstall.h"

#include "ToolsUtils.h"
#include "UCodeSignature.h"
#include "USysDebugLog.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTimer>

#include <cstdio>

namespace {

// An empty result means that the file could not be read.
QByteArray FileDigest(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    return h.addData(&f) ? h.result() : QByteArray();
}

void Pause(int ms)
{
    if (ms <= 0)
        return;
    // A local event loop waits without blocking, so events are still served during the pause.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Read, write and execute for the owner, read and execute for the rest. A temporary file starts
// out private to its owner and not executable.
constexpr QFile::Permissions kExePermissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
    QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

} // namespace

TUpdaterInstall::TUpdaterInstall(QString appDir)
    : FAppDir(std::move(appDir))
{
}

QString TUpdaterInstall::PathOf(const char* name) const
{
    return FAppDir + QLatin1Char('/') + QLatin1String(name);
}

bool TUpdaterInstall::SameContents(const QString& a, const QString& b) const
{
    if (!QFile::exists(b) || QFileInfo(a).size() != QFileInfo(b).size())
        return false;
    const QByteArray da = FileDigest(a);
    // Without the test for empty, two unreadable files would have equal digests and pass for the
    // same.
    return !da.isEmpty() && da == FileDigest(b);
}

TUpdaterInstall::TResult TUpdaterInstall::Fail(const QString& why)
{
    FLastError = why;
    DebugLog(QStringLiteral("TUpdaterInstall: updater not replaced: ") + why);
    return irFailed;
}

void TUpdaterInstall::EndRunningUpdater()
{
    // Only a process running this installation's updater file is ended.
    const qint64 pid = FindProcessByExeName(QLatin1String(ExeFileName), FAppDir);
    if (pid == 0)
        return;
    KillProcessWait(pid, KillWaitMs, TermWaitMs);
    Pause(SettleMs);
}

TUpdaterInstall::TResult TUpdaterInstall::Run()
{
    FLastError.clear();
    const QString newFile = PathOf(NewFileName);
    const QString exeFile = PathOf(ExeFileName);
    if (!QFile::exists(newFile))
        return irNothing;
    if (SameContents(newFile, exeFile))
        return irSame;
    const TCodeSignature signature = TCodeSignature::FromSettings(FAppDir);
    QString why;
    if (!signature.Verify(newFile, &why)) {
        FLastError = why;
        DebugLog(QStringLiteral("TUpdaterInstall: %1 not installed: %2").arg(newFile, why));
        return irUnsigned;
    }
    // The copy is checked again, so what lands under the updater's name is
    // exactly what was signed, even if the waiting file changes meanwhile.
    QTemporaryFile copy(exeFile + QStringLiteral(".XXXXXX"));
    // The copy lies beside the target and thus on the same file system, which rename() needs.
    QFile source(newFile);
    if (!copy.open() || !source.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("cannot open the files for the copy"));
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        // An empty chunk before the end of the file is a read error, and a short write counts as a
        // failure too.
        if (chunk.isEmpty() || copy.write(chunk) != chunk.size())
            return Fail(QStringLiteral("copy failed"));
    }
    // Verify opens the copy by name, so buffered bytes must reach the file first.
    if (!copy.flush() || !copy.setPermissions(kExePermissions))
        return Fail(QStringLiteral("copy failed"));
    // The signature belongs to the waiting file's name; the copy's random name has none, so it is
    // passed explicitly.
    if (!signature.Verify(copy.fileName(), TCodeSignature::SignatureFileName(newFile), &why))
        return Fail(QStringLiteral("the copy does not verify: ") + why);
    // Done only after the copy has verified, so a bad file never costs a running updater.
    EndRunningUpdater();
    // rename() replaces the old file in one step: it is there until then.
    if (std::rename(QFile::encodeName(copy.fileName()).constData(), QFile::encodeName(exeFile).constData()) != 0)
        return Fail(QStringLiteral("cannot rename the copy"));
    // The copy now bears the updater's name, so the destructor has nothing left to remove.
    copy.setAutoRemove(false);
    DebugLog(QStringLiteral("TUpdaterInstall: updater replaced from ") + newFile);
    return irInstalled;
}
