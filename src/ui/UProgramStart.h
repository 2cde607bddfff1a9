#pragma once
// The program start: the launch switches, the application's icon and title,
// the data module, the login and the main window, then the event loop.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QApplication;
class QWidget;
class TAppDM;

class TProgramStart final {
public:
    static inline const QString kLaunchSwitch = QStringLiteral("KVXUM");
    static inline const QString kDebugSwitch = QStringLiteral("DEBUG");
    static inline const QString kTitle = QStringLiteral("Korvane Trade System");
    static inline const QString kIconFile = QStringLiteral("kvx.ico");

    // Runs the login; true once the customer is logged in and the account loaded.
    using TLoginRunner = std::function<bool(TAppDM& dm)>;
    // Creates the main window (owned by the caller).
    using TMainWindowFactory = std::function<std::unique_ptr<QWidget>(TAppDM& dm)>;

    // Name given after '-', '/' or '\' in any argument past the program's
    // own (Args[0]), letter case ignored.
    static bool HasSwitch(const QStringList& args, const QString& name);
    // May the terminal run at all.
    static bool MayRun(const QStringList& args);

    // The start sequence; returns the exit code. AppDir empty: the program's
    // own folder.
    static int Run(QApplication& app, const QStringList& args, const TLoginRunner& login,
        const TMainWindowFactory& makeMain, const QString& appDir = QString());

    // Icon and title of the application object.
    static void PrepareApplication(QApplication& app, const QString& appDir);
};
