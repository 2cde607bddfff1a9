/*
 * Guards event delivery: an exception that leaves a handler becomes a text for OnException, or for
 * the debug log while no callback is set.
 */
#include "UVelApplication.h"

#include "USysDebugLog.h"

#include <exception>

TVelApplication::TVelApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool TVelApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        Report(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        Report(QStringLiteral("unknown exception"));
    }
    // Reached only after an exception; the event is reported to Qt as not handled.
    return false;
}

TVelApplication* TVelApplication::Instance()
{
    return qobject_cast<TVelApplication*>(QCoreApplication::instance());
}

void TVelApplication::Report(const QString& message)
{
    if (OnException)
        OnException(message);
    else
        DebugLog(QStringLiteral("Application Error: %1").arg(message));
}
