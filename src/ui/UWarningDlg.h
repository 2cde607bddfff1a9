#pragma once
#include "UBaseDlgEx.h"

class QLabel;
class QTextEdit;

// Shows the market-entry agreement "confirm.rtf" of the program folder, or
// the built-in title when the file is missing. Closed by its close box.
class TfrmWarningDlg final : public TfrmBaseDlgEx
{
    Q_OBJECT
public:
    TfrmWarningDlg(const TDialogContext& context, const QString& appDir, QWidget* owner);

    QTextEdit* Content() const { return edtContent; }

private:
    void FormCreate();

    QString FAppDir;
    QLabel* Label1 = nullptr;
    QTextEdit* edtContent = nullptr;
};
