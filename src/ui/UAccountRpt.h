#pragma once
#include "UBaseDlgEx.h"

class QDateTimeEdit;
class QLineEdit;
class QPushButton;

// Asks for the date range of an account statement, preset to the server's
// month so far.
class TfrmAccountRpt final : public TfrmBaseDlgEx {
    Q_OBJECT
public:
    TfrmAccountRpt(const TDialogContext& context, QWidget* owner);

    // Modal run; true when closed with OK, and then the two dates are set.
    bool Execute(double& FromDate, double& ToDate);
    void AdvGlowButton4Click();

    // Start and end as date-times (days since 1899-12-30).
    double FromDate() const;
    double ToDate() const;
    void SetRange(double fromDate, double toDate);

    // The first day of the date-time's month at 00:00; the value itself
    // when it is no valid date.
    static double MonthStart(double dateTime);

private:
    void FormCreate();
    QLineEdit* AddEdit(class QGridLayout* grid, int row, const QString& name, const QString& label);
    QDateTimeEdit* AddDate(class QGridLayout* grid, int row, const QString& name, const QString& label);

    QLineEdit* edtAccount = nullptr;
    QLineEdit* edtName = nullptr;
    QDateTimeEdit* DateTimePicker1 = nullptr;
    QDateTimeEdit* DateTimePicker2 = nullptr;
    QPushButton* AdvGlowButton4 = nullptr;
    QPushButton* RzButton3 = nullptr;
};
