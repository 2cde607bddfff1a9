/*
 * A table view addressed in grid coordinates, where title rows and fixed columns come first, over
 * a model that holds data cells only. PaintCell takes the style from the column and GetCellColor,
 * has RowNeeded bring the row up to date, and draws the text from a layout kept per cell. Changed
 * cells are not repainted at once: dataChanged and ShowCellAtFrame collect them in FDirtyCells,
 * and FrameUpdate turns them into a single viewport update. Subclasses fill in the virtual hooks
 * for colours, late writes, clicks and row changes.
 */
#include "UQMColGrid.h"

#include "UGridLineStyle.h"
#include "UQMColGridDelegate.h"
#include "USYSResources.h"

#include <QApplication>
#include <QHeaderView>
#include <QStaticText>
#include <QPainter>
#include <QResizeEvent>

namespace {

constexpr int kCellTextMargin = 2;

QFont::Style ItalicOf(TFontStyles s)
{
    return (s & fsItalic) ? QFont::StyleItalic : QFont::StyleNormal;
}

void ApplyStyles(QFont& f, TFontStyles s)
{
    // Sets all four attributes, so a style missing from the set is switched off, not left as it
    // was.
    f.setBold(s & fsBold);
    f.setStyle(ItalicOf(s));
    f.setUnderline(s & fsUnderline);
    f.setStrikeOut(s & fsStrikeOut);
}

} // namespace

TQMColGrid::TQMColGrid(QWidget* Owner, const QString& ClassName) : QTableView(Owner), ResClassId(ClassName)
{
    FModel = new TQMColGridModel(this);
    FDelegate = new TQMColGridDelegate(this);
    setModel(FModel);
    setItemDelegate(FDelegate);
    FLineStyle = new TGridLineStyle();
    // QWidget::setStyle does not take ownership, so the grid is made the parent and deletes the
    // style with itself.
    FLineStyle->setParent(this);
    setStyle(FLineStyle);
    FGridColor = SysWindowColor();
    FGridFontColor = SysWindowTextColor();
    FSelectionColor = palette().color(QPalette::Highlight);

    // Lines both ways, user column sizing, whole-row selection.
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    // Without its own minimum the header would use the style's, which could be larger than the row
    // heights asked for later.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    FColumnSizeSynch = true;
    FLook = TGridLook::XP;

    // Colours and fonts have to be set before the columns are made, because NewColumnModel copies
    // them into the pattern for new columns.
    SetGridFont(MakeFont(QStringLiteral("Tahoma"), 8));
    SetTitleFont(MakeFont(QStringLiteral("Tahoma"), 8));
    FColumns.SetCount(0, NewColumnModel());
    SetColCount(12);
    SetRowCount(2);
    SetReadOnly(true);
    SetDefaultRowHeight(19);
    SetTitleRowHeight(19);

    // View indexes count data cells, so the fixed counts are added to reach grid coordinates.
    // DblClickCell subtracts them again and drops whatever lies on a title or a fixed column.
    connect(this, &QAbstractItemView::doubleClicked, this,
        [this](const QModelIndex& i) { DblClickCell(this, i.row() + FFixedRows, i.column() + FFixedCols); });
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
        [this](int Section) { DblClickCell(this, 0, Section); });
    // A missing row is passed as -1, which RowChanged filters out. SelectDataRow sets
    // FSilentRowChange to keep its own move from being reported.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex& Now, const QModelIndex& Before) {
            if (FSilentRowChange)
                return;
            RowChanged(this, Before.isValid() ? Before.row() + FFixedRows : -1, Now.isValid() ? Now.row() + FFixedRows : -1);
        });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &TQMColGrid::OnSectionResized);
}

TQMColGrid::~TQMColGrid() = default;

TGridColumnItemEx TQMColGrid::NewColumnModel() const
{
    // Each column keeps its own fonts and colours. A later SetGridFont, SetTitleFont or
    // SetGridColors therefore does not restyle the columns that already exist; the looks set those
    // separately.
    TGridColumnItemEx c;
    c.Font = font();
    c.FontColor = FGridFontColor;
    c.HeaderFont = FTitleFont;
    c.HeaderFontColor = FGridFontColor;
    c.Color = FGridColor;
    return c;
}

