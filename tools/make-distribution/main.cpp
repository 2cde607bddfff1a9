// Writes the distribution record of a local installation whose servers are
// all on one host, e.g. the simulated server on 127.0.0.1.
#include "USoftDistribution.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSaveFile>
#include <QUrl>
#include <cstdio>

// Checks all options before it fills the record, so a bad command line leaves the output
// untouched. Returns 2 for wrong usage and 1 when the record cannot be built or written.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Writes Distribution.dst for a local program folder"));
    p.addHelpOption();
    p.addOption({ QStringLiteral("host"), QStringLiteral("Server host."), QStringLiteral("host"),
        QStringLiteral("127.0.0.1") });
    p.addOption({ QStringLiteral("trade"), QStringLiteral("Trading port."), QStringLiteral("port"),
        QStringLiteral("4791") });
    p.addOption({ QStringLiteral("quote"), QStringLiteral("Quote port."), QStringLiteral("port"),
        QStringLiteral("4792") });
    p.addOption({ QStringLiteral("history"), QStringLiteral("Chart-history port."), QStringLiteral("port"),
        QStringLiteral("4793") });
    p.addOption({ QStringLiteral("name"), QStringLiteral("Product name in the caption."), QStringLiteral("text"),
        QStringLiteral("Korvane Trade System") });
    // Has no default, unlike the options above, so its value is an empty string when it is not
    // given.
    p.addOption({ QStringLiteral("fund-url"), QStringLiteral("Address of the fund page (deposit and withdrawal)."),
        QStringLiteral("url") });
    p.addOption({ QStringLiteral("fund-type"),
        QStringLiteral("How the fund page opens: 0 in the terminal's window, 1 or 2 in the browser."),
        QStringLiteral("type"), QStringLiteral("0") });
    p.addOption({ QStringLiteral("home-url"), QStringLiteral("Address of the company's home page."),
        QStringLiteral("url") });
    p.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The record to write."));
    // Ends the program itself on --help or an unknown option.
    p.process(app);
    if (p.positionalArguments().size() != 1) {
        std::fprintf(stderr, "make-distribution: one output file is needed\n");
        return 2;
    }
    // Stores the number even when it is refused: 70000 is stored and gives false, while "abc"
    // stores 0 and gives false. The caller must therefore not use the value after a failure.
    const auto port = [&](const char* name, int& out) {
        bool ok = false;
        out = p.value(QLatin1String(name)).toInt(&ok);
        return ok && out > 0 && out < 65536;
    };
    TSoftDistribution d;
    if (!port("trade", d.TradePort) || !port("quote", d.TickPort) || !port("history", d.DataPort)) {
        std::fprintf(stderr, "make-distribution: ports must be between 1 and 65535\n");
        return 2;
    }
    bool typeOk = false;
    // toInt gives 0 for unreadable text too, and 0 is a valid type, so typeOk has to tell them
    // apart.
    d.CustPayType = p.value(QStringLiteral("fund-type")).toInt(&typeOk);
    if (!typeOk || d.CustPayType < 0 || d.CustPayType > 2) {
        std::fprintf(stderr, "make-distribution: fund-type must be 0, 1 or 2\n");
        return 2;
    }
    for (const char* name : { "fund-url", "home-url" }) {
        const QUrl url(p.value(QLatin1String(name)), QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (p.isSet(QLatin1String(name))
            && (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))) {
            std::fprintf(stderr, "make-distribution: %s must be an http or https address\n", name);
            return 2;
        }
    }
    d.CustPayUrl = p.value(QStringLiteral("fund-url"));
    d.CompHomepage = p.value(QStringLiteral("home-url"));
    const QString host = p.value(QStringLiteral("host"));
    d.SoftName = p.value(QStringLiteral("name"));
    d.TradeHostName = QStringLiteral("Local");
    d.TradeHost = d.TradeHostB = host;
    // There is no option for this port; it takes the chart-history port, already checked above.
    d.TickHPort = d.DataPort;
    d.DataHost = host;
    // The buffer has the largest size a record may take. The writer returns false if the texts do
    // not fit, and otherwise len gives the part that is kept.
    QByteArray bytes(TSoftDistribution::MaxRecordSize, '\0');
    qsizetype len = 0;
    if (!d.WriteObjectToBuf(bytes.data(), bytes.size(), len)) {
        std::fprintf(stderr, "make-distribution: the record does not fit\n");
        return 1;
    }
    bytes.resize(len);
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failure at any
    // step leaves an earlier record as it was.
    QSaveFile f(p.positionalArguments().at(0));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        std::fprintf(stderr, "make-distribution: cannot write %s\n", qPrintable(f.fileName()));
        return 1;
    }
    return 0;
}
