#pragma once
#include "UBaseDlgEx.h"

class QLabel;
class QLineEdit;
class QPushButton;

// Changes the customer's password. Only the new password's hash is sent;
// the three fields are emptied once a request has been made and when the
// window closes, and their text is never logged.
class TfrmAccountPwd final : public TfrmBaseDlgEx {
    Q_OBJECT
public:
    TfrmAccountPwd(const TDialogContext& context, QWidget* owner);

    enum TPwdCheck { pcOk, pcOldWrong, pcNewRefused };
    // The two local checks: the old password against the stored hash, then
    // the new one (trimmed, not empty) against its confirmation (trimmed).
    static TPwdCheck CheckPasswords(const QString& storedHash, const QString& oldPwd, const QString& newPwd,
        const QString& confirmPwd);

    void btnOk2Click();
    void done(int result) override;

    static constexpr unsigned RefusedColor = 255;

private:
    QLineEdit* AddEdit(class QGridLayout* grid, int row, const QString& name, const QString& labelName,
        const QString& label, QLabel*& labelOut);
    void ResetLabels();
    void Refuse(QLabel* label);
    void ClearFields();

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QPushButton* btnOk2 = nullptr;
    QPushButton* RzButton3 = nullptr;
};