// ---- data coordinates ----------------------------------------------------

void TQMColGrid::SetDataRowCount(int N)
{
    // At least one row stays in the grid: N = 0 still gives 1 + FFixedRows rows. FDataRowCount
    // therefore, and not the model's row count, says how many rows hold data.
    FDataRowCount = N;
    SetRowCount(qMax(N, 1) + FFixedRows);
}

void TQMColGrid::SetDataColCount(int N)
{
    FDataColCount = N;
    SetColCount(qMax(N, 1) + FFixedCols);
}

QString TQMColGrid::GetDataCell(int Col, int Row) const
{
    // Writing a cell that is due is not a change the caller can see.
    const_cast<TQMColGrid*>(this)->RowNeeded(Row);
    return FModel->Text(Col, Row);
}

void TQMColGrid::SetDataCell(int Col, int Row, const QString& Text)
{
    FModel->SetText(Col, Row, Text);
}

void TQMColGrid::SetDataCellBitmap(int Col, int Row, const QPixmap* Bitmap, TBitmapPlace Place)
{
    FModel->SetBitmap(Col, Row, Bitmap, Place);
}

void TQMColGrid::SetColTitle(int Col, const QString& Text)
{
    const int c = Col + FFixedCols;
    if (!FColumns.Valid(c))
        return;
    FColumns.Items(c).HeaderText = Text;
    // Titles are kept in FColumns and served through TitleData, so the model does not notice the
    // change and the header has to be told here.
    FModel->headerDataChanged(Qt::Horizontal, c, c);
}

QString TQMColGrid::ColTitle(int Col) const
{
    const int c = Col + FFixedCols;
    return FColumns.Valid(c) ? FColumns.Items(c).HeaderText : QString();
}

bool TQMColGrid::IsFlickerCol(int Col) const
{
    const int c = Col + FFixedCols;
    return FColumns.Valid(c) && FColumns.Items(c).IsFlicker;
}

void TQMColGrid::SetFlickerCol(int Col, bool Value)
{
    const int c = Col + FFixedCols;
    if (FColumns.Valid(c))
        FColumns.Items(c).IsFlicker = Value;
}

// ---- grid counts ---------------------------------------------------------

void TQMColGrid::SetRowCount(int N)
{
    FRowCount = qMax(N, FFixedRows + 1);
    ApplyShape();
}

void TQMColGrid::SetColCount(int N)
{
    const int old = FColumns.Count();
    FColumns.SetCount(qMax(N, FFixedCols + 1), NewColumnModel());
    ApplyShape();
    // Runs after ApplyShape, since the header has no sections for the new columns before it.
    // Columns that were there already keep their present width, including one the user has
    // dragged.
    for (int c = old; c < FColumns.Count(); ++c)
        setColumnWidth(c, FColumns.Items(c).Width);
}

void TQMColGrid::ApplyShape()
{
    FModel->SetShape(FRowCount - FFixedRows, FColumns.Count() - FFixedCols);
}

// ---- columns -------------------------------------------------------------

int TQMColGrid::ColWidth(int Col) const
{
    return horizontalHeader()->sectionSize(Col);
}

void TQMColGrid::SetColWidth(int Col, int Width)
{
    if (!FColumns.Valid(Col))
        return;
    FColumns.Items(Col).Width = Width;
    setColumnWidth(Col, Width);
}

void TQMColGrid::SetColMaxWidth(int Col, int Width)
{
    // Only stores the limit. A column that is already wider is cut the next time it is resized.
    if (FColumns.Valid(Col))
        FColumns.Items(Col).MaxWidth = Width;
}

void TQMColGrid::SetColAlignment(int Col, Qt::Alignment Alignment)
{
    if (FColumns.Valid(Col))
        FColumns.Items(Col).Alignment = Alignment;
}

void TQMColGrid::SetColHeaderAlignment(int Col, Qt::Alignment Alignment)
{
    if (FColumns.Valid(Col))
        FColumns.Items(Col).HeaderAlignment = Alignment;
}

int TQMColGrid::SumColWidths() const
{
    int sum = 0;
    for (int c = 0; c < FColumns.Count(); ++c)
        sum += ColWidth(c);
    return sum;
}

