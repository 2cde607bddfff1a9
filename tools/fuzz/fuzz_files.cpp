// Files next to the program: the distribution record and ini settings.
#include "FuzzCommon.h"
#include "UIniFile.h"
#include "USoftDistribution.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/velfuzz-XXXXXX"));
    const QString file = dir.filePath(QStringLiteral("input"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    TSoftDistribution dist;
    dist.LoadFromFile(file);
    TIniFile ini(file);
    for (const char* section : { "SvrConfig", "userConfig", "userlisg", "NetSetting", "Client" })
        for (const QString& key : ini.ReadSection(QLatin1String(section)))
            ini.ReadInteger(QLatin1String(section), key, 0);
    return 0;
}
