/*
 * Takes the program from its command line to the event loop and back down. Run sets icon and title
 * first, then quits with 0 when no launch switch is given, or with 1 and a message when the text
 * codec or the data module fails. The data module is handed to SetAppDM before the login starts
 * and withdrawn before it is destroyed.
 */
#include "UProgramStart.h"

#include "UAppDM.h"
#include "UAppTitle.h"
#include "USysDebugLog.h"
#include "UTextCodec.h"
#include "UUserPrompt.h"
#include "ToolsUtils.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QWidget>

bool TProgramStart::HasSwitch(const QStringList& args, const QString& name)
{
    // Only the first character is cut off before the comparison: "/debug" matches DEBUG, but
    // "--debug" leaves "-debug" and does not.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a.size() < 2)
            continue;
        const QChar c = a.at(0);
        if (c != u'-' && c != u'/' && c != u'\\')
            continue;
        if (a.mid(1).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool TProgramStart::MayRun(const QStringList& args)
{
    return HasSwitch(args, kDebugSwitch) || HasSwitch(args, kLaunchSwitch);
}

void TProgramStart::PrepareApplication(QApplication& app, const QString& appDir)
{
    const QString icon = appDir + QLatin1Char('/') + kIconFile;
    if (QFileInfo(icon).isFile()) {
        const QIcon loaded(icon);
        if (!loaded.isNull())
            app.setWindowIcon(loaded);
    }
    SetApplicationTitle(kTitle);
}

int TProgramStart::Run(QApplication& app, const QStringList& args, const TLoginRunner& login,
    const TMainWindowFactory& makeMain, const QString& appDir)
{
    const QString dir = appDir.isEmpty() ? GetAppDir() : appDir;
    PrepareApplication(app, dir);
    DebugMode = HasSwitch(args, kDebugSwitch);
    if (!MayRun(args))
        return 0;
    // Every text on the wire and in the files is GBK; without it nothing
    // the program reads or writes would be right.
    if (!AnsiCodePageAvailable()) {
        const QString text = AnsiCodePageMissingText();
        DebugLog(QStringLiteral("Start failed: ") + text);
        UserPrompt().ShowInfo(nullptr, kTitle, text);
        return 1;
    }

    auto dm = std::make_unique<TAppDM>(dir);
    QString error;
    if (!dm->DataModuleCreate(&error)) {
        DebugLog(QStringLiteral("Start failed: ") + error);
        UserPrompt().ShowInfo(nullptr, kTitle, error);
        return 1;
    }
    SetAppDM(dm.get());
    std::unique_ptr<QWidget> mainWindow;
    // An empty std::function tests false, so a missing login or factory skips the window just as a
    // refused login does. The code then stays 0, and the steps below still run.
    if (login && login(*dm) && makeMain) {
        mainWindow = makeMain(*dm);
        if (mainWindow)
            mainWindow->show();
    }
    int code = 0;
    if (mainWindow)
        code = app.exec();
    // The window goes first: it leaves the quote feed before the feed goes.
    mainWindow.reset();
    // Withdrawn while the module still exists, so the pointer given out does not outlive it.
    SetAppDM(nullptr);
    dm->DataModuleDestroy();
    dm.reset();
    return code;
}
