/*
 * Edits a working copy of a report template through a tree of bands and items and a page of
 * editors for the selected one. Select sets FBand and FItem, which the other methods use to find
 * what to change, and LoadEditors and StoreEditors carry values between FWork and the widgets.
 * FLoading is set while the program itself changes the widgets, so that their signals are not
 * taken for user edits. Preview works on FWork as it stands, while FTarget is replaced only by a
 * successful Save.
 */
#include "URptDesigner.h"

#include "URptEngine.h"
#include "URptPreview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The kind box is filled in this order and its index is turned back into a kind through this
// array, so Data is entry 3 in both.
constexpr TRptBandKind kKinds[] = {TRptBandKind::Title, TRptBandKind::PageHeader, TRptBandKind::Header,
    TRptBandKind::Data, TRptBandKind::Footer, TRptBandKind::Summary, TRptBandKind::PageFooter};

// Must keep the order of the entries in cbAlign: left, center, right.
const Qt::Alignment kAligns[] = {Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignHCenter | Qt::AlignVCenter,
    Qt::AlignRight | Qt::AlignVCenter};

// One decimal is kept, so a loaded 1.26 shows as 1.3 and is stored that way by the next edit.
QDoubleSpinBox* Spin(const char* Name, double Max)
{
    auto* s = new QDoubleSpinBox;
    s->setObjectName(QLatin1String(Name));
    s->setDecimals(1);
    s->setRange(0, Max);
    return s;
}

} // namespace

TRptDesigner::TRptDesigner(TRptTemplate& Template, TRptDataSources& Sources, QHash<QString, QVariant> Variables,
    QString FileName, QWidget* Parent)
    : QDialog(Parent), FTarget(Template), FWork(Template), FSources(Sources), FVariables(std::move(Variables)),
      FFileName(std::move(FileName))
{
    setObjectName(QStringLiteral("RptDesigner"));
    setWindowTitle(tr("Report designer - %1").arg(FWork.Name));
    resize(900, 600);
    // Shows the preview as a modal dialog unless another function is put in its place.
    RunPreview = [](TRptPreview& P) { P.exec(); };
    // BuildUi creates the tree and the editors that the next two calls fill. Select comes last, as
    // it searches the finished tree for its node.
    BuildUi();
    RebuildTree();
    Select(FWork.Bands.empty() ? -1 : 0);
}

void TRptDesigner::BuildUi()
{
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    auto button = [this, buttons](const char* Name, const QString& Text, auto Slot) {
        auto* b = new QPushButton(Text, this);
        b->setObjectName(QLatin1String(Name));
        connect(b, &QPushButton::clicked, this, Slot);
        buttons->addWidget(b);
    };
    button("btnAddBand", tr("Add band"), [this] { AddBand(TRptBandKind::Data); });
    button("btnAddText", tr("Add text"), [this] { AddText(); });
    button("btnDelete", tr("Delete"), [this] { DeleteSelected(); });
    button("btnPreview", tr("Preview"), [this] { Preview(); });
    button("btnSave", tr("Save"), [this] {
        // Save already shows the message in the status line, so this copy is dropped.
        QString error;
        Save(error);
    });
    // Closing stores nothing: edits reach the file and FTarget only through Save.
    button("btnClose", tr("Close"), [this] { accept(); });
    buttons->addStretch();
    layout->addLayout(buttons);
    auto* split = new QSplitter(this);
    FTree = new QTreeWidget(split);
    FTree->setObjectName(QStringLiteral("tvBands"));
    FTree->setHeaderLabels({tr("Band / item"), tr("Text")});
    connect(FTree, &QTreeWidget::itemSelectionChanged, this, &TRptDesigner::OnTreeSelection);
    FStack = new QStackedWidget(split);
    // LoadEditors picks pages by number, so this order matters: 0 is blank, 1 edits a band and 2
    // edits an item.
    FStack->addWidget(new QWidget);
    FStack->addWidget(BuildBandEditor());
    FStack->addWidget(BuildItemEditor());
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);
    FStatus = new QLabel(this);
    FStatus->setObjectName(QStringLiteral("lblStatus"));
    layout->addWidget(FStatus);
}

