/*
 * Lays the bands of a template out on pages from top to bottom. Prepare resets the state, opens
 * the first page and walks the bands in template order; PrintBand evaluates the items, places them
 * at the running height FY and moves FY down. When NeedsBreak finds that a band does not fit,
 * EndPage adds the footers and NewPage starts a page with the page headers. FPage and FContext are
 * set only while Prepare runs, so the printing methods work only inside it.
 */
#include "URptEngine.h"

TRptEngine::TRptEngine(const TRptTemplate& Template, TRptDataSources& Sources) : FTemplate(Template), FSources(Sources)
{
    for (const TRptVariable& v : Template.Variables)
        FVariables.insert(v.Name.toLower(), v.Value);
}

void TRptEngine::SetVariable(const QString& Name, const QVariant& Value)
{
    FVariables.insert(Name.toLower(), Value);
}

TRptPrepared TRptEngine::Prepare()
{
    FResult = TRptPrepared();
    FResult.Name = FTemplate.Name;
    FResult.PageSize = QSizeF(FTemplate.Page.Width, FTemplate.Page.Height);
    FRow = 0;
    FPrinted = 0;
    FTruncated = false;
    for (int i = 0; i < FSources.Count(); ++i)
        FSources.At(i)->SetCursor(0);
    TRptContext context(FSources, FVariables, Now);
    FContext = &context;
    // The first page's header comes after the title.
    NewPage(false);
    bool noticesDone = false, headerDone = false;
    for (size_t i = 0; i < FTemplate.Bands.size(); ++i) {
        const TRptBand& b = FTemplate.Bands[i];
        if (b.Kind != TRptBandKind::Title && b.Kind != TRptBandKind::PageHeader && b.Kind != TRptBandKind::PageFooter
            && !headerDone) {
            PrintPageHeaders();
            headerDone = true;
        }
        switch (b.Kind) {
        case TRptBandKind::PageHeader:
        case TRptBandKind::PageFooter: continue;
        case TRptBandKind::Data: PrintDataBand(i, context); break;
        // A header right before its data band is printed with that band.
        case TRptBandKind::Header:
            // HeaderBefore applies the same test from the data band's side; if the two differed, a
            // header would be printed twice or not at all.
            if (i + 1 < FTemplate.Bands.size() && FTemplate.Bands[i + 1].Kind == TRptBandKind::Data)
                continue;
            PrintBand(b, context);
            break;
        default: PrintBand(b, context);
        }
        if (b.Kind == TRptBandKind::Title && !noticesDone) {
            PrintNotices();
            noticesDone = true;
        }
    }
    // Without a title band the notices come after the last band.
    if (!noticesDone)
        PrintNotices();
    if (!headerDone)
        PrintPageHeaders();
    EndPage();
    // Both pointers lead to data that goes away on return: the local context and the pages moved
    // out of FResult.
    FContext = nullptr;
    FPage = nullptr;
    return std::move(FResult);
}

double TRptEngine::FooterHeight() const
{
    double h = 0;
    for (const TRptBand& b : FTemplate.Bands)
        if (b.Kind == TRptBandKind::PageFooter)
            h += b.Height;
    return h;
}

double TRptEngine::BodyBottom() const
{
    return FTemplate.Page.Height - FTemplate.Page.Bottom - FooterHeight();
}

void TRptEngine::NewPage(bool WithHeader)
{
    FResult.Pages.emplace_back();
    // Adding a page may move the others in memory, so FPage is taken anew each time.
    FPage = &FResult.Pages.back();
    FY = FTemplate.Page.Top;
    FBodyTop = FY;
    if (WithHeader)
        PrintPageHeaders();
}

void TRptEngine::PrintPageHeaders()
{
    FInPageFrame = true;
    for (const TRptBand& b : FTemplate.Bands)
        if (b.Kind == TRptBandKind::PageHeader)
            PrintBand(b, *FContext);
    FInPageFrame = false;
    FBodyTop = FY;
}

void TRptEngine::PrintRepeatedHeader(const TRptBand& Header, TRptContext& Context)
{
    // On a fresh page the column header counts as page frame, so the record
    // after it is printed even when it does not fit.
    FInPageFrame = true;
    PrintBand(Header, Context);
    FInPageFrame = false;
    FBodyTop = FY;
}

void TRptEngine::EndPage()
{
    // The footers start right at BodyBottom, so without this flag PrintBand would ask for a break
    // and call EndPage again without end.
    FInPageFrame = true;
    FY = BodyBottom();
    for (const TRptBand& b : FTemplate.Bands)
        if (b.Kind == TRptBandKind::PageFooter)
            PrintBand(b, *FContext);
    FInPageFrame = false;
}

