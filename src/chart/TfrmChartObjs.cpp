/*
 * Shows a list of indicator names as checked rows in a modal dialog and deletes the unchecked ones
 * from the caller's list. Execute fills the rows, runs the dialog and then reads the check boxes
 * back. Row i stands for Names[i] throughout, so the rows must stay in list order.
 */
#include "TfrmChartObjs.h"

#include "UIndicators.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmChartObjs::TfrmChartObjs(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmChartObjs"));
    setWindowTitle(QStringLiteral("对象列表"));
    lvItems = new QTreeWidget(this);
    lvItems->setObjectName(QStringLiteral("lvItems"));
    lvItems->setRootIsDecorated(false);
    lvItems->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvItems->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("标题"), QStringLiteral("类别")});
    lvItems->setColumnWidth(0, 80);
    lvItems->setColumnWidth(1, 160);
    lvItems->setColumnWidth(2, 80);

    auto* note = new QLabel(QStringLiteral("勾选表示保留指标, 非勾选表示删除图表指标."), this);
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lvItems);
    layout->addWidget(note);
    layout->addLayout(buttons);
    resize(360, 300);
}

void TfrmChartObjs::FillItems(const QStringList& Names)
{
    lvItems->clear();
    for (const QString& name : Names) {
        // An unknown name, or no Library, still gets a row with a blank title; skipping it would
        // shift the rows against Names.
        const TIndicator* ind = Library ? Library->FindByName(name) : nullptr;
        auto* item = new QTreeWidgetItem(lvItems, {name, ind ? ind->STitle : QString(), QStringLiteral("指标")});
        item->setCheckState(0, Qt::Checked);
    }
}

// Cancel leaves Names as it was; accepting with every row checked also returns false.
bool TfrmChartObjs::Execute(QStringList& Names)
{
    FillItems(Names);
    if (exec() != QDialog::Accepted)
        return false;
    bool removed = false;
    // Runs backwards so a removal moves only names already handled: with rows 0 and 1 unchecked,
    // going upwards would remove 0 and then the former name 2.
    for (int i = std::min(int(Names.size()), lvItems->topLevelItemCount()) - 1; i >= 0; --i)
        if (lvItems->topLevelItem(i)->checkState(0) != Qt::Checked) {
            Names.removeAt(i);
            removed = true;
        }
    return removed;
}
