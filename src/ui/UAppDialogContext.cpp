/*
 * Gathers the program's shared objects into one context as plain pointers without ownership; the
 * registration callback holds dm by reference, so dm must outlive every copy of the context.
 */
#include "UAppDialogContext.h"

#include "UAppDM.h"
#include "UClientTrading.h"
#include "UCompanys.h"
#include "UCustomers.h"
#include "UProducts.h"
#include "USYSParams.h"
#include "USYSResources.h"
#include "UTickContainer.h"

TDialogContext AppDialogContext(TAppDM& dm)
{
    TDialogContext c;
    c.Trading = dm.Trading.get();
    c.Ticks = dm.TickContainer.get();
    c.Products = dm.Products.get();
    c.Customer = dm.Customer.get();
    c.Company = dm.Company.get();
    c.Resources = dm.Resources.get();
    c.SYSParams = dm.SysParams.get();
    c.PrepareRegistration = [&dm](QString& msg) { return dm.PrepareRegistration(msg); };
    return c;
}
