#pragma once
#include <QDialog>

class QLabel;
class QPushButton;
class QTextBrowser;
class TSoftDistribution;

// The about box: the operator's branding from the distribution record and
// the program's version. A plain window, not translated.
class TfrmAbout final : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* owner);

    // Fills the box from the record and runs it modally.
    void ShowAbout(const TSoftDistribution& Distribution);
    void FillAbout(const TSoftDistribution& Distribution);
    void btnOKClick();

    // "Version: 7.00 Build 100" for 7.0.0.100: no dot between minor and release.
    static QString FormatVersionLine(int major, int minor, int release, int build);
    // Every "<CompShortName>", in any case, replaced by the short name.
    static QString ExpandStatement(const QString& statement, const QString& compShortName);

private:
    const TSoftDistribution* FDistribution = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QTextBrowser* pnCentent = nullptr;
    QPushButton* btnOK = nullptr;
};
