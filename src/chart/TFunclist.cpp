#include "TFunclist.h"

#include "USysDebugLog.h"

int TFunclist::IndexOf(const QString& name) const
{
    for (int i = 0; i < Names.size(); ++i)
        if (Names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TFunclist::AddFunction(const QString& name, TFuncHandler handler)
{
    if (IndexOf(name) >= 0) {
        const QString msg = QStringLiteral("函数表已存在:") + name;
        if (OnMessage)
            OnMessage(msg);
        else
            DebugLog(msg);
        return;
    }
    if (Names.size() >= MaxNames)
        return;
    Handlers[Names.size()] = std::move(handler);
    Names.append(name.toLower());
}

const TFuncHandler* TFunclist::FindFunction(const QString& name) const
{
    if (name.isEmpty())
        return nullptr;
    const int i = IndexOf(name);
    if (i < 0 || !Handlers[i])
        return nullptr;
    return &Handlers[i];
}
