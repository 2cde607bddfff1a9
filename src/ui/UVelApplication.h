#pragma once
// The application object: catches what escapes an event handler so no
// exception crosses the event loop, and hands its message to OnException.

#include <QApplication>

#include <functional>

class TVelApplication final : public QApplication {
    Q_OBJECT
public:
    TVelApplication(int& argc, char** argv);

    // Set by the main window; without one the message goes to the debug log.
    std::function<void(const QString& message)> OnException;

    bool notify(QObject* receiver, QEvent* event) override;

    // The running TVelApplication, or null under a plain application object.
    static TVelApplication* Instance();

private:
    void Report(const QString& message);
};
