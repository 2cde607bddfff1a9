/*
 * Builds a read-only text window in code and fills it from confirm.rtf in the given folder.
 * FormCreate runs last in the constructor because it writes into the text box made there.
 */
#include "UWarningDlg.h"

#include "URtfReader.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>

TfrmWarningDlg::TfrmWarningDlg(const TDialogContext& context, const QString& appDir, QWidget* owner)
    : TfrmBaseDlgEx(context, owner)
    , FAppDir(appDir)
{
    setObjectName(QStringLiteral("frmWarningDlg"));
    setWindowTitle(QStringLiteral("文本内容"));
    resize(627, 472);
    auto* top = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("请认真阅读以下文字"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    edtContent = new QTextEdit(this);
    edtContent->setObjectName(QStringLiteral("edtContent"));
    edtContent->setReadOnly(true);
    // Stays as the content when FormCreate cannot open the file.
    edtContent->setPlainText(QStringLiteral("入市协议"));
    top->addWidget(Label1);
    top->addWidget(edtContent, 1);
    // Needs the size set above: for 627 x 472 the window's own centre is (313, 235), which is
    // taken off the screen's centre.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormCreate();
}

void TfrmWarningDlg::FormCreate()
{
    TfrmBaseDlgEx::FormCreate();
    QFile file(FAppDir + QStringLiteral("/confirm.rtf"));
    if (!file.open(QIODevice::ReadOnly)) return;
    TRtfReader::Load(file.readAll(), *edtContent->document());
}
