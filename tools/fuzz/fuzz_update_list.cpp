// The update list the updater fetches from the FTP server, and the paths its
// entries name on the server and below the program folder.
#include "FuzzCommon.h"
#include "UUpdateItem.h"
#include "UUpdateTools.h"

#include <QBuffer>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes = FuzzBytes(data, size);
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    TUpdateItems items;
    items.LoadFromStream(buf);
    for (int i = 0; i < items.Count(); ++i) {
        const TUpdateItem& item = *items.Items(i);
        QString local;
        LocalUpdatePath(QStringLiteral("/opt/velquor"), item.FDesPath, item.FFileName, local);
        RemoteUpdatePath(item.FSourcePath, item.FFileName);
        HasControlChars(item.FFileName);
    }
    return 0;
}
