/*
 * Gives the update run its decisions about files: which remote and local path an entry means,
 * whether a copy matches a digest, and whether a file counts as a program. The path routines work
 * on text alone, while the digest and the program test read file contents. LocalUpdatePath sets
 * its result only after its checks pass, so a caller must test the return value first. The
 * functions share no changing state.
 */
#include "UUpdateTools.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

QString GetFileMD5Hex(const QString& FileName)
{
    QFile f(FileName);
    if (!f.exists())
        return {};
    QCryptographicHash md5(QCryptographicHash::Md5);
    if (f.open(QIODevice::ReadOnly)) {
        // One pass over the mapped file; a file that cannot be mapped (empty,
        // special) is read as a stream instead.
        const qint64 size = f.size();
        // An empty file goes to the stream branch, because a mapping needs at least one byte.
        if (uchar* p = size > 0 ? f.map(0, size) : nullptr) {
            md5.addData(QByteArrayView(reinterpret_cast<const char*>(p), size));
            f.unmap(p);
        } else {
            md5.addData(&f);
        }
    }
    return QString::fromLatin1(md5.result().toHex());
}

namespace {

// One left-to-right pass, as the installation's other path routines do.
QString NormalizeBackslashes(QString s)
{
    s.replace(QLatin1Char('/'), QLatin1Char('\\'));
    // Slashes are turned first, so that mixed pairs collapse too: "pub\/a.dll" becomes
    // "pub\\a.dll" and then "pub\a.dll". Four backslashes in a row leave two.
    s.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    return s;
}

} // namespace

bool HasControlChars(const QString& S)
{
    for (QChar c : S)
        if (c.unicode() < 32 || c.unicode() == 127)
            return true;
    return false;
}

namespace {

bool IsUnsafePart(const QString& part)
{
    if (part.startsWith(QLatin1Char('/')) || part.startsWith(QLatin1Char('\\')))
        return true;
    if (part.size() >= 2 && part[1] == QLatin1Char(':'))
        return true; // drive letter or any other scheme-like prefix
    if (HasControlChars(part))
        return true;
    static const QRegularExpression sep(QStringLiteral("[/\\\\]"));
    // Whole components are compared, so "a..b" passes while "a/../b" and "a\..\b" do not.
    for (const QString& comp : part.split(sep))
        if (comp == QLatin1String(".."))
            return true;
    return false;
}

} // namespace

QString RemoteUpdatePath(const QString& SourcePath, const QString& FileName)
{
    return NormalizeBackslashes(SourcePath + QLatin1Char('\\') + FileName);
}

bool LocalUpdatePath(const QString& AppDir, const QString& DesPath, const QString& FileName, QString& Local)
{
    if (IsUnsafePart(DesPath) || IsUnsafePart(FileName))
        return false;
    QString file = FileName;
    file.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // "sub/" would name a folder, and cleanPath would drop its slash and make it look like a file.
    if (file.isEmpty() || file.endsWith(QLatin1Char('/')))
        return false;
    QString des = DesPath;
    des.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString root = QDir::cleanPath(AppDir);
    const QString path = QDir::cleanPath(root + QLatin1Char('/') + des + QLatin1Char('/') + file);
    // The checks above already keep the path inside; this is the last word.
    if (!path.startsWith(root + QLatin1Char('/')) || path.size() <= root.size() + 1)
        return false;
    Local = path;
    return true;
}

bool IsProgramFile(const QString& FileName, const QString& ContentFile, bool HadExecBit)
{
    if (HadExecBit)
        return true;
    const QString name = QFileInfo(FileName).fileName().toLower();
    for (const char* program : { TerminalProgram, UpdaterProgram, AdminProgram, ManageProgram }) {
        const QString p = QString::fromLatin1(program);
        if (name == p || name == p + QLatin1String(".exe") || name == p + QLatin1String(".new"))
            return true;
    }
    // A name such as "libx.so.1" matches no ending here and is left to the content test below.
    for (const char* ext : { ".exe", ".dll", ".so" })
        if (name.endsWith(QLatin1String(ext)))
            return true;
    QFile f(ContentFile);
    // The literal is split because "\x7fE" would be read as one longer hex escape.
    return f.open(QIODevice::ReadOnly) && f.read(4) == QByteArray("\x7f" "ELF");
}

QString LaunchTerminal(const QString& AppDir)
{
    const QDir dir(AppDir);
    QString program = dir.filePath(QString::fromLatin1(TerminalProgram));
    // The order is the priority, since the first sibling found ends the search.
    for (const char* sibling : { AdminProgram, ManageProgram }) {
        const QString p = dir.filePath(QString::fromLatin1(sibling));
        if (QFileInfo::exists(p)) {
            program = p;
            break;
        }
    }
    QProcess::startDetached(program, { QStringLiteral("-KVXUM") }, AppDir);
    return program;
}
