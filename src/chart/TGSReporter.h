#pragma once
#include <QString>

// What the interpreter must tell a person (compile and run errors). The chart
// implements it with a message box; the interpreter itself never opens one.
class TGSReporter {
public:
    virtual ~TGSReporter() = default;
    virtual void ShowError(const QString& text) = 0;
};
