/*
 * Builds a real login window over a real data module in a folder that belongs to one test, so the
 * test decides which files exist before either object reads them. The usual order is
 * WriteDistribution, any WriteLanguage or WriteFile, then CreateWindow, which makes the data
 * module when there is none. The replaced login and load calls copy what the window passed into
 * the script and answer from it, while messages, links and sounds end in the prompt's lists. To
 * see what was saved, a test resets the window first, then the data module, and creates them again
 * over the same folder.
 */
#pragma once
// A temporary program folder with a distribution record, the data module
// created in it, and a login window whose login and load calls are scripted.
#include "DialogFixture.h" // PrintTo of QString
#include "UAppDM.h"
#include "UClientConfig.h"
#include "USYSResources.h"
#include "USoftDistribution.h"
#include "UUserPrompt.h"
#include "UloginX.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Records what the window asks of a person.
class TLoginPrompt final : public IUserPrompt
{
public:
    TLoginPrompt() { SetUserPrompt(this); }
    ~TLoginPrompt() override { SetUserPrompt(nullptr); }
    void ShowInfo(QObject*, const QString&, const QString& text) override { Infos << text; }
    // Questions are answered yes without being recorded, so a test cannot tell from here that one
    // was asked.
    bool Confirm(QObject*, const QString&, const QString&) override { return true; }
    void OpenUrl(const QUrl& url) override { Urls << url.toString(); }
    void PlaySound(const QString& fileName) override { Sounds << fileName; }

    QStringList Infos;
    QStringList Urls;
    QStringList Sounds;
};

// One scripted login: what the window passed and what it is answered.
struct TLoginScript {
    struct TCall {
        QString User, Password;
        int AccountType = -1, LineNo = -1, ServerNo = -1;
    };
    QList<TCall> Calls;
    // The replaced calls read these answers when they run, so a test may change them between two
    // presses of the same window.
    bool LoginOk = true;
    // Handed back on a successful login too; a window that showed it then would add an entry to
    // the prompt's Infos.
    QString LoginMsg = QStringLiteral("login refused");
    int LineOut = 2, ServerOut = 1;
    int Loads = 0;
    bool LoadOk = true;
    QString LoadMsg = QStringLiteral("load failed");
    int LoadSteps = 3;
};

class LoginFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        // These variables outlive a test, so each test starts by putting them back to the same
        // values.
        DebugMode = false;
        DesignMode = false;
        RememberedLine = 0;
    }
    void TearDown() override
    {
        // The window was built on the data module and goes first. Doing it here matters for the
        // prompt as well: Prompt is declared after FWindow, so the destructor alone would remove
        // it while the window still exists.
        FWindow.reset();
        FDM.reset();
        RememberedLine = 0;
    }

    QString AppDir() const { return FDir.path(); }
    QString AppFile(const QString& name) const { return AppDir() + QLatin1Char('/') + name; }

    void WriteFile(const QString& name, const QByteArray& bytes) const
    {
        QFile f(AppFile(name));
        // A failed ASSERT leaves only this function; the calling test goes on with the failure
        // recorded.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // "Distribution.dst" with two named servers unless Fill says otherwise.
    void WriteDistribution(const std::function<void(TSoftDistribution&)>& fill = {}) const
    {
        TSoftDistribution d;
        d.SoftName = QStringLiteral("Velquor Trader");
        d.CompHomepage = QStringLiteral("https://www.example.com/");
        d.UserRegType = 0;
        d.TradeHostName = QStringLiteral("一号服务器"), d.TradeHost = QStringLiteral("127.0.0.1");
        d.TradeHostName2 = QStringLiteral("二号服务器"), d.TradeHost2 = QStringLiteral("127.0.0.1");
        // Runs after the defaults, so a test can replace or clear any of them.
        if (fill) fill(d);
        // The buffer has room for the largest record and is then cut to the reported length, so no
        // zero padding reaches the file.
        QByteArray bytes(TSoftDistribution::MaxRecordSize, '\0');
        qsizetype len = 0;
        ASSERT_TRUE(d.WriteObjectToBuf(bytes.data(), bytes.size(), len));
        bytes.resize(len);
        WriteFile(QStringLiteral("Distribution.dst"), bytes);
    }

    // A language file holding the given (class, id, text) entries.
    void WriteLanguage(const QString& name, const QList<QStringList>& entries) const
    {
        TSYSResources texts;
        texts.SetFileName(AppFile(name));
        for (const QStringList& e : entries)
            texts.SetResource(e.at(0), e.at(1), true, e.at(2));
        ASSERT_TRUE(texts.SaveToFile());
    }

    TAppDM& CreateDM()
    {
        // The new module is made before the assignment destroys an old one, so tests that start
        // over reset FDM themselves first.
        FDM = std::make_unique<TAppDM>(AppDir());
        FDM->UpdaterKillWaitMs = 50;
        FDM->UpdaterSettleMs = 0;
        QString error;
        EXPECT_TRUE(FDM->DataModuleCreate(&error)) << error.toStdString();
        FDM->Config->SetSecretKeyFileName(AppFile(QStringLiteral("secret.key")));
        return *FDM;
    }

    // The window over the data module, with the script in place of the
    // network unless Real; Prepare runs on the settings before the window
    // reads them.
    TfrmLoginX& CreateWindow(const std::function<void(TClientConfig&)>& prepare = {}, bool real = false)
    {
        // An existing module is kept together with the settings an earlier prepare changed; only
        // resetting FDM gives settings read afresh.
        if (!FDM) CreateDM();
        if (prepare) prepare(*FDM->Config);
        FWindow = std::make_unique<TfrmLoginX>(*FDM);
        if (real) return *FWindow;
        FWindow->LoginCall = [this](const QString& user, const QString& password, uint8_t type, int& line,
                                 int& server, QString& msg) {
            // Recorded before the answers are written: line and server are references, and would
            // otherwise show the reply instead of the window's choice.
            Script.Calls.push_back({ user, password, type, line, server });
            line = Script.LineOut;
            server = Script.ServerOut;
            msg = Script.LoginMsg;
            return Script.LoginOk;
        };
        FWindow->LoadCall = [this](QString& msg, const TAppDM::TMaxEvent& onMax,
                                const TAppDM::TDoneEvent& onDone, const TAppDM::TStepEvent& onStep) {
            ++Script.Loads;
            // Every step is reported even when the load is to fail. With LoadSteps 3 the window
            // sees a maximum of 3 and steps 1, 2, 3; the done call follows only if LoadOk is set.
            onMax(FDM.get(), Script.LoadSteps);
            for (int i = 1; i <= Script.LoadSteps; ++i)
                onStep(FDM.get(), i);
            if (!Script.LoadOk) {
                msg = Script.LoadMsg;
                return false;
            }
            onDone(FDM.get());
            return true;
        };
        return *FWindow;
    }

    template <typename T> T* Find(const char* name) const
    {
        // Both the object name and the type must match. A miss is recorded as a failure, but null
        // is still returned.
        T* w = FWindow->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // Declared first and therefore destroyed last, after the objects that use files in the folder.
    QTemporaryDir FDir;
    std::unique_ptr<TAppDM> FDM;
    std::unique_ptr<TfrmLoginX> FWindow;
    TLoginPrompt Prompt;
    TLoginScript Script;
};
