#pragma once
// The chart's indicator list ("对象列表"): every indicator of one chart with a
// check box; unchecked ones are removed from the chart.

#include <QDialog>
#include <QStringList>

class QTreeWidget;
class QPushButton;
class TIndicators;

class TfrmChartObjs final : public QDialog {
    Q_OBJECT
public:
    explicit TfrmChartObjs(QWidget* parent = nullptr);

    // True when at least one name was removed from Names.
    bool Execute(QStringList& Names);

    TIndicators* Library = nullptr;
    QTreeWidget* lvItems = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void FillItems(const QStringList& Names);
};
