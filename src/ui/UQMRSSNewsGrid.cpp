/*
 * Lists the items of a news feed by time and title. On the worker thread, FetchFeed downloads into
 * Rss and PostFeed sends a copy of the items to the GUI thread, where FillFromFeed rebuilds the
 * rows and keeps each description under its row number for ShowItem. The constructor only creates
 * the thread; Start(true) runs it, and the feed address should be set by then, as FetchFeed does
 * nothing without one. The static functions turn the feed's date texts into the time column and
 * build the feed address from a checked host setting.
 */
#include "UQMRSSNewsGrid.h"

#include "ToolsUtils.h"
#include "UFormNewsDetail.h"
#include "UIniFile.h"
#include "UMarketGetThread.h"
#include "USysDebugLog.h"

#include <QDateTime>
#include <QFileInfo>
#include <QUrl>
#include <QRegularExpression>
#include <QTimeZone>

#include <exception>

namespace {

const TGridColumnDef kColumns[] = {
    { "时间", 100, 0, Qt::AlignLeft },
    { "标题", 400, 0, Qt::AlignLeft },
};
constexpr int kColCount = 2;

const char* const kMonths[12] = { "January", "February", "March", "April", "May", "June", "July", "August",
    "September", "October", "November", "December" };

// A folded newspaper, 16 by 16.
const char* const kNewsXpm[] = {
    "16 16 4 1",
    "  c None",
    ". c #808080",
    "w c #F0F0F0",
    "b c #3070C0",
    "                ",
    " .............. ",
    " .wwwwwwwwwwww. ",
    " .wbbbbbbbbbbw. ",
    " .wbbbbbbbbbbw. ",
    " .wwwwwwwwwwww. ",
    " .w....w.....w. ",
    " .w....w.....w. ",
    " .w....wwwwwww. ",
    " .w....w.....w. ",
    " .wwwwww.....w. ",
    " .w..........w. ",
    " .w..........w. ",
    " .wwwwwwwwwwww. ",
    " .............. ",
    "                ",
};

// Only full English month names match, in any case. Any other word counts as January, so the
// result does not tell whether the text was a date; ParsePubDate leaves that to the time of day.
int MonthOf(const QString& Word)
{
    for (int m = 0; m < 12; ++m)
        if (Word.compare(QLatin1String(kMonths[m]), Qt::CaseInsensitive) == 0)
            return m + 1;
    return 1;
}

int IntOr(const QString& Text, int Default)
{
    bool ok = false;
    const int v = Text.toInt(&ok);
    return ok ? v : Default;
}

// "h:nn" or "h:nn:ss"; anything else does not convert.
std::optional<QTime> TimeOfDay(const QString& Text)
{
    // The anchors demand that nothing but the time is left, which is how ParsePubDate tells its
    // two date forms apart. "25:00" passes the pattern but is refused by isValid below.
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?$"));
    const QRegularExpressionMatch m = re.match(Text);
    if (!m.hasMatch())
        return std::nullopt;
    const QTime t(m.captured(1).toInt(), m.captured(2).toInt(), m.hasCaptured(3) ? m.captured(3).toInt() : 0);
    return t.isValid() ? std::optional<QTime>(t) : std::nullopt;
}

// Wall date and time as Unix seconds, with no zone applied.
std::optional<qint64> WallSeconds(const QDate& Date, const QTime& Time)
{
    if (!Date.isValid() || !Time.isValid())
        return std::nullopt;
    // Treating the wall time as UTC keeps the local zone and daylight saving out of it: 2 January
    // 1970, 00:00 gives 86400 on every machine.
    const qint64 s = QDateTime(Date, Time, QTimeZone::utc()).toSecsSinceEpoch();
    // The time column formats 32-bit unsigned Unix seconds.
    if (s < 0 || s > qint64(UINT32_MAX))
        return std::nullopt;
    return s;
}

// The RSS 2.0 form ("Wed, 05 Mar 2014 09:30:00 +0800"), shown at its own
// wall time like the other form.
std::optional<qint64> Rfc822Seconds(const QString& Text)
{
    // Qt reads numeric zones only; feeds often write the old names for UTC.
    static const QRegularExpression utcName(QStringLiteral("\\s(GMT|UTC?|Z)$"), QRegularExpression::CaseInsensitiveOption);
    QString text = Text;
    text.replace(utcName, QStringLiteral(" +0000"));
    const QDateTime dt = QDateTime::fromString(text, Qt::RFC2822Date);
    if (!dt.isValid())
        return std::nullopt;
    // date() and time() are those written in the text, so the offset is dropped: 09:30 +0800 stays
    // 09:30.
    return WallSeconds(dt.date(), dt.time());
}

} // namespace