QWidget* TRptDesigner::BuildBandEditor()
{
    auto* w = new QWidget;
    auto* f = new QFormLayout(w);
    FKind = new QComboBox;
    FKind->setObjectName(QStringLiteral("cbKind"));
    for (TRptBandKind k : kKinds)
        FKind->addItem(TRptTemplate::KindName(k));
    FBandName = new QLineEdit;
    FBandName->setObjectName(QStringLiteral("edBandName"));
    FHeight = Spin("edHeight", 1000);
    FSource = new QComboBox;
    FSource->setObjectName(QStringLiteral("cbSource"));
    FSource->setEditable(true);
    FSource->addItem(QString());
    FSource->addItems(FSources.Names());
    f->addRow(tr("Kind"), FKind);
    f->addRow(tr("Name"), FBandName);
    f->addRow(tr("Height (mm)"), FHeight);
    f->addRow(tr("Data source"), FSource);
    // Connected after the lists are filled, so that adding the first entry does not run
    // StoreEditors. The name uses textEdited, which setText does not emit; the other signals also
    // fire on changes by the program and rely on FLoading.
    connect(FKind, &QComboBox::currentIndexChanged, this, &TRptDesigner::StoreEditors);
    connect(FBandName, &QLineEdit::textEdited, this, &TRptDesigner::StoreEditors);
    connect(FHeight, &QDoubleSpinBox::valueChanged, this, &TRptDesigner::StoreEditors);
    connect(FSource, &QComboBox::currentTextChanged, this, &TRptDesigner::StoreEditors);
    return w;
}

QWidget* TRptDesigner::BuildItemEditor()
{
    auto* w = new QWidget;
    auto* f = new QFormLayout(w);
    FItemName = new QLineEdit;
    FItemName->setObjectName(QStringLiteral("edItemName"));
    FText = new QPlainTextEdit;
    FText->setObjectName(QStringLiteral("edText"));
    FX = Spin("edX", 2000);
    FY = Spin("edY", 2000);
    FW = Spin("edW", 2000);
    FH = Spin("edH", 2000);
    FSize = Spin("edFontSize", 200);
    FSize->setMinimum(1);
    FBold = new QCheckBox(tr("Bold"));
    FBold->setObjectName(QStringLiteral("cbBold"));
    FFrame = new QCheckBox(tr("Frame"));
    FFrame->setObjectName(QStringLiteral("cbFrame"));
    FAlign = new QComboBox;
    FAlign->setObjectName(QStringLiteral("cbAlign"));
    FAlign->addItems({tr("Left"), tr("Center"), tr("Right")});
    f->addRow(tr("Name"), FItemName);
    f->addRow(tr("Text"), FText);
    f->addRow(QStringLiteral("X"), FX);
    f->addRow(QStringLiteral("Y"), FY);
    f->addRow(tr("Width"), FW);
    f->addRow(tr("Height"), FH);
    f->addRow(tr("Font size"), FSize);
    f->addRow(FBold);
    f->addRow(FFrame);
    f->addRow(tr("Alignment"), FAlign);
    connect(FItemName, &QLineEdit::textEdited, this, &TRptDesigner::StoreEditors);
    connect(FText, &QPlainTextEdit::textChanged, this, &TRptDesigner::StoreEditors);
    for (QDoubleSpinBox* s : {FX, FY, FW, FH, FSize})
        connect(s, &QDoubleSpinBox::valueChanged, this, &TRptDesigner::StoreEditors);
    connect(FBold, &QCheckBox::toggled, this, &TRptDesigner::StoreEditors);
    connect(FFrame, &QCheckBox::toggled, this, &TRptDesigner::StoreEditors);
    connect(FAlign, &QComboBox::currentIndexChanged, this, &TRptDesigner::StoreEditors);
    return w;
}