void TQMColGrid::SetupColumns(const TGridColumnDef* Defs, int Count)
{
    // Defs starts at the first data column, so entry i belongs to grid column i + FFixedCols. The
    // Title of an entry is not used here; LoadColumnTitles reads it.
    for (int i = 0; i < Count; ++i) {
        const int c = i + FFixedCols;
        SetColAlignment(c, Defs[i].Alignment);
        SetColHeaderAlignment(c, Defs[i].Alignment);
        SetColWidth(c, Defs[i].Width);
        SetColMaxWidth(c, Defs[i].MaxWidth);
    }
}

void TQMColGrid::LoadColumnTitles(const TGridColumnDef* Defs, int Count)
{
    for (int i = 0; i < Count; ++i)
        SetColTitle(i, GetTitle(TitleKey(i), QString::fromUtf8(Defs[i].Title)));
}

void TQMColGrid::SaveColSizes()
{
    // Records the sizes that FollowGridWidth scales from. Call it once the columns and the widget
    // have their intended widths, and again after the number of columns changes, because scaling
    // stops while the two counts differ.
    FRefColSizes.clear();
    for (int c = 0; c < FColumns.Count(); ++c)
        FRefColSizes.push_back(ColWidth(c));
    FRefGridWidth = width();
}

void TQMColGrid::OnSectionResized(int Section, int, int NewSize)
{
    if (!FColumns.Valid(Section))
        return;
    const int limit = FColumns.Items(Section).MaxWidth;
    // resizeSection brings the signal back here, and the second call ends it. With a limit of 80,
    // a drag to 95 is set back to 80, and 80 > 80 is false. A limit of 0 means none.
    if (limit > 0 && NewSize > limit)
        horizontalHeader()->resizeSection(Section, limit);
}

void TQMColGrid::resizeEvent(QResizeEvent* Event)
{
    QTableView::resizeEvent(Event);
    FollowGridWidth();
}

// Scales the reference sizes to the viewport: the visible area left by the
// frame and a vertical scroll bar, not the widget, so the last column is not
// cut when the scroll bar appears. The edges are rounded rather than each
// width, so the rounding cannot add up past the viewport.
void TQMColGrid::FollowGridWidth()
{
    if (!FColumnSizeSynch || FRefGridWidth <= 0 || FFollowing || int(FRefColSizes.size()) != FColumns.Count())
        return;
    // New column widths can show or hide a scroll bar, which resizes the viewport and leads back
    // to this method; the flag stops that inner call.
    FFollowing = true;
    const double k = double(viewport()->width()) / double(FRefGridWidth);
    qint64 edge = 0;
    int left = 0;
    for (int c = 0; c < FColumns.Count(); ++c) {
        edge += FRefColSizes[size_t(c)];
        // With reference sizes 33, 33 and 34 on a width of 100 and a viewport of 150, the edges
        // fall at 50, 99 and 150. The widths become 50, 49 and 51, exactly 150 together, where
        // rounding each width alone would give 151.
        const int right = int(double(edge) * k + 0.5);
        int w = right - left;
        // Moves on to the edge before the limit is applied, so the space a limited column gives up
        // is not passed to the next one.
        left = right;
        const int limit = FColumns.Items(c).MaxWidth;
        if (limit > 0)
            w = qMin(w, limit);
        setColumnWidth(c, w);
    }
    FFollowing = false;
}

// ---- properties ----------------------------------------------------------

