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
    static const QString sections[] = { QStringLiteral("SvrConfig"), QStringLiteral("userConfig"), QStringLiteral("userlisg"),
        QStringLiteral("NetSetting"), QStringLiteral("Client"), QStringLiteral("Tools") };
    static const QString port = QStringLiteral("Trade_Port"), scale = QStringLiteral("Scale");
    TIniFile ini(file);
    for (const QString& section : sections)
        for (const QString& key : ini.ReadSection(section))
            ini.ReadString(section, key, QString());
    ini.ReadInteger(sections[0], port, 0);
    ini.ReadFloat(sections[4], scale, 0);
    return 0;
}
