/*
 * Starts the program: main creates the application object and the prompt, then gives
 * TProgramStart::Run one callback that logs in and one that builds the main window. The login
 * callback tries the environment variable first and opens the login window only when no attempt
 * was made that way. The process exits with the code Run returns.
 */
#include "UAppDM.h"
#include "UChartXPanel.h"
#include "UExplorer.h"
#include "UProgramStart.h"
#include "UVelApplication.h"
#include "UWidgetUserPrompt.h"

#include "UloginX.h"

namespace {

// "id:password" in VELQUOR_DEMO_LOGIN logs in without the window; only in
// debug mode, for the local demo against the simulated server.
bool DemoLogin(TAppDM& dm, bool& tried)
{
    tried = false;
    const QString demo = qEnvironmentVariable("VELQUOR_DEMO_LOGIN");
    const qsizetype colon = demo.indexOf(QLatin1Char(':'));
    // A colon at index 0 would mean an empty id, so it counts as no attempt.
    if (!DebugMode || colon <= 0)
        return false;
    tried = true;
    int line = 0, server = 0;
    QString msg;
    if (!dm.Login(demo.left(colon), demo.mid(colon + 1), TAppDM::atPractice, line, server, msg)
        || !dm.LoadAccountData(msg)) {
        UserPrompt().ShowInfo(nullptr, TProgramStart::kTitle, msg);
        return false;
    }
    return true;
}

bool WindowLogin(TAppDM& dm)
{
    TfrmLoginX login(dm);
    return login.Execute();
}

} // namespace

int main(int argc, char** argv)
{
    TVelApplication app(argc, argv);
    TWidgetUserPrompt prompt;
    SetUserPrompt(&prompt);
    const auto login = [](TAppDM& dm) {
        bool tried = false;
        const bool ok = DemoLogin(dm, tried);
        return tried ? ok : WindowLogin(dm);
    };
    const auto charts = [](QWidget* parent) -> std::unique_ptr<IChartPanel> {
        return std::make_unique<TChartXPanel>(parent);
    };
    const auto makeMain = [charts](TAppDM& dm) -> std::unique_ptr<QWidget> {
        return std::make_unique<TfrmExplorer>(dm, charts);
    };
    const int code = TProgramStart::Run(app, app.arguments(), login, makeMain);
    // Unregistered here because prompt is a local of main and is destroyed on return.
    SetUserPrompt(nullptr);
    return code;
}