void TRptDesigner::RebuildTree()
{
    // Clearing and filling can change the tree's selection, and the flag keeps OnTreeSelection
    // from acting on a half-built tree.
    FLoading = true;
    FTree->clear();
    for (size_t b = 0; b < FWork.Bands.size(); ++b) {
        const TRptBand& band = FWork.Bands[b];
        auto* top = new QTreeWidgetItem(FTree, {band.Name, TRptTemplate::KindName(band.Kind) + QLatin1Char(' ') + band.DataSource});
        // A node carries its place as a point, with the band in x and the item in y, or -1 for the
        // band itself: item 2 of band 1 is (1, 2). Adding or deleting shifts these indexes, so
        // those methods rebuild the tree.
        top->setData(0, Qt::UserRole, QPoint(int(b), -1));
        for (size_t i = 0; i < band.Items.size(); ++i) {
            auto* child = new QTreeWidgetItem(top, {band.Items[i].Name, band.Items[i].Text});
            child->setData(0, Qt::UserRole, QPoint(int(b), int(i)));
        }
        top->setExpanded(true);
    }
    FLoading = false;
}

void TRptDesigner::Select(int Band, int Item)
{
    // Indexes out of range become -1: item 5 of a band with three items selects the band, and an
    // unknown band selects nothing.
    FBand = Band >= 0 && Band < int(FWork.Bands.size()) ? Band : -1;
    FItem = FBand >= 0 && Item >= 0 && Item < int(FWork.Bands[size_t(FBand)].Items.size()) ? Item : -1;
    // Without the flag, setCurrentItem would lead back here through OnTreeSelection.
    FLoading = true;
    for (QTreeWidgetItemIterator it(FTree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toPoint() == QPoint(FBand, FItem))
            FTree->setCurrentItem(*it);
    FLoading = false;
    LoadEditors();
}

void TRptDesigner::OnTreeSelection()
{
    if (FLoading || !FTree->currentItem())
        return;
    const QPoint p = FTree->currentItem()->data(0, Qt::UserRole).toPoint();
    Select(p.x(), p.y());
}

void TRptDesigner::LoadEditors()
{
    // Setting one editor can emit a change signal. Without the flag, StoreEditors would then write
    // the editors not yet loaded, still showing the former selection, into the new one.
    FLoading = true;
    if (FBand < 0) {
        FStack->setCurrentIndex(0);
    } else if (FItem < 0) {
        const TRptBand& b = FWork.Bands[size_t(FBand)];
        FKind->setCurrentIndex(int(std::find(std::begin(kKinds), std::end(kKinds), b.Kind) - std::begin(kKinds)));
        FBandName->setText(b.Name);
        FHeight->setValue(b.Height);
        FSource->setCurrentText(b.DataSource);
        FStack->setCurrentIndex(1);
    } else {
        const TRptItem& i = FWork.Bands[size_t(FBand)].Items[size_t(FItem)];
        FItemName->setText(i.Name);
        FText->setPlainText(i.Text);
        FX->setValue(i.Rect.x());
        FY->setValue(i.Rect.y());
        FW->setValue(i.Rect.width());
        FH->setValue(i.Rect.height());
        FSize->setValue(i.Font.Size);
        FBold->setChecked(i.Font.Bold);
        FFrame->setChecked(i.Frame);
        // The vertical part is masked off before comparing, and a value other than right or center
        // shows as left.
        const Qt::Alignment h = i.Align & Qt::AlignHorizontal_Mask;
        FAlign->setCurrentIndex(h == Qt::AlignRight ? 2 : (h == Qt::AlignHCenter ? 1 : 0));
        FStack->setCurrentIndex(2);
    }
    FLoading = false;
}

// An edit copies the whole visible page back, not just the changed field. The tree node is updated
// in place, since a rebuild would drop the current node while the user types.
void TRptDesigner::StoreEditors()
{
    if (FLoading || FBand < 0)
        return;
    TRptBand& b = FWork.Bands[size_t(FBand)];
    QTreeWidgetItem* node = FTree->currentItem();
    if (FItem < 0) {
        // A box with nothing selected has index -1; clamping turns that into the first kind and
        // keeps the array access in range.
        b.Kind = kKinds[std::clamp(FKind->currentIndex(), 0, int(std::size(kKinds)) - 1)];
        b.Name = FBandName->text();
        b.Height = FHeight->value();
        b.DataSource = FSource->currentText();
        if (node) {
            node->setText(0, b.Name);
            node->setText(1, TRptTemplate::KindName(b.Kind) + QLatin1Char(' ') + b.DataSource);
        }
    } else {
        TRptItem& i = b.Items[size_t(FItem)];
        i.Name = FItemName->text();
        i.Text = FText->toPlainText();
        i.Rect = QRectF(FX->value(), FY->value(), FW->value(), FH->value());
        i.Font.Size = FSize->value();
        i.Font.Bold = FBold->isChecked();
        i.Frame = FFrame->isChecked();
        i.Align = kAligns[std::clamp(FAlign->currentIndex(), 0, 2)];
        i.Compiled.reset(); // compiled again before use
        if (node) {
            node->setText(0, i.Name);
            node->setText(1, i.Text);
        }
    }
}

void TRptDesigner::AddBand(TRptBandKind Kind)
{
    TRptBand b;
    b.Kind = Kind;
    b.Name = QStringLiteral("Band%1").arg(FWork.Bands.size() + 1);
    // The new band goes right after the selected one, or to the end if none is selected: with band
    // 1 selected it becomes band 2.
    const size_t at = FBand >= 0 ? size_t(FBand) + 1 : FWork.Bands.size();
    FWork.Bands.insert(FWork.Bands.begin() + qsizetype(at), std::move(b));
    RebuildTree();
    Select(int(at));
}

void TRptDesigner::AddText()
{
    if (FBand < 0)
        AddBand(TRptBandKind::Title);
    // AddBand has selected its new band, so FBand is valid here. The reference is taken only now
    // because that insert can move the bands in memory.
    TRptBand& b = FWork.Bands[size_t(FBand)];
    TRptItem i;
    i.Name = QStringLiteral("Memo%1").arg(b.Items.size() + 1);
    // The item starts no taller than its band: a band 3 high gets an item 3 high, a band 20 high
    // one of 5.
    i.Rect = QRectF(0, 0, 30, std::min(5.0, b.Height));
    b.Items.push_back(std::move(i));
    const int band = FBand;
    RebuildTree();
    Select(band, int(b.Items.size()) - 1);
}

void TRptDesigner::DeleteSelected()
{
    if (FBand < 0)
        return;
    TRptBand& b = FWork.Bands[size_t(FBand)];
    const int band = FBand;
    if (FItem >= 0)
        b.Items.erase(b.Items.begin() + FItem);
    else
        FWork.Bands.erase(FWork.Bands.begin() + FBand);
    RebuildTree();
    // FItem still tells what was deleted. After an item, its band is selected; after a band, the
    // one that moved into its place or else the last. Deleting the only band gives min(0, -1),
    // which selects nothing.
    Select(FItem >= 0 ? band : std::min(band, int(FWork.Bands.size()) - 1));
}

bool TRptDesigner::PreparePreview(TRptPrepared& Out, QString& Error)
{
    // Stops at the first step that fails, so Error comes from that step. Compiling is needed each
    // time because StoreEditors discards the compiled form of an edited item.
    if (!FWork.Validate(Error) || !FWork.Compile(Error)) {
        SetStatus(Error);
        return false;
    }
    TRptEngine engine(FWork, FSources);
    for (auto it = FVariables.cbegin(); it != FVariables.cend(); ++it)
        engine.SetVariable(it.key(), it.value());
    Out = engine.Prepare();
    // Removes the message of an earlier failure.
    SetStatus(QString());
    return true;
}

void TRptDesigner::Preview()
{
    TRptPrepared r;
    QString error;
    if (!PreparePreview(r, error))
        return;
    TRptPreview p(std::move(r), this);
    if (RunPreview)
        RunPreview(p);
}

bool TRptDesigner::Save(QString& Error)
{
    // The file is written only after both checks pass, and FTarget changes only after the file is
    // written, so a failed save leaves FTarget as it was.
    if (!FWork.Validate(Error) || !FWork.Compile(Error) || !FWork.SaveToFile(FFileName, Error)) {
        SetStatus(Error);
        return false;
    }
    FTarget = FWork;
    SetStatus(tr("Saved to %1").arg(FFileName));
    return true;
}

QString TRptDesigner::Status() const
{
    return FStatus->text();
}

void TRptDesigner::SetStatus(const QString& Text)
{
    FStatus->setText(Text);
}
