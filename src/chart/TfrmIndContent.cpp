/*
 * Edits an indicator's program text in a modal dialog and can test-compile it on request. Execute
 * loads the text and hands it back on OK, while the compile button passes the editor's current
 * text to CompilesOnSample and shows the outcome. The two paths are independent: accepting does
 * not compile.
 */
#include "TfrmIndContent.h"

#include "ToolsUtils.h"
#include "UIndicators.h"
#include "gongsi.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmIndContent::TfrmIndContent(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmIndContent"));
    mmConent = new QPlainTextEdit(this);
    mmConent->setObjectName(QStringLiteral("mmConent"));
    mmConent->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmConent->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmConent->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Button1 = new QPushButton(QStringLiteral("编译"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(Button1, &QPushButton::clicked, this, &TfrmIndContent::Button1Click);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mmConent);
    layout->addLayout(buttons);
    resize(520, 420);
}

// Text is replaced only on OK, even if the program does not compile; on cancel it keeps its old
// value.
bool TfrmIndContent::Execute(const QString& Caption, QString& Text)
{
    setWindowTitle(Caption);
    mmConent->setPlainText(Text);
    if (exec() != QDialog::Accepted)
        return false;
    Text = mmConent->toPlainText();
    return true;
}

// Compiles against a small built-in series in an interpreter of its own, so no chart's data or
// program is touched. Error may be null and is written only on failure.
bool TfrmIndContent::CompilesOnSample(const QString& Text, QString* Error)
{
    // The three arrays run in parallel, one entry per bar, and their length must match the 6
    // passed to SetSeries.
    static const double kClose[] = {0.191, 0.382, 0.5, 0.618, 0.809, 1.0};
    // The first two bars share a date, so the sample has both a repeated day and day changes.
    static const double kDate[] = {20120101, 20120101, 20120102, 20120103, 20120104, 20120105};
    static const double kTime[] = {1010, 1011, 1012, 1013, 1014, 1015};
    TGS gs;
    gs.SetSeries(QStringLiteral("Close"), kClose, 6);
    gs.SetSeries(QStringLiteral("Date"), kDate, 6);
    gs.SetSeries(QStringLiteral("Time"), kTime, 6);
    const bool ok = gs.Compile(TIndicator::ProgramLines(Text));
    if (!ok && Error)
        *Error = gs.LastError;
    return ok;
}

// Tests the text as it stands in the editor, unsaved changes included; the dialog stays open
// either way.
void TfrmIndContent::Button1Click()
{
    QString error;
    if (CompilesOnSample(mmConent->toPlainText(), &error))
        ShowInfoBox(this, QStringLiteral("编译通过"));
    else
        ShowInfoBox(this, error.isEmpty() ? QStringLiteral("代码错误") : QStringLiteral("代码错误\n") + error);
}
