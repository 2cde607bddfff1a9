// Files next to the program: the distribution record and ini settings.
#include "FuzzCommon.h"
#include "UIniFile.h"
#include "USoftDistribution.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString file = FuzzWriteFile("input", data, size);
    if (file.isEmpty())
        return 0;
    TSoftDistribution dist;
    dist.LoadFromFile(file);
    TIniFile ini(file);
    for (const char* section : { "SvrConfig", "userConfig", "userlisg", "NetSetting", "Client", "Tools" })
        for (const QString& key : ini.ReadSection(QLatin1String(section)))
            ini.ReadInteger(QLatin1String(section), key, 0);
    return 0;
}
