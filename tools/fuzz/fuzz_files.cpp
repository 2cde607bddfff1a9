// Files next to the program: the distribution record (first byte even) or
// an ini settings file (odd), read from a file as the programs read them.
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
    if (size < 1)
        return 0;
    const QString file = FuzzWriteFile("input", data + 1, size - 1);
    if (file.isEmpty())
        return 0;
    if ((data[0] & 1) == 0) {
        TSoftDistribution dist;
        dist.LoadFromFile(file);
        return 0;
    }
    TIniFile ini(file);
    for (const char* section : { "SvrConfig", "userConfig", "userlisg", "NetSetting", "Client", "Tools" })
        for (const QString& key : ini.ReadSection(QLatin1String(section)))
            ini.ReadString(QLatin1String(section), key, QString());
    ini.ReadInteger(QStringLiteral("SvrConfig"), QStringLiteral("Trade_Port"), 0);
    ini.ReadFloat(QStringLiteral("Client"), QStringLiteral("Scale"), 0);
    return 0;
}