TQMRSSNewsGrid::TQMRSSNewsGrid(QWidget* Owner) : TQMColGrid(Owner, QStringLiteral("TQMRSSNewsGrid"))
{
    SetGridColors(ToQColor(0), GridFontColor());
    NewsIcon = QPixmap(kNewsXpm);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SetDataColCount(kColCount);
    SetBandsActive(false);
    // The text table is attached only later, so these are the defaults.
    LoadColumnTitles(kColumns, kColCount);
    SetupColumns(kColumns, kColCount);
    // Header alignment counts grid columns with the fixed ones first, so data column c is at c +
    // FixedCols().
    for (int c = 0; c < kColCount; ++c)
        SetColHeaderAlignment(c + FixedCols(), Qt::AlignHCenter);
    // 100 and 400 repeat the widths in kColumns and have to change with them.
    resize(100 + 400 + 2, height());
    SaveColSizes();
    Rss = std::make_unique<TRssClient>();
    Rss->TimeoutMs = kFeedTimeoutMs;
    Thread = std::make_unique<TMarketGetThread>(this);
}

TQMRSSNewsGrid::~TQMRSSNewsGrid()
{
    // The thread uses Rss: it goes first. Nothing waits on the GUI thread
    // while it ends, and its running fetch is dropped at once.
    Thread.reset();
    // An exception leaving a destructor would end the program, so a failing disconnect is
    // swallowed.
    try {
        Rss->Disconnect();
        Rss.reset();
    } catch (...) {
    }
    // Detail is a QPointer and null if the window is already gone, in which case the delete does
    // nothing.
    delete Detail.data();
}

QString TQMRSSNewsGrid::FeedUrl() const
{
    QMutexLocker l(&FUrlLock);
    return FFeedUrl;
}

void TQMRSSNewsGrid::SetFeedUrl(const QString& Url)
{
    QMutexLocker l(&FUrlLock);
    FFeedUrl = Url;
}

void TQMRSSNewsGrid::Start(bool Active)
{
    // This drops the transfer but not the thread, which goes on running. FStarted stays set, so a
    // later Start(true) does not start it twice.
    if (!Active) {
        if (!Rss->Idle())
            Rss->Disconnect();
        return;
    }
    if (!FStarted) {
        FStarted = true;
        Thread->start();
    }
}

void TQMRSSNewsGrid::FetchFeed()
{
    // The address is copied once, so a SetFeedUrl during the download takes effect with the next
    // fetch and the log names the address really used.
    const QString url = FeedUrl();
    if (url.isEmpty())
        return;
    // An exception that left the worker thread would end the whole program, so everything is
    // caught and logged here.
    try {
        if (!Rss->GetFeed(url))
            DebugLog(QStringLiteral("news feed ") + url + QStringLiteral(": ") + Rss->LastError());
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("news feed ") + url + QStringLiteral(": ") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        DebugLog(QStringLiteral("news feed ") + url + QStringLiteral(": failed"));
    }
}

void TQMRSSNewsGrid::PostFeed()
{
    // A copy travels, so the GUI never reads Rss while the worker may use it.
    const QList<TRssItem> items = Rss->Items();
    // With the grid as context, the call runs on the grid's own thread, and Qt discards it if the
    // grid is destroyed first, so the captured pointer is not used after that.
    QMetaObject::invokeMethod(this, [this, items] { FillFromFeed(items); }, Qt::QueuedConnection);
}

void TQMRSSNewsGrid::FillFromFeed(const QList<TRssItem>& Items)
{
    const int n = int(Items.size());
    if (n == 0)
        ClearData();
    else
        SetDataRowCount(n);
    // Descriptions must get exactly one entry per row, in row order, because ShowItem indexes it
    // by row.
    Descriptions.clear();
    for (int i = 0; i < n; ++i) {
        const TRssItem& item = Items[i];
        SetDataCell(0, i, FormatPubDate(item.PubDate));
        SetDataCell(1, i, StripDJ(item.Title));
        SetDataCellBitmap(0, i, &NewsIcon, TBitmapPlace::BeforeText);
        Descriptions.append(item.Description);
    }
    ApplyLook();
    RepaintAll();
}

