/*
 * Declares a dialog of read-only account fields that refills itself from the current customer as
 * ticks arrive and keeps a copy of the latest tick.
 */
#pragma once
#include "UBaseDlgEx.h"

class QLineEdit;
class QPushButton;

// The customer's account figures, rewritten after every recompute of the
// account that a tick brings.
class TfrmAccountDlgX final : public TfrmBaseDlgEx {
    Q_OBJECT
public:
    TfrmAccountDlgX(const TDialogContext& context, QWidget* owner);

    // Does nothing while there is no customer.
    void ShowFigures();
    const TTickRec& LastTick() const { return FTick; }

protected:
    void DoTickUpdate(TTickUpdateObserver* sender, const TTickRec& tick) override;

private:
    // Runs once, at the end of the constructor, when all fields exist.
    void FormCreate();
    QLineEdit* AddField(class QGridLayout* grid, int row, const char* name, const QString& label);

    // Value-initialized, so LastTick is defined before the first tick.
    TTickRec FTick {};
    // The widgets are children of the dialog, which deletes them; these pointers own nothing.
    QLineEdit* edtAccount = nullptr;
    QLineEdit* edtName = nullptr;
    QLineEdit* edtTrades = nullptr;
    QLineEdit* edtMt = nullptr;
    QLineEdit* edtComm = nullptr;
    QLineEdit* edtPrm = nullptr;
    QLineEdit* edtNet = nullptr;
    QLineEdit* edtBalance = nullptr;
    QLineEdit* edtEquity = nullptr;
    QLineEdit* edtMC = nullptr;
    QLineEdit* edtusedMrg = nullptr;
    QLineEdit* edtusedMrgScale = nullptr;
    QLineEdit* edtusblMrg = nullptr;
    QLineEdit* edtusblMrgScale = nullptr;
    QPushButton* RzButton3 = nullptr;
};
