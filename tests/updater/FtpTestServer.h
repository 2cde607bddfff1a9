#pragma once
// A pyftpdlib server on 127.0.0.1 for the updater tests, started per test
// and stopped by closing its standard input. Files can be made hostile by
// name: paced (trickled or stalled) or endless (see ftpserver.py).

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

class TFtpTestServer final {
public:
    static constexpr const char* UserName = "kvxuser";
    static constexpr const char* Password = "testsecretw"; // 11 letters, as the operator's

    // A python with pyftpdlib, or empty text.
    static QString FindPython()
    {
        for (const QString& py : { QStringLiteral("python3"), QStringLiteral("/usr/bin/python3") }) {
            QProcess p;
            p.start(py, { QStringLiteral("-c"), QStringLiteral("import pyftpdlib") });
            if (p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
                return py;
        }
        return {};
    }

    ~TFtpTestServer() { Stop(); }

    // Options of ftpserver.py, built by the helpers below.
    static QStringList Pace(const QString& name, int chunk, int intervalMs)
    {
        return { QStringLiteral("--pace"), QStringLiteral("%1:%2:%3").arg(name).arg(chunk).arg(intervalMs) };
    }
    static QStringList Endless(const QString& name, qint64 sizeAnswer)
    {
        return { QStringLiteral("--endless"), QStringLiteral("%1:%2").arg(name).arg(sizeAnswer) };
    }

    bool Start(const QString& root, const QStringList& options = {})
    {
        const QString py = FindPython();
        if (py.isEmpty())
            return false;
        QStringList args { QStringLiteral(VEL_TEST_DATA "/updater/ftpserver.py"), root, QString::fromLatin1(UserName),
            QString::fromLatin1(Password) };
        args << options;
        FProcess.setStandardErrorFile(QProcess::nullDevice());
        FProcess.start(py, args);
        if (!FProcess.waitForStarted(10000))
            return false;
        while (!FProcess.canReadLine() && FProcess.waitForReadyRead(10000)) { }
        Port = FProcess.readLine().trimmed().toInt();
        return Port > 0;
    }

    void Stop()
    {
        if (FProcess.state() == QProcess::NotRunning)
            return;
        FProcess.closeWriteChannel();
        if (!FProcess.waitForFinished(3000)) {
            FProcess.kill();
            FProcess.waitForFinished(3000);
        }
    }

    int Port = 0;

private:
    QProcess FProcess;
};
