#pragma once
// Text dialog of one indicator's text form, with a compile test over a few
// sample bars.

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class TfrmIndContent final : public QDialog {
    Q_OBJECT
public:
    explicit TfrmIndContent(QWidget* parent = nullptr);

    bool Execute(const QString& Caption, QString& Text);
    // Compiles the memo's text in a fresh interpreter and tells the result.
    void Button1Click();
    // The compile test alone: true when the text compiles; otherwise Error
    // (when given) holds the interpreter's text. The group and window lines
    // are left out, as the chart compiles the indicator without them.
    static bool CompilesOnSample(const QString& Text, QString* Error = nullptr);

    QPlainTextEdit* mmConent = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
};
