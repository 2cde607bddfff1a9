#pragma once
// Small scanners shared by the compiler stages and the run loop.
#include <QString>

// ORDER OPS: the operator characters here, the reduction order in
// GsFlatten.cpp, the run loop's split order and BinaryOp in GsRun.cpp must
// change together.
inline bool IsOperatorChar(QChar ch)
{
    switch (ch.unicode()) {
    case '*': case '/': case '+': case '-': case '^': case '<': case '>': case '=': case '|': case '&':
        return true;
    default:
        return false;
    }
}

// Position of the statement's name separator outside quotes: the first ":=",
// else the first ":", else the first "=" not directly after "<" or ">".
// Sets len to the separator's length; -1 when there is none.
qsizetype FindNameSeparator(const QString& s, int& len);

// Position of the comma that starts the attribute text: the leftmost comma
// after the last ")" (the leftmost comma when there is no ")"); -1 if none.
qsizetype FindAttributeComma(const QString& expression);