void TQMColGrid::SetReadOnly(bool Value)
{
    FReadOnly = Value;
    setEditTriggers(Value ? QAbstractItemView::NoEditTriggers
                          : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
}

void TQMColGrid::SetFlickerActive(bool Value)
{
    if (FFlickerActive == Value)
        return;
    FFlickerActive = Value;
    RepaintAll();
}

void TQMColGrid::SetFontSize(int N)
{
    FFontSize = N;
    // Qt rejects point sizes below 1, so the fonts are held to at least 1 while FFontSize keeps N
    // as given.
    for (TGridColumnItemEx& c : FColumns)
        c.Font.setPointSize(qMax(N, 1));
    RepaintAll();
}

void TQMColGrid::SetFontStyles(TFontStyles S)
{
    FFontStyles = S;
    for (TGridColumnItemEx& c : FColumns)
        ApplyStyles(c.Font, S);
    RepaintAll();
}

QString TQMColGrid::GetWord(const QString& ResId, const QString& Default) const
{
    // Words are looked up with an empty class id and titles, in GetTitle, under ResClassId. Both
    // fall back to Default when the grid has no class id or no resources are loaded.
    if (ResClassId.isEmpty() || !Resources)
        return Default;
    return Resources->GetResource(QString(), ResId, Default);
}

QString TQMColGrid::GetTitle(const QString& ResId, const QString& Default) const
{
    if (ResClassId.isEmpty() || !Resources)
        return Default;
    return Resources->GetResource(ResClassId, ResId, Default);
}

QString TQMColGrid::TitleKey(int I) const
{
    return QStringLiteral("%1_GridTitle(%2)").arg(ResClassId).arg(I);
}

// ---- looks ---------------------------------------------------------------

void TQMColGrid::SetBandsActive(bool Value)
{
    FBandsActive = Value;
    RepaintAll();
}

void TQMColGrid::SetBandColors(const QColor& Primary, const QColor& Secondary)
{
    FBandPrimary = Primary;
    FBandSecondary = Secondary;
    RepaintAll();
}

void TQMColGrid::SetShowSelection(bool Value)
{
    FShowSelection = Value;
    RepaintAll();
}

void TQMColGrid::SetSelectionColor(const QColor& Value)
{
    FSelectionColor = Value;
    RepaintAll();
}

void TQMColGrid::SetBorderSingle(bool Value)
{
    setFrameShape(Value ? QFrame::Box : QFrame::NoFrame);
}

QColor TQMColGrid::GridLineColor() const
{
    // An invalid colour means none has been set. The style is then asked, and its hint is an int
    // that carries an RGB value.
    if (FLineStyle->LineColor.isValid())
        return FLineStyle->LineColor;
    QStyleOptionViewItem o;
    o.initFrom(this);
    return QColor::fromRgba(QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &o, this)));
}

void TQMColGrid::SetGridLineColor(const QColor& Value)
{
    FLineStyle->LineColor = Value;
    viewport()->update();
}

void TQMColGrid::SetGridColors(const QColor& Background, const QColor& FontColor)
{
    FGridColor = Background;
    FGridFontColor = FontColor;
    // The palette colours the area that no cell covers. Cells are filled from their column's own
    // Color, which is why the looks set both.
    QPalette p = palette();
    p.setColor(QPalette::Base, Background);
    p.setColor(QPalette::Text, FontColor);
    setPalette(p);
}

int TQMColGrid::DefaultRowHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

void TQMColGrid::SetDefaultRowHeight(int H)
{
    verticalHeader()->setDefaultSectionSize(qMax(H, 1));
}

void TQMColGrid::SetTitleRowHeight(int H)
{
    FTitleRowHeight = qMax(H, 1);
    horizontalHeader()->setFixedHeight(FTitleRowHeight);
}

void TQMColGrid::SetTitleFont(const QFont& F)
{
    FTitleFont = F;
    horizontalHeader()->setFont(F);
}

void TQMColGrid::SetGridFont(const QFont& F)
{
    setFont(F);
}

void TQMColGrid::SetColumnFonts(const QString& Family, int Size)
{
    for (TGridColumnItemEx& c : FColumns) {
        c.Font = MakeFont(Family, Size);
        ApplyStyles(c.Font, FFontStyles);
    }
    RepaintAll();
}

// The Windows families are missing here: fall back to an installed CJK face.
QFont TQMColGrid::MakeFont(const QString& Family, int PointSize)
{
    QFont f;
    f.setFamilies({ Family, QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC"),
        QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("DejaVu Sans") });
    f.setPointSize(qMax(PointSize, 1));
    return f;
}

QColor TQMColGrid::SysWindowColor()
{
    // Read from the application's palette because SetGridColors changes the grid's own.
    return QApplication::palette().color(QPalette::Active, QPalette::Base);
}

