/*
 * Saves and reloads report templates, then feeds the loader input it must refuse. Round trips are
 * judged mainly by comparing the saved XML of both sides, which covers more than the few fields
 * checked singly. The refusal cases start from a good template and ask for three things together:
 * a false result, an error text and a template that still saves to the same XML.
 */
#include "RptFixture.h"
#include "URptBuiltIn.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(RptTemplate, XmlRoundTrip)
{
    TRptTemplate t = RptListTemplate();
    // Guards the index below: Bands[3] is the data band and its Items[1] the amount.
    ASSERT_EQ(t.Bands.size(), 6u);
    t.Bands[3].Items[1].Font.Bold = true;
    // Markup signs and Chinese letters test escaping and encoding on the way through the file. The
    // bracketed part must remain a valid expression, because loading refuses texts that don't
    // compile.
    t.Bands[3].Items[1].Text = QStringLiteral("<&> [MONEY(Lines.Amount)] 中文");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("kvx_RptCustSingle_cs.dat"));
    QString error;
    ASSERT_TRUE(t.SaveToFile(file, error)) << error.toStdString();
    TRptTemplate back;
    ASSERT_TRUE(back.LoadFromFile(file, error)) << error.toStdString();
    EXPECT_EQ(back.SaveToXml(), t.SaveToXml());
    EXPECT_EQ(back.Page.Width, 100);
    EXPECT_EQ(back.Bands[3].DataSource, QStringLiteral("Lines"));
    // The XML says only "right"; the vertical centring is added by the loader.
    EXPECT_EQ(back.Bands[3].Items[1].Align, Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_TRUE(back.Bands[3].Items[1].Font.Bold);
    EXPECT_EQ(back.Bands[3].Items[1].Text, QStringLiteral("<&> [MONEY(Lines.Amount)] 中文"));
}

TEST(RptTemplate, BuiltInLayoutSurvivesSaving)
{
    // The loader enforces its limits and compiles expressions, so this also shows that both
    // built-in statements stay within what a file may contain.
    for (const QString name : { QStringLiteral("kvx_RptCustSingle"), QStringLiteral("kvx_RptCustTrade") }) {
        const TRptTemplate t = RptBuiltInStatement(name);
        TRptTemplate back;
        QString error;
        ASSERT_TRUE(back.LoadFromXml(t.SaveToXml(), error)) << error.toStdString();
        EXPECT_EQ(back.Bands.size(), t.Bands.size());
        EXPECT_EQ(back.Name, name);
    }
}

TEST(RptTemplate, HostileFilesFailCleanly)
{
    const QByteArray band = "<band kind=\"data\" name=\"b\" height=\"5\"><text name=\"t\">x</text></band>";
    // Several cases sit just past a bound: one band more than kRptMaxBands, one byte more than
    // kRptMaxFileSize, and 1e400, which overflows a double. In the entity case each level repeats
    // the one before ten times, from 10 characters for a to a million for f, so the eight uses of
    // f would expand to 8 million.
    const struct {
        const char* What;
        QByteArray Xml;
    } cases[] = {
        {"empty", ""},
        {"not xml", "\x01\x02garbage"},
        {"wrong root", "<html/>"},
        {"unclosed", "<report><band kind=\"data\" height=\"5\">"},
        {"unknown element", "<report><script>run()</script></report>"},
        {"unknown band kind", "<report><band kind=\"macro\" height=\"5\"/></report>"},
        {"nested element in text", "<report><band kind=\"data\" height=\"5\"><text><b>x</b></text></band></report>"},
        {"bad expression", "<report><band kind=\"data\" height=\"5\"><text>[Shell(\"rm\")]</text></band></report>"},
        {"bad number", "<report><page width=\"1e400\"/></report>"},
        {"nan", "<report><band kind=\"data\" height=\"nan\"/></report>"},
        {"zero band", "<report><band kind=\"data\" height=\"0\"/></report>"},
        {"huge band", "<report><band kind=\"data\" height=\"5000\"/></report>"},
        {"tiny page", "<report><page width=\"5\" height=\"5\"/></report>"},
        {"font size", "<report><band kind=\"data\" height=\"5\"><text size=\"0\">x</text></band></report>"},
        {"too many bands", "<report>" + band.repeated(kRptMaxBands + 1) + "</report>"},
        {"entity bomb",
            "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
            "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
            "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">]>"
            "<report><band kind=\"data\" height=\"5\"><text>&f;&f;&f;&f;&f;&f;&f;&f;</text></band></report>"},
        {"oversize", QByteArray(kRptMaxFileSize + 1, ' ')},
    };
    for (const auto& c : cases) {
        // Built anew for each case, so a template damaged by one case can't affect the next.
        TRptTemplate t = RptListTemplate();
        const QByteArray before = t.SaveToXml();
        QString error;
        EXPECT_FALSE(t.LoadFromXml(c.Xml, error)) << c.What;
        EXPECT_FALSE(error.isEmpty()) << c.What;
        // A loader that filled the template while still parsing would fail here, for instance when
        // the file breaks off after a band was opened.
        EXPECT_EQ(t.SaveToXml(), before) << "unchanged after " << c.What;
    }
}

TEST(RptTemplate, MissingFileIsAnError)
{
    TRptTemplate t;
    QString error;
    EXPECT_FALSE(t.LoadFromFile(QStringLiteral("/nonexistent/x_cs.dat"), error));
    EXPECT_FALSE(error.isEmpty());
    QTemporaryDir dir;
    // Without this the text left by the first failure would satisfy the last check.
    error.clear();
    EXPECT_FALSE(t.LoadFromFile(dir.path(), error)) << "a folder under the template's name";
    EXPECT_FALSE(error.isEmpty());
}
