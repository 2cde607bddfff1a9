// The local simulated dealing server, for running the terminal and the
// integration scripts without an operator's servers.
#include "ToolsUtils.h"
#include "USimAccount.h"
#include "USimChartHistory.h"
#include "USimDeskAccount.h"
#include "USimFullAccount.h"
#include "USimServer.h"
#include "USimTicks.h"
#include "USimTradeTable.h"
#include "USimWebSite.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

namespace {

// Leaves port untouched on failure. The range is checked on the wider uint, before the cast: 70000
// would otherwise wrap to 4464 and pass as a valid port. Text that is no number and negative
// values fail in toUInt.
bool PortOption(const QCommandLineParser& p, const QString& name, quint16& port)
{
    bool ok = false;
    const uint value = p.value(name).toUInt(&ok);
    if (!ok || value == 0 || value > 65535)
        return false;
    port = quint16(value);
    return true;
}

} // namespace

// Returns 2 for a bad option and 1 for a port that cannot be opened, otherwise the event loop's
// result. Every option is checked before the first port opens.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Simulated dealing server on 127.0.0.1 and 127.0.0.2"));
    p.addHelpOption();
    p.addOption({QStringLiteral("trade"), QStringLiteral("Trading port."), QStringLiteral("port"), QStringLiteral("4791")});
    p.addOption({QStringLiteral("quote"), QStringLiteral("Quote port."), QStringLiteral("port"), QStringLiteral("4792")});
    p.addOption({QStringLiteral("history"), QStringLiteral("Chart-history port."), QStringLiteral("port"), QStringLiteral("4793")});
    p.addOption({QStringLiteral("lifetime"), QStringLiteral("Seconds until the server stops by itself."),
                 QStringLiteral("seconds"), QStringLiteral("600")});
    p.addOption({QStringLiteral("scenario"), QStringLiteral("Comma-separated: normal, delay[=ms], drop, cut[=bytes], "
                                                            "coalesce[=ms], close[=requests]."),
                 QStringLiteral("name"), QStringLiteral("normal")});
    p.addOption({QStringLiteral("account"),
                 QStringLiteral("demo: a live account with a dealing desk's products; small: two products; "
                                "full: 200 products, 1000 open and 200 pending orders."),
                 QStringLiteral("size"), QStringLiteral("demo")});
    p.addOption({QStringLiteral("web"), QStringLiteral("Port of the news feed, home and fund pages on 127.0.0.1 (0: none)."),
                 QStringLiteral("port"), QStringLiteral("0")});
    p.addOption({QStringLiteral("timezone"), QStringLiteral("Server time zone in hours east of UTC (default: this computer's)."),
                 QStringLiteral("hours")});
    // Ends the program itself on --help or an unknown option, so nothing below runs then.
    p.process(app);

    // Indexed by service: the loop below casts the same index to TService, so the order trade,
    // quote, history must match that enum.
    quint16 ports[TSimServer::ServiceCount] = {};
    bool ok = PortOption(p, QStringLiteral("trade"), ports[0]) && PortOption(p, QStringLiteral("quote"), ports[1]) &&
              PortOption(p, QStringLiteral("history"), ports[2]);
    if (!ok || ports[0] == ports[1] || ports[0] == ports[2] || ports[1] == ports[2]) {
        std::fprintf(stderr, "simserver: three distinct ports between 1 and 65535 are needed\n");
        return 2;
    }
    bool lifeOk = false;
    const double lifetime = p.value(QStringLiteral("lifetime")).toDouble(&lifeOk);
    // Written as !(lifetime > 0) so that NaN is refused too, since every comparison with it is
    // false. The upper limit keeps the timer's milliseconds within int: 86400 seconds are 86400000
    // ms.
    if (!lifeOk || !(lifetime > 0) || lifetime > 86400) {
        std::fprintf(stderr, "simserver: lifetime must be above 0 and at most 86400 seconds\n");
        return 2;
    }
    TSimServer server;
    if (!TSimScenario::Parse(p.value(QStringLiteral("scenario")), server.Scenario)) {
        std::fprintf(stderr, "simserver: unknown scenario %s\n", qPrintable(p.value(QStringLiteral("scenario"))));
        return 2;
    }
    TSimAccount account;
    // The size small has no branch that fills anything: it keeps the account as constructed.
    const QString size = p.value(QStringLiteral("account"));
    if (size == QLatin1String("full")) {
        TSimFullAccount::Fill(account, 200, 1000, 200);
    } else if (size == QLatin1String("demo")) {
        TSimDeskAccount::Fill(account);
        account.AccountType = 1;
    } else if (size != QLatin1String("small")) {
        std::fprintf(stderr, "simserver: account must be demo, small or full\n");
        return 2;
    }
    // The terminal's history search asks for its own calendar day: a server
    // in the computer's zone stamps orders on that day.
    int zone = LocalUtcOffsetHours();
    if (p.isSet(QStringLiteral("timezone"))) {
        bool zoneOk = false;
        zone = p.value(QStringLiteral("timezone")).toInt(&zoneOk);
        if (!zoneOk || zone < -12 || zone > 14) {
            std::fprintf(stderr, "simserver: timezone must be between -12 and 14\n");
            return 2;
        }
    }
    // The same zone goes to the web site below, so order times and news dates agree.
    account.SetServerTimeZone(zone);
    bool webOk = false;
    // Not read through PortOption, because 0 is a valid answer here and means no web site.
    const uint webPort = p.value(QStringLiteral("web")).toUInt(&webOk);
    if (!webOk || webPort > 65535) {
        std::fprintf(stderr, "simserver: web port must be between 0 and 65535\n");
        return 2;
    }
    // Handlers are installed before any port opens, so the first client already finds them in
    // place.
    TSimTradeTable::Install(server, account);
    TSimChartHistory history;
    history.Install(server);
    // Needs the account filled as above, since the chart prices are taken from its products.
    history.SetPricesFrom(account.Products);
    // One port that fails ends the program, so the server never runs with only some of its
    // services.
    for (int s = 0; s < TSimServer::ServiceCount; ++s) {
        if (!server.Listen(TSimServer::TService(s), ports[s])) {
            std::fprintf(stderr, "simserver: cannot listen on port %u\n", unsigned(ports[s]));
            return 1;
        }
    }
    TSimWebSite web;
    web.TimeZone = zone;
    // The test for 0 is needed: Listen would take 0 as a request for a free port and open the site
    // anyway.
    if (webPort != 0 && !web.Listen(quint16(webPort))) {
        std::fprintf(stderr, "simserver: cannot listen on port %u\n", webPort);
        return 1;
    }
    // Quotes walk from the account's product prices, and the desk deals at them.
    TSimTickFeed ticks(server);
    ticks.Follow(account.Products);
    ticks.Start();
    // Fractions count down to a millisecond: a lifetime of 1.5 stops the server after 1500 ms. The
    // timer can fire only once exec runs.
    QTimer::singleShot(int(lifetime * 1000), &app, &QCoreApplication::quit);
    // Printed only after all the ports are open, so a script can wait for this line before it
    // connects. web is 0 when the site is off.
    std::printf("simserver listening trade=%u quote=%u history=%u web=%u lifetime=%g\n", unsigned(ports[0]),
                unsigned(ports[1]), unsigned(ports[2]), unsigned(web.Port()), lifetime);
    // Into a pipe, stdout is usually buffered in blocks; without the flush a waiting script might
    // not see the line until the server ends.
    std::fflush(stdout);
    return app.exec();
}