QColor TQMColGrid::SysWindowTextColor()
{
    return QApplication::palette().color(QPalette::Active, QPalette::Text);
}

QColor TQMColGrid::SysInactiveCaptionColor()
{
    return QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
}

void TQMColGrid::ApplyLook()
{
    FLook = TGridLook::Standard;
    SetShowSelection(true);
    SetBorderSingle(false);
    SetDefaultRowHeight(21);
    SetTitleRowHeight(18);
    SetBandsActive(true);
    SetBandColors(SysWindowColor(), ToQColor(16118510));
    for (TGridColumnItemEx& c : FColumns) {
        c.Font = MakeFont(QStringLiteral("宋体"), 11);
        // MakeFont returns a font without the grid's styles, so they have to be applied again
        // after it.
        ApplyStyles(c.Font, FFontStyles);
        c.HeaderFont = MakeFont(QStringLiteral("宋体"), 9);
        c.HeaderFontColor = SysWindowTextColor();
    }
    QFont f = font();
    f.setPointSize(11);
    SetGridFont(f);
    // Changes the family but keeps the size of the present title font.
    QFont t = MakeFont(QStringLiteral("宋体"), FTitleFont.pointSize());
    SetTitleFont(t);
    FFlickerUpColor = 181;
    FFlickerDownColor = 32768;
    RepaintAll();
}

void TQMColGrid::LookDarkColors()
{
    for (TGridColumnItemEx& c : FColumns) {
        c.Color = ToQColor(0);
        c.FontColor = ToQColor(16777215);
    }
    SetGridColors(ToQColor(0), ToQColor(16777215));
    SetGridLineColor(ToQColor(1776411));
    SetBandColors(ToQColor(592137), ToQColor(1381910));
}

void TQMColGrid::LookDark()
{
    // Changes colours only. Fonts, heights, the border and whether bands are shown stay as an
    // earlier look left them.
    FLook = TGridLook::Office2007;
    LookDarkColors();
    FFlickerUpColor = 181;
    FFlickerDownColor = 32768;
}

void TQMColGrid::LookSilver()
{
    FLook = TGridLook::Soft;
    SetBorderSingle(true);
    for (TGridColumnItemEx& c : FColumns) {
        c.Color = ToQColor(12632256);
        c.FontColor = ToQColor(16711680);
    }
    SetGridColors(ToQColor(12632256), ToQColor(16711680));
    SetGridLineColor(ToQColor(32896));
    SetBandsActive(true);
    FFlickerUpColor = 255;
    FFlickerDownColor = 32768;
}

void TQMColGrid::LookSystem()
{
    FLook = TGridLook::Soft;
    SetBorderSingle(true);
    for (TGridColumnItemEx& c : FColumns) {
        c.Color = SysWindowColor();
        c.FontColor = SysWindowTextColor();
    }
    SetGridColors(SysWindowColor(), SysWindowTextColor());
    SetBandsActive(true);
    FFlickerUpColor = 255;
    FFlickerDownColor = 32768;
}

void TQMColGrid::LookDarkLarge()
{
    LookDark();
    SetDefaultRowHeight(21);
    SetFontSize(9);
    // Replaces the flicker colours that LookDark has just set, so LookDark has to be called first.
    FFlickerUpColor = 65280;
    FFlickerDownColor = 255;
}

void TQMColGrid::LoadTitles() { }

// ---- repainting ----------------------------------------------------------

void TQMColGrid::RepaintCell(int Col, int Row)
{
    FModel->InvalidateCell(Col, Row);
}

void TQMColGrid::RepaintRow(int Row)
{
    FModel->InvalidateRect(0, Row, FModel->columnCount() - 1, Row);
}

void TQMColGrid::RepaintCol(int Col)
{
    FModel->InvalidateRect(Col, 0, Col, FModel->rowCount() - 1);
}

void TQMColGrid::RepaintAll()
{
    FModel->InvalidateAll();
}

// ---- hooks ---------------------------------------------------------------

