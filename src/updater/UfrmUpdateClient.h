#pragma once
#include "UCodeSignature.h"
#include "UUpdateItem.h"
#include "UUpdateSettings.h"
#include "UUpdateWorker.h"

#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class TSoftDistribution;

// The updater's splash window: shows the product and operator names, runs
// the update on a worker thread, animates the status while files download,
// and starts the terminal when the run is over.
class TfrmUpdateClient final : public QWidget {
    Q_OBJECT
public:
    explicit TfrmUpdateClient(QString AppDir, QWidget* parent = nullptr);
    ~TfrmUpdateClient() override;

    // Loads the distribution record and fills the window, and reads the
    // updater's settings and the operator's certificate: the run trusts
    // these copies only. False with Error set when the record does not load:
    // the updater must not go on.
    bool FormCreate(QString& Error);

    void ShowStatus(const QString& Text);
    bool IsRunning() const { return FRunning; }
    bool Working() const { return FWorking; }
    TUpdateItems& Items() { return *FItems; }
    TUpdateWorker* Worker() { return FWorker.get(); }

    // Waits of the start sequence and the timers' intervals, shortened by tests.
    int CreateWaitMs = 500;
    int StartDelayMs = 1000;
    int AnimationMs = 1000;
    // Question asked before an abort; tests answer it themselves.
    std::function<bool(QWidget*, const QString&)> ConfirmBox;
    // Called to start the terminal; LaunchTerminal by default.
    std::function<void(const QString& AppDir)> Launch;
    // Applied to the worker before a run (tests shorten time-outs and caps).
    std::function<void(TUpdateWorker&)> ConfigureWorker;

Q_SIGNALS:
    void RunFinished(bool Ok);

private Q_SLOTS:
    void Timer1Timer();
    void Timer2Timer();
    void Image2Click();
    void WorkerFinished(bool Ok);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWidgets();
    void RunUpdate();
    void Wait(int ms);

    QString FAppDir;
    std::unique_ptr<TSoftDistribution> FDistribution;
    TUpdateSettings FSettings;
    std::optional<TCodeSignature> FSignature;
    std::unique_ptr<TUpdateItems> FItems;
    std::unique_ptr<TUpdateWorker> FWorker;
    QThread FThread;
    QLabel* Image1 = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Image2 = nullptr;
    QTimer Timer1;
    QTimer Timer2;
    bool FRunning = false;
    bool FWorking = false;
};
