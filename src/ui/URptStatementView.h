#pragma once
// Shows the account statements with the report engine: picks the layout of
// the report name (its template file, else the layout held so far, else the
// built-in one), binds the statement's tables and dates, and runs the
// preview or, in design mode, the designer.

#include "UStatements.h"
#include "URptTemplate.h"

#include <QSet>
#include <QString>

#include <functional>
#include <map>

class QWidget;
class TRptDesigner;
class TRptPreview;

class TRptStatementView final : public TStatementView {
public:
    explicit TRptStatementView(QString ProgramDir, QWidget* Parent = nullptr);

    void ShowStatement(TStatementData& Data, bool DesignMode) override;

    // The layout held for a report name; each report keeps its own, so one
    // statement's template never prints the other.
    TRptTemplate& LayoutOf(const QString& ReportName);
    // Caption of the preview: the statement's title, not its template's name.
    static QString StatementTitle(const QString& ReportName);

    // Run the dialogs modally; tests replace them.
    std::function<void(TRptPreview&)> RunPreview;
    std::function<void(TRptDesigner&)> RunDesigner;
    // A template file that cannot be loaded.
    std::function<void(const QString&)> ShowError;

private:
    void LoadTemplateFile(const QString& ReportName, QStringList& Notices);

    QString FProgramDir;
    QWidget* FParent;
    std::map<QString, TRptTemplate> FLayouts;
    QSet<QString> FForeignNoted;
};
