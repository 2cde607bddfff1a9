#pragma once
// The indicator library dialog: browse the library, change parameter values
// and, in design mode, add, remove and rewrite indicators. It works on a copy
// that goes back to the caller's library only on OK.

#include "UIndicators.h"

#include <QDialog>

#include <functional>

class QPlainTextEdit;
class QPushButton;
class QTableWidget;

class TfrmIndicatorsCfg final : public QDialog {
    Q_OBJECT
public:
    explicit TfrmIndicatorsCfg(QWidget* parent = nullptr);

    bool Execute(TIndicators& Library, bool Editable);

    void FillIndicatorGrid();
    void ClearDetails();
    void ShowIndicator(const QString& Name);
    // Grid rows count from the first indicator (the titles are the header).
    void grdIndsClick(int ARow);
    void grdIndsDblClick(int ARow);
    void grdIndsSetEditText(int ACol, int ARow, const QString& Value);
    void grdParmsSetEditText(int ACol, int ARow, const QString& Value);
    void Button3Click();
    void Button1Click();

    // Asks for a new indicator's name; false when cancelled.
    std::function<bool(QString&)> AskName;

    TIndicators WorkLibrary;
    bool Editable = false;
    TIndicator* CurrentIndicator = nullptr;

    QTableWidget* grdInds = nullptr;
    QTableWidget* grdParms = nullptr;
    QPlainTextEdit* mmRemark = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    QString CellText(QTableWidget* grid, int row, int col) const;
    void SetCell(QTableWidget* grid, int row, int col, const QString& text);
    bool FFilling = false;
};
