#include "ToolsUtils.h"
#include "UTextCodec.h"
#include "UfrmUpdateClient.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>

// velsync: show the splash window, bring the installation up to date and
// start the terminal. It takes no command line.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString appDir = GetAppDir();
    const QString icon = QDir(appDir).filePath(QStringLiteral("kvx.ico"));
    if (QFileInfo::exists(icon))
        QApplication::setWindowIcon(QIcon(icon));

    // The distribution record and the update list are GBK text.
    if (!AnsiCodePageAvailable()) {
        QMessageBox::information(nullptr, QStringLiteral("信息"), AnsiCodePageMissingText());
        return 1;
    }
    TfrmUpdateClient form(appDir);
    QString error;
    if (!form.FormCreate(error)) {
        QMessageBox::information(nullptr, QStringLiteral("信息"), error);
        return 1;
    }
    form.show();
    return QApplication::exec();
}
