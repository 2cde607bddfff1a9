#pragma once
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

// Arguments of one call: lower-case texts, unused slots empty.
inline constexpr int MaxCallArgs = 20;
using TFuncArgs = std::array<QString, MaxCallArgs>;

// A built-in: (result name, function name, arguments) -> success.
using TFuncHandler = std::function<bool(const QString& name, const QString& funcName, const TFuncArgs& args)>;

// The formula language's table of built-in names, in registration order.
class TFunclist final {
public:
    static constexpr int MaxNames = 396;

    // Receives the duplicate-name message; logs when not set.
    std::function<void(const QString&)> OnMessage;

    void AddFunction(const QString& name, TFuncHandler handler);
    // Empty for an unknown name or a name registered without handler.
    const TFuncHandler* FindFunction(QStringView name) const;
    const TFuncHandler* FindFunction(const QString& name) const { return FindFunction(QStringView(name)); }
    int IndexOf(QStringView name) const;

    QStringList Names;
    std::array<TFuncHandler, 400> Handlers;

private:
    // Indexes into Names in case-insensitive order, for the lookups every
    // compile and run makes.
    std::vector<int> FByName;
};