void TQMColGrid::GetCellColor(int ACol, int ARow, bool Selected, TCellStyle& Style)
{
    // Title rows leave here unchanged and keep the header font and colour that TitleData put into
    // Style.
    const int row = ARow - FFixedRows;
    if (row < 0)
        return;
    const bool showSelected = Selected && FShowSelection;
    if (showSelected) {
        Style.Brush = FSelectionColor;
        Style.FontColor = palette().color(QPalette::HighlightedText);
    } else if (FBandsActive) {
        // Bands replace the column's own background: data rows 0, 2 and 4 take the primary colour,
        // rows 1 and 3 the secondary. A visible selection goes before both.
        Style.Brush = (row % 2 == 0) ? FBandPrimary : FBandSecondary;
    }
    if (!FFlickerActive || !FColumns.Valid(ACol) || !FColumns.Items(ACol).IsFlicker)
        return;
    // Comes after the selection, so a flickering figure keeps its signal colour in the selected
    // row too. Codes other than -1, 1 and 100 leave the colour alone, among them the 0 that the
    // base RowFlicker returns.
    switch (RowFlicker(row)) {
    case -1: Style.FontColor = ToQColor(FFlickerDownColor); break;
    case 1: Style.FontColor = ToQColor(FFlickerUpColor); break;
    case 100: Style.FontColor = SysInactiveCaptionColor(); break;
    default: break;
    }
}

Qt::Alignment TQMColGrid::GetCellAlignment(int ACol, int ARow) const
{
    if (!FColumns.Valid(ACol))
        return Qt::AlignLeft | Qt::AlignVCenter;
    const TGridColumnItemEx& c = FColumns.Items(ACol);
    // Only the horizontal part of the column's setting counts: a right and top alignment ends up
    // right and vertically centred.
    const Qt::Alignment h = (ARow < FFixedRows ? c.HeaderAlignment : c.Alignment) & Qt::AlignHorizontal_Mask;
    return h | Qt::AlignVCenter;
}

bool TQMColGrid::HasCellEditor(int, int) const
{
    return !FReadOnly;
}

void TQMColGrid::DrawCell(QPainter&, int, int, const QRect&, bool) { }

int16_t TQMColGrid::RowFlicker(int)
{
    return 0;
}

void TQMColGrid::DblClickCell(QObject*, int ARow, int ACol)
{
    if (ACol < FFixedCols || ARow < FFixedRows)
        return;
    DataCellDblClick(ARow - FFixedRows, ACol - FFixedCols);
}

void TQMColGrid::RowChanged(QObject*, int, int NewRow)
{
    const int row = NewRow - FFixedRows;
    // The check against FDataRowCount keeps out the row that remains in an empty grid, and the
    // check against 0 keeps out titles and the -1 for no row.
    if (row >= 0 && row < FDataRowCount)
        DataRowChanged(row);
}

void TQMColGrid::DataCellDblClick(int, int) { }

void TQMColGrid::DataRowChanged(int) { }

void TQMColGrid::ClearData()
{
    FDataRowCount = 0;
    SetRowCount(FFixedRows + 1);
    // One row outlives the shrinking, so its old contents have to be removed separately.
    FModel->ClearRow(0);
}

void TQMColGrid::SelectDataRow(int Row)
{
    if (Row < 0 || Row >= FModel->rowCount())
        return;
    // The selection model signals the change while setCurrentIndex runs, so the flag is needed
    // only around that call. A row selected from code thus does not reach DataRowChanged.
    FSilentRowChange = true;
    setCurrentIndex(FModel->index(Row, 0));
    FSilentRowChange = false;
}

int TQMColGrid::CurrentDataRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

// ---- painting ------------------------------------------------------------

QVariant TQMColGrid::TitleData(int Section, int Role)
{
    if (!FColumns.Valid(Section))
        return {};
    const TGridColumnItemEx& c = FColumns.Items(Section);
    switch (Role) {
    case Qt::DisplayRole: return c.HeaderText;
    case Qt::TextAlignmentRole: return QVariant::fromValue(GetCellAlignment(Section, 0));
    case Qt::FontRole:
    case Qt::ForegroundRole: {
        // The title passes through GetCellColor as row 0, which lets a subclass restyle it, as the
        // account grid does with its bold face. Only the font and the text colour are used; the
        // brush is ignored.
        TCellStyle s { QColor(), c.HeaderFont, c.HeaderFontColor };
        GetCellColor(Section, 0, false, s);
        return Role == Qt::FontRole ? QVariant(s.Font) : QVariant(s.FontColor);
    }
    default: return {};
    }
}