// With a body end of 279 and FY at 270, a band of 9 still fits and one of 10 breaks. The 1e-9
// absorbs rounding from adding up many heights.
bool TRptEngine::NeedsBreak(double Height) const
{
    // On a page with no body yet a band is printed even when too tall, so
    // pagination always moves on.
    return !FInPageFrame && FY + Height > BodyBottom() + 1e-9 && FY > FBodyTop + 1e-9;
}

void TRptEngine::PrintBand(const TRptBand& Band, TRptContext& Context, bool Aggregate)
{
    // The break comes first because the footers and headers it prints go through this method too,
    // and would clear AggregateSource and move FY.
    if (NeedsBreak(Band.Height)) {
        EndPage();
        NewPage();
    }
    // SUM walks the band's source in headers and footers only: in a data band
    // it would walk every record once per record.
    Context.AggregateSource = Aggregate && !Band.DataSource.isEmpty() ? FSources.Find(Band.DataSource) : nullptr;
    const int row = ++FRow;
    for (const TRptItem& i : Band.Items) {
        TRptPrintedItem p;
        p.Rect = i.Rect.translated(FTemplate.Page.Left, FY);
        p.Text = i.Compiled ? i.Compiled->Eval(Context) : i.Text;
        p.Font = i.Font;
        p.Align = i.Align;
        p.Frame = i.Frame;
        p.Row = row;
        FPage->Items.push_back(std::move(p));
        ++FPrinted;
    }
    Context.AggregateSource = nullptr;
    FY += Band.Height;
}

const TRptBand* TRptEngine::HeaderBefore(size_t Index) const
{
    if (Index > 0 && FTemplate.Bands[Index - 1].Kind == TRptBandKind::Header)
        return &FTemplate.Bands[Index - 1];
    return nullptr;
}

void TRptEngine::PrintDataBand(size_t Index, TRptContext& Context)
{
    const TRptBand& band = FTemplate.Bands[Index];
    const TRptBand* header = HeaderBefore(Index);
    TRptDataSource* source = FSources.Find(band.DataSource);
    const int count = source ? source->RecordCount() : 0;
    // With 8 left on the page, a header of 5 fits alone but not together with a record of 6, so
    // both go to a new page. With no records the header is printed anyway.
    if (header) {
        // Keep the column header with the first record.
        if (count > 0 && NeedsBreak(header->Height + band.Height)) {
            EndPage();
            NewPage();
            PrintRepeatedHeader(*header, Context);
        } else {
            PrintBand(*header, Context);
        }
    }
    for (int r = 0; r < count; ++r) {
        // A template with many items per record could fill all memory.
        if (FPrinted >= MaxPrintedItems) {
            // The limit is tested between records, so the last one is printed whole: with a limit
            // of 10, 4 items per record and nothing printed before, 12 items come out. FTruncated
            // keeps the note to one per run, though later data bands stop here too.
            if (!FTruncated)
                PrintNotice(QStringLiteral("报表过大，以下记录未打印: %1 (%2 / %3)").arg(band.DataSource).arg(r).arg(count));
            FTruncated = true;
            break;
        }
        source->SetCursor(r);
        // Breaking here rather than in PrintBand lets the column header be repeated above the
        // record.
        if (NeedsBreak(band.Height)) {
            EndPage();
            NewPage();
            if (header)
                PrintRepeatedHeader(*header, Context);
        }
        PrintBand(band, Context, false);
    }
    if (source)
        source->SetCursor(0);
}

void TRptEngine::PrintNotice(const QString& Text)
{
    TRptPrintedItem p;
    p.Rect = QRectF(FTemplate.Page.Left, FY, FTemplate.Page.Width - FTemplate.Page.Left - FTemplate.Page.Right, 6);
    p.Text = Text;
    p.Font.Bold = true;
    p.Color = Qt::red;
    p.Row = ++FRow;
    FPage->Items.push_back(p);
    FY += 6;
}

void TRptEngine::PrintNotices()
{
    if (Notices.isEmpty())
        return;
    TRptBand b;
    b.Kind = TRptBandKind::Summary;
    b.Name = QStringLiteral("Notices");
    b.Height = 6.0 * Notices.size();
    // With FRow at 4, two notices get rows 5 and 6 and FRow ends at 7, so later bands still get
    // higher numbers.
    const int row = ++FRow;
    for (int i = 0; i < Notices.size(); ++i) {
        TRptPrintedItem p;
        p.Rect = QRectF(FTemplate.Page.Left, FY + 6.0 * i, FTemplate.Page.Width - FTemplate.Page.Left - FTemplate.Page.Right, 6);
        p.Text = Notices[i];
        p.Font.Bold = true;
        p.Color = Qt::red;
        p.Row = row + i;
        FPage->Items.push_back(p);
    }
    FRow += int(Notices.size());
    FY += b.Height;
}