void TQMRSSNewsGrid::ShowItem(int Row)
{
    try {
        if (Row < 0 || Row >= Descriptions.size())
            return;
        // The QPointer turns null when the window is destroyed, so the next double-click creates a
        // new one.
        if (!Detail)
            Detail = new TFormNewsDetail(this);
        Detail->ShowNews(GetDataCell(0, Row), GetDataCell(1, Row), Descriptions[Row]);
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("news detail: ") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        DebugLog(QStringLiteral("news detail failed"));
    }
}

void TQMRSSNewsGrid::DblClickCell(QObject*, int ARow, int ACol)
{
    Q_UNUSED(ACol);
    // ARow counts the fixed rows too; a double-click on the header gives a negative row and is
    // ignored.
    const int row = ARow - FixedRows();
    if (row >= 0 && row < DataRowCount())
        ShowItem(row);
}

QString TQMRSSNewsGrid::SplitFirst(QString& S, const QString& Sep)
{
    const qsizetype at = S.indexOf(Sep);
    if (at < 0) {
        S = S.trimmed();
        return QString();
    }
    const QString head = S.left(at).trimmed();
    S = S.mid(at + Sep.size()).trimmed();
    return head;
}

std::optional<qint64> TQMRSSNewsGrid::ParsePubDate(const QString& Text)
{
    QString s = Text.trimmed();
    // Each split takes the next part off s. "March 5, 2014 09:30" yields March, 5 and 2014 and
    // leaves "09:30", which is a time. "Wed, 05 Mar 2014 09:30:00 +0800" leaves "Mar 2014 09:30:00
    // +0800", which is not, so the values read so far are dropped and the whole text goes to
    // Rfc822Seconds.
    const int month = MonthOf(SplitFirst(s, QStringLiteral(" ")));
    const int day = IntOr(SplitFirst(s, QStringLiteral(",")), 1);
    const int year = IntOr(SplitFirst(s, QStringLiteral(" ")), 2011);
    // Once a time is found the first form is final: February 30 gives no date rather than a second
    // attempt.
    if (const std::optional<QTime> time = TimeOfDay(s))
        return WallSeconds(QDate(year, month, day), *time);
    return Rfc822Seconds(Text.trimmed());
}

QString TQMRSSNewsGrid::FormatPubDate(const QString& Text)
{
    const std::optional<qint64> s = ParsePubDate(Text);
    // The cast loses nothing, as WallSeconds returns only values that fit 32 unsigned bits.
    return s ? FormatUnixTime(quint32(*s), QStringLiteral("yyyy.mm.dd hh:nn"), QLatin1Char('.')) : QString();
}

QString TQMRSSNewsGrid::StripDJ(const QString& Title)
{
    const qsizetype at = Title.indexOf(QLatin1String("DJ"));
    // "*DJ Gold" has it at 1 and becomes " Gold", with the blank kept; a "DJ" further on belongs
    // to the title and stays.
    return at >= 0 && at < 4 ? Title.mid(at + 2) : Title;
}

QString TQMRSSNewsGrid::FeedUrlFor(int Language, const QString& Host)
{
    // Language 1 selects the Chinese feed and every other value the English one.
    const QLatin1String path = Language == 1 ? QLatin1String("/CHS/news/content/xml/rss.xml")
                                             : QLatin1String("/EN/news/content/xml/rss.xml");
    return QStringLiteral("http://") + Host + path;
}

QString TQMRSSNewsGrid::NewsHost(const QString& ConfigFile)
{
    if (!QFileInfo::exists(ConfigFile))
        return kDefaultNewsHost;
    const QString host =
        TIniFile(ConfigFile).ReadString(QStringLiteral("Client"), QStringLiteral("NewsHost"), QString()).trimmed();
    if (host.isEmpty())
        return kDefaultNewsHost;
    // Only a host and port: the path is ours.
    const QUrl probe(QStringLiteral("http://") + host + QLatin1Char('/'), QUrl::StrictMode);
    // The host must leave the path at exactly "/". "name:8080" passes, while "name/x" changes the
    // path and "user@name" adds user info, so both fall back to the default.
    if (!probe.isValid() || probe.host().isEmpty() || probe.path() != u"/" || !probe.userInfo().isEmpty()
        || probe.hasQuery() || probe.hasFragment()) {
        DebugLog(QStringLiteral("NewsHost not a host name: ") + host);
        return kDefaultNewsHost;
    }
    // The text is returned as configured, not as probe.host(), which would lose the port.
    return host;
}
