#pragma once
// The template designer of design mode: edits the bands and text items of a
// template, previews it over the current data and saves it to its file.

#include "URptDataSource.h"
#include "URptPrepared.h"
#include "URptTemplate.h"

#include <QDialog>
#include <QHash>
#include <QVariant>

#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TRptPreview;

class TRptDesigner final : public QDialog {
    Q_OBJECT
public:
    // Template is the report's layout: a successful save replaces it with the
    // edited one. Sources and Variables feed the preview.
    TRptDesigner(TRptTemplate& Template, TRptDataSources& Sources, QHash<QString, QVariant> Variables,
        QString FileName, QWidget* Parent = nullptr);

    TRptTemplate& Working() { return FWork; }
    // Selection: band index and item index (-1 for the band itself).
    void Select(int Band, int Item = -1);
    int SelectedBand() const { return FBand; }
    int SelectedItem() const { return FItem; }

    void AddBand(TRptBandKind Kind);
    void AddText();
    void DeleteSelected();
    // Compiles the edited template and prepares it; false with Error.
    bool PreparePreview(TRptPrepared& Out, QString& Error);
    void Preview();
    bool Save(QString& Error);
    const QString& FileName() const { return FFileName; }
    QString Status() const;

    // Runs the preview dialog; tests replace it to look at the dialog.
    std::function<void(TRptPreview&)> RunPreview;

private:
    void BuildUi();
    QWidget* BuildBandEditor();
    QWidget* BuildItemEditor();
    void RebuildTree();
    void LoadEditors();
    void StoreEditors();
    void OnTreeSelection();
    void SetStatus(const QString& Text);

    TRptTemplate& FTarget;
    TRptTemplate FWork;
    TRptDataSources& FSources;
    QHash<QString, QVariant> FVariables;
    QString FFileName;
    int FBand = -1, FItem = -1;
    bool FLoading = false;

    QTreeWidget* FTree = nullptr;
    QStackedWidget* FStack = nullptr;
    QLabel* FStatus = nullptr;
    // band editor
    QComboBox* FKind = nullptr;
    QLineEdit* FBandName = nullptr;
    QDoubleSpinBox* FHeight = nullptr;
    QComboBox* FSource = nullptr;
    // item editor
    QLineEdit* FItemName = nullptr;
    QPlainTextEdit* FText = nullptr;
    QDoubleSpinBox* FX = nullptr;
    QDoubleSpinBox* FY = nullptr;
    QDoubleSpinBox* FW = nullptr;
    QDoubleSpinBox* FH = nullptr;
    QDoubleSpinBox* FSize = nullptr;
    QCheckBox* FBold = nullptr;
    QCheckBox* FFrame = nullptr;
    QComboBox* FAlign = nullptr;
};
