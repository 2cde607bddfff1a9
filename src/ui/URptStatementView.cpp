/*
 * Takes a statement's data to the preview or the designer. ShowStatement first lets
 * LoadTemplateFile refresh the layout held for the report name, then gathers the tables and dates,
 * and finally opens one of the two dialogs. Layouts stay in FLayouts between calls, so a template
 * file that is missing, foreign or broken leaves the last good layout in use.
 */
#include "URptStatementView.h"

#include "ToolsUtils.h"
#include "URptBuiltIn.h"
#include "URptDesigner.h"
#include "URptEngine.h"
#include "URptPreview.h"
#include "USysDebugLog.h"

#include <QFileInfo>
#include <QMessageBox>

TRptStatementView::TRptStatementView(QString ProgramDir, QWidget* Parent)
    : FProgramDir(std::move(ProgramDir)), FParent(Parent)
{
    RunPreview = [](TRptPreview& P) { P.exec(); };
    RunDesigner = [](TRptDesigner& D) { D.exec(); };
    ShowError = [this](const QString& Text) { QMessageBox::warning(FParent, QStringLiteral("velquor"), Text); };
}

TRptTemplate& TRptStatementView::LayoutOf(const QString& ReportName)
{
    // The key is lower-cased, so names that differ only in case share one layout. The built-in
    // layout is created on the first request, and the returned reference stays valid when other
    // reports are added, since map entries do not move.
    auto it = FLayouts.find(ReportName.toLower());
    if (it == FLayouts.end())
        it = FLayouts.emplace(ReportName.toLower(), RptBuiltInStatement(ReportName)).first;
    return it->second;
}

QString TRptStatementView::StatementTitle(const QString& ReportName)
{
    if (ReportName.compare(QLatin1String(TStatementBuilder::kCustomerReport), Qt::CaseInsensitive) == 0)
        return QStringLiteral("客户报表");
    if (ReportName.compare(QLatin1String(TStatementBuilder::kActivityReport), Qt::CaseInsensitive) == 0)
        return QStringLiteral("活动报表");
    return ReportName;
}

void TRptStatementView::LoadTemplateFile(const QString& ReportName, QStringList& Notices)
{
    const QString file = TStatementBuilder::TemplateFileName(FProgramDir, ReportName);
    if (!QFileInfo::exists(file))
        return; // the layout held so far stays
    // Another program's file under our name (an older installation's) is no
    // error of the person's: it is passed over, noted once in the log.
    if (!TRptTemplate::IsTemplateFile(file)) {
        // The set remembers file paths for the lifetime of this view, so opening the statement
        // repeatedly does not fill the log.
        if (!FForeignNoted.contains(file)) {
            FForeignNoted.insert(file);
            DebugLog(QStringLiteral("Report template %1 is not in this program's format; the layout held so far is used")
                         .arg(file));
        }
        return;
    }
    // Loads into a local template and replaces the held layout only at the end, after success.
    TRptTemplate t;
    QString error;
    if (!t.LoadFromFile(file, error)) {
        const QString text = QStringLiteral("报表模板无法读取 %1: %2").arg(file, error);
        DebugLog(text);
        Notices << text;
        if (ShowError)
            ShowError(text);
        return;
    }
    if (t.Name.isEmpty())
        t.Name = ReportName;
    LayoutOf(ReportName) = std::move(t);
}

void TRptStatementView::ShowStatement(TStatementData& Data, bool DesignMode)
{
    // Collects texts for the engine: a template that failed to load and the sources that got no
    // data. They must be set before Prepare builds the pages.
    QStringList notices;
    LoadTemplateFile(Data.ReportName, notices);
    TRptTemplate& layout = LayoutOf(Data.ReportName);
    TRptDataSources sources;
    for (TStatementSource& s : Data.Sources)
        sources.Add(TRptDataSource::FromDataSet(s.Name, *s.Table));
    const QStringList failed = Data.FailedSources();
    if (!failed.isEmpty())
        notices << QStringLiteral("以下部分未能从服务器取得数据，显示为空: %1").arg(failed.join(QStringLiteral(", ")));
    // These names are how the statement's period reaches the designer and the engine, so layouts
    // that use them depend on this spelling.
    const QHash<QString, QVariant> vars{{QStringLiteral("startdt"), DateTimeToQDateTime(Data.FromDate)},
        {QStringLiteral("enddt"), DateTimeToQDateTime(Data.ToDate)}};
    if (DesignMode) {
        TRptDesigner d(layout, sources, vars, TStatementBuilder::TemplateFileName(FProgramDir, Data.ReportName), FParent);
        if (RunDesigner)
            RunDesigner(d);
        return;
    }
    TRptEngine engine(layout, sources);
    for (auto it = vars.cbegin(); it != vars.cend(); ++it)
        engine.SetVariable(it.key(), it.value());
    engine.Notices = notices;
    TRptPreview p(engine.Prepare(), FParent);
    // Replaces the caption the preview took from the prepared report's name.
    p.setWindowTitle(StatementTitle(Data.ReportName));
    if (RunPreview)
        RunPreview(p);
}
