/*
 * Checks that DebugLogFmt takes QString, QByteArray, C strings and numbers in one call and writes
 * a line that DecodeAnsi can read back, ending in CR LF.
 */
#include "USysDebugLog.h"
#include "UTextCodec.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(DebugLogFmt, TakesTextsNumbersAndCStrings)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("fmt.log");
    SetDebugLogFileName(file);
    const QString name = QString::fromUtf8("行情");
    const QByteArray raw("raw");
    DebugLogFmt("%s;%d;%s;%s;%.2f", name, 42, "lit", raw, 1.5);
    SetDebugLogFileName(QString());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString line = DecodeAnsi(f.readAll());
    EXPECT_TRUE(line.endsWith(QString::fromUtf8(";行情;42;lit;raw;1.50\r\n"))) << qPrintable(line);
}
