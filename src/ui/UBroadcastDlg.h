#pragma once
// The broadcast viewer: one window for the whole run, not modal, on top,
// paging through the server's broadcast messages with "<<" and ">>".
// Message text from the server is always shown as plain text.

#include "UBaseDlgEx.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TMails;

class TfrmBroadcastDlg final : public TfrmBaseDlgEx {
    Q_OBJECT
public:
    TfrmBroadcastDlg(const TDialogContext& Context, QWidget* Owner);

    TMails* Mails = nullptr; // not owned
    int MailIndex = 0;

    QLineEdit* Edit1 = nullptr; // subject
    QLineEdit* Edit2 = nullptr; // sender
    QPlainTextEdit* Memo2 = nullptr;
    QPushButton* Button1 = nullptr; // "<<"
    QPushButton* Button2 = nullptr; // ">>"
    QPushButton* Button3 = nullptr; // "退出"

    void ShowLatest();
    void PositionLast();
    void ShowMail(int Index);

    void Button1Click();
    void Button2Click();
    void Button3Click();

    // The text's lines, split at CR LF, CR or LF.
    static QStringList SplitLines(const QString& Text);

private:
    void BuildControls();
    int MailCount() const;
};
