#pragma once
#include <QString>

// Puts a waiting updater ("velsync.new", left by the updater's own download)
// in place of the installed one. The new file must carry the operator's code
// signature; the installed updater stays whenever anything goes wrong.
class TUpdaterInstall final {
public:
    static constexpr const char* NewFileName = "velsync.new";
    static constexpr const char* ExeFileName = "velsync";

    enum TResult {
        irNothing,   // no waiting file
        irUnsigned,  // its signature does not verify: left alone
        irSame,      // the installed updater has the same bytes already
        irInstalled, // replaced
        irFailed     // copy, check or rename failed: the old one stays
    };

    explicit TUpdaterInstall(QString appDir);

    // Time a running updater gets to end by itself, then after SIGTERM.
    int KillWaitMs = 5000;
    int TermWaitMs = 1000;
    // Pause after ending a running updater before its file is replaced.
    int SettleMs = 500;

    TResult Run();
    // Reason of the last irUnsigned or irFailed.
    const QString& LastError() const { return FLastError; }

private:
    QString PathOf(const char* name) const;
    bool SameContents(const QString& a, const QString& b) const;
    TResult Fail(const QString& why);
    void EndRunningUpdater();

    QString FAppDir;
    QString FLastError;
};
