#pragma once
#include "UBaseDlgEx.h"

class QLabel;
class QLineEdit;
class QPushButton;

// Opens a practice account: collects the applicant's data, checks it field
// by field and sends the registration request.
class TfrmCustRegister final : public TfrmBaseDlgEx {
    Q_OBJECT
public:
    TfrmCustRegister(const TDialogContext& context, QWidget* owner);

    QString NewCustId;

    // Runs the form modally; true when an account was created.
    bool Execute(TClientTrading* trading, QString& newCustId);
    // The submission.
    void Button1Click();

    // Registers and sets the session without the modal run.
    void SetTrading(TClientTrading* trading) { FTrading = trading; }
    bool HasNewAccount() const;

    static constexpr unsigned RefusedColor = 255;

private:
    QLineEdit* AddEdit(class QGridLayout* grid, int row, const QString& editName, const QString& labelName,
        const QString& label, int maxLength);
    QLabel* LabelOf(QLineEdit* edit) const;
    void ResetLabels();
    bool CheckFields();
    void Refuse(QLineEdit* edit);
    void Register();

    TClientTrading* FTrading = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QLineEdit* Edit6 = nullptr;
    QLineEdit* Edit7 = nullptr;
    QLineEdit* Edit8 = nullptr;
    QLineEdit* Edit9 = nullptr;
    QPushButton* AdvGlowButton1 = nullptr;
    QPushButton* AdvGlowButton2 = nullptr;
};
