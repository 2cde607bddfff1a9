/*
 * Pins the exact bytes of the library's XML by building one indicator in code, writing it and
 * comparing it with a fixed text. The same text is then read into a second library and written
 * again, so reader and writer must agree with each other as well as with the format.
 */
#include "UIndicators.h"

#include <gtest/gtest.h>

// The library file of one indicator, byte for byte: empty strings left out,
// MainWin always, the list class names in brackets, program lines with CR LF.
TEST(IndicatorLibrary, GoldenXml)
{
    const QByteArray golden = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<StyleSheets>\n"
                              "    <ChartIndicators>\n"
                              "        <TIndicator>\n"
                              "            <SName>MA</SName>\n"
                              "            <MainWin>True</MainWin>\n"
                              "            <SProgram>MA1:MA(CLOSE,N);\r\n</SProgram>\n"
                              "            <Parameters>(TIndParas)<TIndPara>\n"
                              "                    <SName>N</SName>\n"
                              "                    <VRangeS>1</VRangeS>\n"
                              "                    <VRangeE>100</VRangeE>\n"
                              "                    <Value>5</Value>\n"
                              "                    <VDefault>5</VDefault>\n"
                              "                </TIndPara>\n"
                              "            </Parameters>\n"
                              "            <Serieses>(TIndSeries)</Serieses>\n"
                              "        </TIndicator>\n"
                              "    </ChartIndicators>\n"
                              "</StyleSheets>\n";
    TIndicators lib;
    auto* ind = static_cast<TIndicator*>(lib.Add());
    ind->SName = "MA";
    ind->MainWin = true;
    ind->SProgram = "MA1:MA(CLOSE,N);\r\n";
    TIndPara* p = ind->Parameters().AddPara();
    p->SName = "N";
    p->VRangeS = "1";
    p->VRangeE = "100";
    // Set before Value, yet the file has Value first: the order of elements does not follow the
    // order of assignment.
    p->VDefault = "5";
    p->Value = "5";
    EXPECT_EQ(lib.ToXml(), golden);

    TIndicators back;
    ASSERT_TRUE(back.FromXml(golden));
    ASSERT_EQ(back.Count(), 1);
    // Writing again must give the same bytes, so the bracketed class names may not turn into data
    // when read.
    EXPECT_EQ(back.ToXml(), golden);
    EXPECT_EQ(back.GetItem(0)->Parameters().Count(), 1);
    // An element holding only its class name is an empty list.
    EXPECT_EQ(back.GetItem(0)->Serieses().Count(), 0);
}
