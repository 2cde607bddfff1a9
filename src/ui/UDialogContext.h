#pragma once
#include <QString>

#include <functional>

class TAppDM;
class TClientTrading;
class TCompanyItem;
class TCustomerItem;
class TProducts;
class TSYSParams;
class TSYSResources;
class TTickContainer;

// The shared objects a dialog works with; none is owned. The data module
// fills one for the running program, tests fill one from fixtures.
struct TDialogContext final {
    TClientTrading* Trading = nullptr;
    TTickContainer* Ticks = nullptr;
    TProducts* Products = nullptr;
    TCustomerItem* Customer = nullptr;
    TCompanyItem* Company = nullptr;
    TSYSResources* Resources = nullptr;
    TSYSParams* SYSParams = nullptr;
    // Connects the session to the registration server; false with a message.
    std::function<bool(QString& msg)> PrepareRegistration;

    // The objects of a data module (the program's own by default); empty
    // without one.
    static TDialogContext FromAppDM(TAppDM* dm);
    static TDialogContext FromAppDM();
};