void TQMColGrid::PaintCell(QPainter& Painter, const QRect& Rect, int ACol, int ARow, bool Selected)
{
    if (!FColumns.Valid(ACol))
        return;
    const TGridColumnItemEx& c = FColumns.Items(ACol);
    TCellStyle s { c.Color, c.Font, c.FontColor };
    GetCellColor(ACol, ARow, Selected, s);
    Painter.fillRect(Rect, s.Brush);
    const int col = ACol - FFixedCols;
    const int row = ARow - FFixedRows;
    // Has to come before the bitmap and the text are read, because a subclass may put off writing
    // a row until it is needed.
    RowNeeded(row);
    QRect textRect = Rect.adjusted(kCellTextMargin, 0, -kCellTextMargin, 0);
    TBitmapPlace place;
    if (const QPixmap* bmp = FModel->Bitmap(col, row, place); bmp && !bmp->isNull()) {
        const int y = Rect.top() + (Rect.height() - bmp->height()) / 2;
        if (place == TBitmapPlace::Centered) {
            Painter.drawPixmap(Rect.left() + (Rect.width() - bmp->width()) / 2, y, *bmp);
        } else {
            Painter.drawPixmap(textRect.left(), y, *bmp);
            // Text starts behind a picture at the left: in a cell starting at 0, a 16 pixel wide
            // picture is drawn at 2 and the text begins at 20. A centred picture does not move the
            // text, which is drawn over it.
            textRect.setLeft(textRect.left() + bmp->width() + kCellTextMargin);
        }
    }
    const QString& text = FModel->Text(col, row);
    if (!text.isEmpty()) {
        if (TCellLayout* layout = FModel->Layout(col, row)) {
            if (Painter.pen().color() != s.FontColor)
                Painter.setPen(s.FontColor);
            DrawCellText(Painter, textRect, text, s.Font, GetCellAlignment(ACol, ARow), *layout);
        }
    }
    // Called last, so whatever a subclass draws lies on top of the background, picture and text.
    DrawCell(Painter, ACol, ARow, Rect, Selected);
}

// The text is shaped when it, its font or its room changed, and drawn from
// that layout otherwise.
void TQMColGrid::DrawCellText(QPainter& Painter, const QRect& TextRect, const QString& Text, const QFont& Font,
    Qt::Alignment Alignment, TCellLayout& Layout)
{
    const int room = TextRect.width();
    // isCopyOf is the cheap test, and the full comparison runs only when it fails. Text is not
    // compared here, so a new text has to arrive with Layout.Valid cleared.
    if (!Layout.Valid || Layout.Room != room || !(Layout.Source.isCopyOf(Font) || Layout.Source == Font)) {
        // Source keeps the font asked for and Font the one drawn with, perhaps smaller. Comparing
        // with the smaller one would shape a shrunk text again at every paint.
        Layout.Source = Font;
        Layout.Font = Font;
        Layout.Room = room;
        Layout.Text.setTextFormat(Qt::PlainText);
        Layout.Text.setText(Text);
        Layout.Text.prepare(Painter.transform(), Layout.Font);
        // The fallback faces are wider than the original's: a text that
        // would be cut is drawn in a smaller size instead of losing digits.
        const qreal need = Layout.Text.size().width();
        if (need > room && room > 0 && Font.pointSizeF() > 0) {
            // A 9 point text that needs 120 pixels in a room of 90 is drawn at 9 * 90 / 120 = 6.75
            // points. In a room of 60 the result would be 4.5, so the floor of 6 applies and the
            // text may still be too wide.
            Layout.Font.setPointSizeF(std::max(6.0, Font.pointSizeF() * room / need));
            Layout.Text.prepare(Painter.transform(), Layout.Font);
        }
        Layout.Valid = true;
    }
    if (Painter.font() != Layout.Font)
        Painter.setFont(Layout.Font);
    const QSizeF size = Layout.Text.size();
    qreal x = TextRect.left();
    if (Alignment & Qt::AlignRight)
        x += TextRect.width() - size.width();
    else if (Alignment & Qt::AlignHCenter)
        x += (TextRect.width() - size.width()) / 2;
    const qreal y = TextRect.top() + (TextRect.height() - size.height()) / 2;
    if (size.width() <= room) {
        Painter.drawStaticText(QPointF(x, y), Layout.Text);
        return;
    }
    // Reached only by text that is too wide even after shrinking, which spares the others the cost
    // of saving the painter. Right-aligned text of 80 pixels in a room of 60 starts 20 pixels left
    // of the cell's text area, so its beginning is cut.
    Painter.save();
    Painter.setClipRect(TextRect, Qt::IntersectClip);
    Painter.drawStaticText(QPointF(x, y), Layout.Text);
    Painter.restore();
}

