// The operator's rich-text files (the agreement shown at login). Only the
// reader itself: what is no rich text is shown through Qt's plain-text
// import, which is not this program's decoder.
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
    static QTextDocument doc; // made once: a document is costly to set up; a read empties it
    TRtfReader::Read(FuzzBytes(data, size), doc);
    return 0;
}
