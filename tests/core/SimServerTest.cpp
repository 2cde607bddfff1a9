/*
 * Tests the simulated server at two levels: the parser that turns scenario text into settings,
 * called directly, and the simserver program, run as a child process. The program tests take
 * unused ports from FreePorts, hand them over through PortArgs, and judge the program by its
 * output, its answers to probes and its exit code.
 */
#include "NetTestUtil.h"
#include "UIPClientTrading.h"
#include "USimScenario.h"

#include <QProcess>
#include <QTcpServer>
#include <gtest/gtest.h>

TEST(SimScenario, NamesSetTheirKnobs)
{
    TSimScenario s;
    ASSERT_TRUE(TSimScenario::Parse(QStringLiteral("delay=150, cut=3,coalesce,close=2,drop"), s));
    EXPECT_EQ(s.ReplyDelayMs, 150);
    EXPECT_EQ(s.CutPieceBytes, 3);
    EXPECT_TRUE(s.Coalesce);
    // The word coalesce was given without a number, so the time is the default.
    EXPECT_EQ(s.CoalesceMs, 20);
    EXPECT_EQ(s.CloseAfterMessages, 2);
    EXPECT_TRUE(s.DropReplies);
    EXPECT_EQ(s.DelayFor(1), 150);

    TSimScenario plain;
    ASSERT_TRUE(TSimScenario::Parse(QStringLiteral("normal"), plain));
    EXPECT_EQ(plain.ReplyDelayMs, 0);
    EXPECT_FALSE(plain.DropReplies);
    for (const char* bad : {"fast", "delay=x", "cut=0", "close=-1"}) {
        TSimScenario t;
        EXPECT_FALSE(TSimScenario::Parse(QString::fromLatin1(bad), t)) << bad;
        // Refused text must not leave a half-set scenario behind; cut=0 is refused too, although
        // the field then holds 0.
        EXPECT_EQ(t.CutPieceBytes, 0) << bad;
    }
}

namespace {

// Keeps all listeners open until the last port is known, since the system could otherwise hand out
// the same port twice. Deleting them frees the ports for the server.
QList<quint16> FreePorts(int n)
{
    QList<QTcpServer*> held;
    QList<quint16> ports;
    for (int i = 0; i < n; ++i) {
        auto* s = new QTcpServer;
        s->listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        ports.append(s->serverPort());
        held.append(s);
    }
    qDeleteAll(held);
    return ports;
}

// Needs at least three ports, in the order trade, quote, history.
QStringList PortArgs(const QList<quint16>& p)
{
    return {QStringLiteral("--trade"), QString::number(p[0]), QStringLiteral("--quote"), QString::number(p[1]),
            QStringLiteral("--history"), QString::number(p[2])};
}

} // namespace

TEST(SimServerProgram, AnswersProbesOnBothLinesAndStopsByItself)
{
    const QList<quint16> ports = FreePorts(3);
    QProcess server;
    server.start(QStringLiteral(VEL_BIN_DIR "/simserver"),
                 PortArgs(ports) + QStringList{QStringLiteral("--lifetime"), QStringLiteral("1")});
    ASSERT_TRUE(server.waitForStarted(5000));
    QByteArray out;
    QObject::connect(&server, &QProcess::readyReadStandardOutput, [&] { out += server.readAllStandardOutput(); });
    // A started process need not have opened its ports yet, so probing waits for this word. Output
    // may come in pieces and is therefore collected in out.
    ASSERT_TRUE(WaitUntil([&] { return out.contains("listening"); }, 5000)) << out.constData();
    for (const char* host : {"127.0.0.1", "127.0.0.2"}) {
        TIPClientTrading probe;
        probe.Compressed = true;
        quint32 elapsed = 0;
        EXPECT_TRUE(probe.ProbeHost(QString::fromLatin1(host), ports[0], elapsed)) << host;
    }
    // Nothing here stops the server; the lifetime argument has to end it.
    EXPECT_TRUE(server.waitForFinished(5000));
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.exitCode(), 0);
}

TEST(SimServerProgram, RefusesBadArguments)
{
    const QList<quint16> ports = FreePorts(3);
    // After the first row, which gives trade and quote the same port, each row adds one bad option
    // to valid ports, so only that option can cause the refusal. For example, 70000 is above
    // 65535, the highest TCP port.
    const QStringList cases[] = {
        {QStringLiteral("--trade"), QStringLiteral("4791"), QStringLiteral("--quote"), QStringLiteral("4791")},
        PortArgs(ports) + QStringList{QStringLiteral("--scenario"), QStringLiteral("nonsense")},
        PortArgs(ports) + QStringList{QStringLiteral("--lifetime"), QStringLiteral("0")},
        PortArgs(ports) + QStringList{QStringLiteral("--account"), QStringLiteral("large")},
        PortArgs(ports) + QStringList{QStringLiteral("--web"), QStringLiteral("70000")},
        PortArgs(ports) + QStringList{QStringLiteral("--timezone"), QStringLiteral("15")},
    };
    for (const QStringList& args : cases) {
        QProcess p;
        p.start(QStringLiteral(VEL_BIN_DIR "/simserver"), args);
        ASSERT_TRUE(p.waitForFinished(5000)) << args.join(' ').toStdString();
        EXPECT_EQ(p.exitCode(), 2) << args.join(' ').toStdString();
    }
}