// ---- frames --------------------------------------------------------------

void TQMColGrid::VisibleRows(int& First, int& Last) const
{
    // First = 0 with Last = -1 is the empty range, returned for a hidden grid or one without a row
    // at the top. Callers find every row outside it.
    First = 0;
    Last = -1;
    if (!isVisible())
        return;
    First = rowAt(0);
    Last = rowAt(viewport()->height() - 1);
    if (First < 0) {
        First = 0;
        Last = -1;
    } else if (Last < 0) {
        // rowAt gives -1 below the last row. Five rows of 19 pixels end at 95, so in a viewport of
        // 200 the bottom hits nothing and the last row, 4, is taken.
        Last = FModel->rowCount() - 1;
    }
}

// Takes the place of the view's own handler, which is not called, so that changes wait for the
// next frame.
void TQMColGrid::dataChanged(const QModelIndex& TopLeft, const QModelIndex& BottomRight, const QList<int>&)
{
    if (!TopLeft.isValid() || !BottomRight.isValid())
        return;
    // Rows off screen are painted when they scroll in, from the data then.
    int first = 0, last = -1;
    VisibleRows(first, last);
    const int top = qMax(TopLeft.row(), first), bottom = qMin(BottomRight.row(), last);
    if (top > bottom)
        return;
    const QRect cells(QPoint(TopLeft.column(), top), QPoint(BottomRight.column(), bottom));
    // Compares with the newest rectangle only, a cheap way to catch repeated changes to one cell.
    // Other overlaps are merged by the region in FrameUpdate.
    if (!FDirtyCells.empty() && FDirtyCells.back().contains(cells))
        return;
    FDirtyCells.push_back(cells);
    RequestFrame();
}

void TQMColGrid::ShowCellAtFrame(int Col, int Row)
{
    int first = 0, last = -1;
    VisibleRows(first, last);
    if (Row < first || Row > last)
        return;
    FDirtyCells.push_back(QRect(Col, Row, 1, 1));
    // During FrameRefresh no request is needed, since FrameUpdate goes through FDirtyCells right
    // after it.
    if (!FInFrame)
        RequestFrame();
}

void TQMColGrid::showEvent(QShowEvent* Event)
{
    QTableView::showEvent(Event);
    RequestFrame(); // what was left while hidden
}

void TQMColGrid::FrameUpdate()
{
    // FrameRefresh runs before the list is checked, so the cells it writes are shown in this same
    // frame.
    FInFrame = true;
    FrameRefresh();
    FInFrame = false;
    if (FDirtyCells.empty())
        return;
    QRegion region;
    const QRect screen = viewport()->rect();
    const int rows = FModel->rowCount(), cols = FModel->columnCount();
    for (const QRect& c : FDirtyCells) {
        // The grid may have shrunk since the cells were noted. Rectangles wholly outside are
        // dropped, and the others are cut to the last row and column.
        if (c.top() >= rows || c.left() >= cols)
            continue;
        const QModelIndex a = FModel->index(c.top(), c.left());
        const QModelIndex b = FModel->index(qMin(c.bottom(), rows - 1), qMin(c.right(), cols - 1));
        // Cells become pixels only now, so scrolling since the change does not lead to the wrong
        // place being repainted.
        region += visualRect(a).united(visualRect(b)).intersected(screen);
    }
    FDirtyCells.clear();
    if (!region.isEmpty())
        viewport()->update(region);
}
