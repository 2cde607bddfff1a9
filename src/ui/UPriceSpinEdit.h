#pragma once
#include <QWidget>

class QLineEdit;
class QToolButton;

// A price entry with down and up buttons. Unlike Qt's spin boxes it never
// clamps or rounds what was typed: the owner checks the value against the
// range and refuses it visibly. The buttons only signal; the owner decides
// the step.
class TPriceSpinEdit final : public QWidget {
    Q_OBJECT
public:
    explicit TPriceSpinEdit(QWidget* parent = nullptr);

    // The typed number; 0 when the text is no number.
    double Value() const;
    void SetValue(double value);
    QString Text() const;
    void SetText(const QString& text);

    int Decimals() const { return FDecimals; }
    void SetDecimals(int decimals);
    double Increment() const { return FIncrement; }
    void SetIncrement(double increment) { FIncrement = increment; }
    double Minimum() const { return FMinimum; }
    double Maximum() const { return FMaximum; }
    void SetRange(double minimum, double maximum);

    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool readOnly);

    // Text colour ($00BBGGRR); the window-text colour when reset.
    void SetTextColor(unsigned color);
    void ResetTextColor();
    bool IsMarked() const { return FMarked; }

    QLineEdit* Editor() const { return FEdit; }
    QToolButton* DownButton() const { return FDown; }
    QToolButton* UpButton() const { return FUp; }

Q_SIGNALS:
    void DownClick();
    void UpClick();

private:
    QLineEdit* FEdit;
    QToolButton* FDown;
    QToolButton* FUp;
    int FDecimals = 0;
    double FIncrement = 1;
    double FMinimum = 0;
    double FMaximum = 0;
    bool FReadOnly = false;
    bool FMarked = false;
};
