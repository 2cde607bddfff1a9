// The agreement viewer and its opening from the login window.
#include "LoginFixture.h"
#include "UAppDialogContext.h"
#include "UTextCodec.h"
#include "UWarningDlg.h"

#include <QApplication>
#include <QLabel>
#include <QTextEdit>
#include <QTimer>

namespace
{

class WarningDlgTest : public LoginFixture
{
protected:
    // Builds a new dialog on each call, so a confirm.rtf rewritten in between is read afresh.
    QString ContentOf()
    {
        TfrmWarningDlg dlg(AppDialogContext(*FDM), AppDir(), nullptr);
        return dlg.Content()->toPlainText();
    }
};

TEST_F(WarningDlgTest, ShowsTheAgreementFileOrItsBuiltInTitle)
{
    WriteDistribution();
    CreateDM();
    {
        TfrmWarningDlg dlg(AppDialogContext(*FDM), AppDir(), nullptr);
        EXPECT_EQ(dlg.windowTitle(), "文本内容");
        EXPECT_EQ(dlg.findChild<QLabel*>(QStringLiteral("Label1"))->text(), "请认真阅读以下文字");
        EXPECT_EQ(dlg.size(), QSize(627, 472));
        EXPECT_TRUE(dlg.Content()->isReadOnly());
        // No confirm.rtf has been written yet, so the built-in title is shown.
        EXPECT_EQ(dlg.Content()->toPlainText(), "入市协议");
        EXPECT_FALSE(dlg.TickAttached);
    }
    WriteFile(QStringLiteral("confirm.rtf"),
        QByteArray("{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0 x;}}\\qc ")
            + EncodeAnsi(QString::fromUtf8("风险提示")) + "\\par\\pard \\u20070?\\u25143?}");
    EXPECT_EQ(ContentOf(), QString::fromUtf8("风险提示\n") + QChar(20070) + QChar(25143));
    // A file that is no rich text is shown as it stands.
    WriteFile(QStringLiteral("confirm.rtf"), EncodeAnsi(QString::fromUtf8("{\\rtf1 未完")));
    EXPECT_EQ(ContentOf(), QString::fromUtf8("{\\rtf1 未完"));
}

TEST_F(WarningDlgTest, AgreementLabelOpensTheViewerModally)
{
    WriteDistribution();
    WriteFile(QStringLiteral("confirm.rtf"), "{\\rtf1 Terms of trading}");
    CreateWindow();
    QString shown;
    QWidget* owner = nullptr;
    // The click below blocks in the dialog's own event loop, which still runs timers. This one
    // must be started first, or nothing would close the dialog.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // Ticks before the viewer is up find no such window and do nothing. Text and parent are
        // read before the close.
        if (auto* dlg = qobject_cast<TfrmWarningDlg*>(QApplication::activeModalWidget())) {
            shown = dlg->Content()->toPlainText();
            owner = dlg->parentWidget();
            dlg->close();
        }
    });
    closer.start(5);
    FWindow->lblConfirmClick();
    closer.stop();
    EXPECT_EQ(shown, "Terms of trading");
    EXPECT_EQ(owner, FWindow.get());
    // The viewer must not linger as a child of the login window after closing.
    EXPECT_TRUE(FWindow->findChildren<TfrmWarningDlg*>().isEmpty());
}

} // namespace
