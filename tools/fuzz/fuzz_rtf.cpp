// The operator's rich-text files (the agreement shown at login).
#include "FuzzCommon.h"
#include "URtfReader.h"

#include <QTextDocument>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzInitGui();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTextDocument doc; // made once: a document is costly to set up; Load empties it
    TRtfReader::Load(FuzzBytes(data, size), doc);
    return 0;
}
