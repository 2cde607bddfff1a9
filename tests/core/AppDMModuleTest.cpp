// Creation and shut-down of the data module: the object graph, the settings
// and the text table.
#include "AppDMTestUtil.h"
#include "UClientConfig.h"
#include "UClientTrading.h"
#include "UCustBills.h"
#include "UCustomers.h"
#include "UProducts.h"
#include "USYSResources.h"
#include "UTickContainer.h"

#include <QFileInfo>

namespace {

// Each slot gets its own host name or port, so a check on the configuration shows which field of
// the distribution a value was taken from.
void TwoLines(TSoftDistribution& d)
{
    d.TradeHost = "trade-a", d.TradeHostB = "trade-b", d.TradePort = 7001, d.TickPort = 7002;
    d.DataHost = "hist-a", d.DataHost2 = "hist-b", d.DataPort = 7003;
}

// A language file holding one text of its own.
void WriteLanguageFile(const QString& fileName, const QString& text)
{
    TSYSResources table;
    table.SetFileName(fileName);
    table.SetResource("TestForm", "Caption", true, text);
    ASSERT_TRUE(table.SaveToFile());
}

// "built-in" is the fallback handed to the lookup. Getting it back means no language file supplied
// this text, which is how the tests tell a refused file from a loaded one.
QString TestCaption(TAppDM& dm)
{
    return dm.Resources->GetResource("TestForm", "Caption", "built-in");
}

class AppDMModuleTest : public AppDMFixture { };

TEST_F(AppDMModuleTest, MissingDistributionStopsTheStartNamingTheFile)
{
    // The module is built by hand here because CreateDM() reports a test failure when
    // DataModuleCreate() returns false.
    TAppDM dm(AppDir());
    QString error;
    EXPECT_FALSE(dm.DataModuleCreate(&error));
    EXPECT_TRUE(error.contains("Distribution.dst"));
    EXPECT_EQ(dm.Trading, nullptr);
    EXPECT_FALSE(dm.RefreshAccount());
}

TEST_F(AppDMModuleTest, GraphIsWiredAndServerOneLineAIsPreset)
{
    WriteDistribution(AppDir(), TwoLines);
    TAppDM& dm = CreateDM();
    // Pointers are compared, not contents: the trading object has to work on the module's own
    // lists, or replies would update objects nobody else reads.
    EXPECT_EQ(dm.Trading->Config, dm.Config.get());
    EXPECT_EQ(dm.Trading->Customer, dm.Customer.get());
    EXPECT_EQ(dm.Trading->Products, dm.Products.get());
    EXPECT_EQ(dm.Trading->TickContainer, dm.TickContainer.get());
    EXPECT_EQ(dm.Trading->ReplyTimeout, 25000);
    EXPECT_EQ(dm.OpenBills->Products, dm.Products.get());
    EXPECT_EQ(dm.Customer->PendingBills, dm.PendBills.get());
    EXPECT_FALSE(dm.OpenBills->PendingKind);
    EXPECT_TRUE(dm.PendBills->PendingKind);
    EXPECT_EQ(dm.Config->KVX_Host, "trade-a");
    EXPECT_EQ(dm.Config->Trade_Port, 7001);
    EXPECT_EQ(dm.Config->Tick_Port, 7002);
    EXPECT_EQ(dm.Config->TickCenter_Host, "hist-a");
    EXPECT_EQ(dm.Config->TickCenter_Port, 7003);
    EXPECT_FALSE(dm.Trading->IsConnected());
}

TEST_F(AppDMModuleTest, DebugSwitchKeepsTheDebugAddresses)
{
    WriteDistribution(AppDir(), TwoLines);
    WriteTextFile(AppDir() + "/CntConfig.ini", "[SvrConfig]\nKVX_Host=debug-host\nTrade_Port=9001\n");
    // The flag has to be set before CreateDM(), since the preset of line A happens during
    // creation. With it off, this same distribution would give "trade-a" and 7001.
    DebugMode = true;
    TAppDM& dm = CreateDM();
    EXPECT_EQ(dm.Config->KVX_Host, "debug-host");
    EXPECT_EQ(dm.Config->Trade_Port, 9001);
}

TEST_F(AppDMModuleTest, TickFeedTakesTheLoginAddresses)
{
    WriteDistribution(AppDir(), TwoLines);
    TAppDM& dm = CreateDM();
    // Nothing listens there: the feed only keeps trying.
    dm.Config->KVX_Host = "127.0.0.1";
    dm.Config->Tick_Port = 1;
    dm.Config->ProxyHost = "proxy";
    dm.Config->ProxyUser = "user";
    dm.RegisterTickTargets();
    EXPECT_EQ(dm.TickContainer->ObserverCount(), 3);
    // The addresses were changed after creation, so the feed has to read the configuration when it
    // is started, not when the module is built.
    dm.StartTickFeed(true);
    EXPECT_TRUE(dm.TickContainer->Active());
    EXPECT_EQ(dm.TickContainer->Host, "127.0.0.1");
    EXPECT_EQ(dm.TickContainer->Port, 1);
    EXPECT_EQ(dm.TickContainer->ProxyHost, "proxy");
    EXPECT_EQ(dm.TickContainer->ProxyUser, "user");
    dm.StartTickFeed(false);
    EXPECT_FALSE(dm.TickContainer->Active());
}

TEST_F(AppDMModuleTest, TradingDayBounds)
{
    // Both bounds are fractions of a day: 4.5 hours is 0.1875, or 04:30, and 6 hours is 0.25, or
    // 06:00.
    EXPECT_DOUBLE_EQ(TAppDM::TradeDayEnd() * 24, 4.5);
    EXPECT_DOUBLE_EQ(TAppDM::TradeDayStart() * 24, 6.0);
}

TEST_F(AppDMModuleTest, LanguageFileMustBeABareNameInTheProgramFolder)
{
    WriteDistribution(AppDir(), TwoLines);
    QTemporaryDir outside;
    WriteLanguageFile(outside.filePath("evil.lng"), "outside");
    WriteLanguageFile(AppDir() + "/Simplified.lng", "inside");
    // This path climbs out of the program folder to a file that does exist. The "built-in" caption
    // expected for it therefore comes from refusing the path and not from a missing file.
    const QString relative = QDir(AppDir()).relativeFilePath(outside.filePath("evil.lng"));
    struct TCase {
        QString Setting;
        QString Caption;
    };
    const TCase cases[] = {
        { "Simplified.lng", "inside" },
        { relative, "built-in" },
        { outside.filePath("evil.lng"), "built-in" },
        { "..", "built-in" },
        { "missing.lng", "built-in" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Setting.toStdString());
        WriteTextFile(AppDir() + "/user.cfg", "[userConfig]\nSYSResourceFile=" + c.Setting.toUtf8() + "\n");
        TAppDM& dm = CreateDM();
        EXPECT_EQ(TestCaption(dm), c.Caption);
        // The old module is destroyed before the next round. Without this, CreateDM() would
        // construct the new one first and two modules would share the folder for a moment.
        FDM.reset();
    }
}

TEST_F(AppDMModuleTest, DesignModeWritesTheTextTableBackAtExit)
{
    WriteDistribution(AppDir(), TwoLines);
    WriteTextFile(AppDir() + "/user.cfg", "[userConfig]\nSYSResourceFile=Simplified.lng\n");
    const QString lng = AppDir() + "/Simplified.lng";
    for (const bool design : { false, true }) {
        SCOPED_TRACE(design);
        // The file left by an earlier round is removed, so its presence afterwards can come from
        // this round alone.
        QFile::remove(lng);
        WriteTextFile(AppDir() + "/CntConfig.ini", design ? "[Client]\nDebug=1\n" : "[Client]\nDebug=0\n");
        TAppDM& dm = CreateDM();
        EXPECT_EQ(DesignMode, design);
        // The table is written while the module is being destroyed, so the check for the file has
        // to follow the reset.
        FDM.reset();
        EXPECT_EQ(QFile::exists(lng), design);
    }
}

} // namespace
