/*
 * Checks that a dialog context takes its objects from the registered data module, and that an
 * order dialog built on it reaches that module's trading object.
 */
#include "../core/AppDMTestUtil.h"
#include "UClientTrading.h"
#include "UDialogContext.h"
#include "UOrderNewDlg.h"

#include <gtest/gtest.h>

namespace {

class DialogContextTest : public AppDMFixture {
protected:
    void TearDown() override
    {
        // Unregistered before the base teardown, so the global pointer does not outlast the
        // module.
        SetAppDM(nullptr);
        AppDMFixture::TearDown();
    }
};

} // namespace

TEST_F(DialogContextTest, TakesTheDataModulesObjects)
{
    // Without a registered module the Trading pointer is null.
    EXPECT_EQ(TDialogContext::FromAppDM().Trading, nullptr);
    WriteDistribution(AppDir(), [](TSoftDistribution&) { });
    TAppDM& dm = CreateDM();
    SetAppDM(&dm);
    const TDialogContext c = TDialogContext::FromAppDM();
    EXPECT_EQ(c.Trading, dm.Trading.get());
    EXPECT_EQ(c.Ticks, dm.TickContainer.get());
    EXPECT_EQ(c.Products, dm.Products.get());
    EXPECT_EQ(c.Customer, dm.Customer.get());
    EXPECT_EQ(c.Company, dm.Company.get());
    EXPECT_EQ(c.Resources, dm.Resources.get());
    EXPECT_EQ(c.SYSParams, dm.SysParams.get());
    ASSERT_TRUE(bool(c.PrepareRegistration));

    TfrmOrderNewDlg d(c, nullptr);
    d.PrepareMarket(QStringLiteral("EURUSD"), ttBuy);
    // Preparing a market order makes the dialog the active one.
    EXPECT_EQ(dm.Trading->ActiveOrderDialog(), &d);
}
