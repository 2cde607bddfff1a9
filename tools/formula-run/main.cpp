// formula-run: compiles a formula, runs it over bars read from a CSV file
// (date,time,open,high,low,close,volume per line) and prints every drawn
// output series as CSV with 17 significant digits.
//
//   formula-run [--file FORMULA.txt | --expr "TEXT"] BARS.csv

#include "gongsi.h"

#include <QFile>
#include <QString>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The field order of a bar line.
const char* const kColumns[] = {"date", "time", "open", "high", "low", "close", "vol"};
// Must equal the number of names in kColumns; a larger value would make the loop in main read past
// that array.
constexpr int kColumnCount = 7;

// Sends errors to stderr, so stdout carries nothing but the CSV.
struct TCliErrors final : TGSReporter {
    void ShowError(const QString& text) override { std::fprintf(stderr, "%s\n", text.toUtf8().constData()); }
};

// Appends one value to each column per accepted line, so the columns stay equally long. On failure
// they keep the bars read so far; a file without bar lines succeeds with empty columns.
bool ReadBars(const QString& path, std::vector<double> (&cols)[kColumnCount])
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", path.toLocal8Bit().constData());
        return false;
    }
    int lineNo = 0;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        // Counted before blank and # lines are skipped, so messages give the real line number and
        // a header is accepted on the first physical line only.
        ++lineNo;
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.split(',');
        double v[kColumnCount];
        // Fields past the seventh are ignored. The first one that is not a number ends the loop,
        // leaving v partly filled, so it must not be used unless ok holds.
        bool ok = fields.size() >= kColumnCount;
        for (int k = 0; ok && k < kColumnCount; ++k)
            v[k] = fields[k].trimmed().toDouble(&ok); // C locale
        if (!ok) {
            if (lineNo == 1)
                continue; // a header line
            std::fprintf(stderr, "%s:%d: not a bar line\n", path.toLocal8Bit().constData(), lineNo);
            return false;
        }
        // Tested before adding, so exactly Capacity bars are accepted and the next one fails.
        if (cols[0].size() >= size_t(Tbian::Capacity)) {
            std::fprintf(stderr, "more than %d bars\n", Tbian::Capacity);
            return false;
        }
        for (int k = 0; k < kColumnCount; ++k)
            cols[k].push_back(v[k]);
    }
    return true;
}

// Enough digits to read back the same double; 0.1 prints as 0.10000000000000001.
QString Number(double v) { return QString::number(v, 'g', 17); }

// Exit code 2 sets a bad call, or an unreadable formula file, apart from the 1 of a failed read,
// compile or run.
int Usage()
{
    std::fprintf(stderr, "usage: formula-run [--file FORMULA | --expr TEXT] BARS.csv\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QString formula, bars;
    // An option without its value falls through to the usage text, as does a second bar file; a
    // repeated formula option replaces the earlier formula.
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if ((a == "--file" || a == "-f") && i + 1 < argc) {
            QFile f(QString::fromLocal8Bit(argv[++i]));
            if (!f.open(QIODevice::ReadOnly))
                return Usage();
            formula = QString::fromUtf8(f.readAll());
        } else if ((a == "--expr" || a == "-e") && i + 1 < argc) {
            formula = QString::fromLocal8Bit(argv[++i]);
        } else if (bars.isEmpty() && !a.startsWith('-')) {
            bars = a;
        } else {
            return Usage();
        }
    }
    if (bars.isEmpty() || formula.isEmpty())
        return Usage();

    std::vector<double> cols[kColumnCount];
    if (!ReadBars(bars, cols))
        return 1;
    TGS gs;
    TCliErrors errors;
    gs.Reporter = &errors;
    for (int k = 0; k < kColumnCount; ++k) {
        auto s = std::make_unique<Tbian>(QString::fromLatin1(kColumns[k]), int(cols[k].size()));
        s->SetValues(cols[k].data(), int(cols[k].size()));
        gs.Inputs->Add(std::move(s));
    }
    if (!gs.Compile(formula)) {
        std::fprintf(stderr, "%s\n", gs.LastError.toUtf8().constData());
        return 1;
    }
    // An index within the program names the statement that stopped, counted from 0. Other values
    // count as finished. The rows are printed even after a stop, and the exit code is then 1.
    const int stop = gs.Run();
    if (stop >= 0 && stop < gs.Program.size())
        std::fprintf(stderr, "run stopped at statement %d: %s\n", stop + 1, gs.LastError.toUtf8().constData());

    // One column per drawn output: a series, or a constant drawn as a line.
    QStringList names;
    std::vector<Tbian*> series;
    std::vector<double> constants;
    for (const QString& line : gs.Outputs) {
        if (!line.startsWith("syline="))
            continue;
        // The name lies between the 7-character prefix and the double colon: in "syline=MA5::" the
        // colons are at 10, so 10 - 7 = 3 characters give MA5.
        const QString name = line.mid(7, line.indexOf("::") - 7);
        double c = 0;
        Tbian* s = gs.FindSeries(name);
        if (!s && !gs.GetConstValue(name, c))
            continue;
        names.append(name);
        // The three lists stay parallel; a null series means the column repeats its constant on
        // every row.
        series.push_back(s);
        constants.push_back(c);
    }
    std::printf("date,time%s%s\n", names.isEmpty() ? "" : ",", names.join(',').toUtf8().constData());
    // The row index is used on the read columns and the series alike, so BarCount() must not
    // exceed the bars read.
    for (int i = 0; i < gs.BarCount(); ++i) {
        QString row = Number(cols[0][size_t(i)]) + ',' + Number(cols[1][size_t(i)]);
        for (size_t k = 0; k < series.size(); ++k)
            row += ',' + Number(series[k] ? series[k]->Values[size_t(i)] : constants[k]);
        std::printf("%s\n", row.toUtf8().constData());
    }
    return stop >= 0 && stop < gs.Program.size() ? 1 : 0;
}
