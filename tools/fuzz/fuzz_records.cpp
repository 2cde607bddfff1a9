// Wire records as the terminal takes them. The first byte picks the way in:
// a push or late reply through the session's dispatch (every code it
// handles, loaded into the live lists), a reply list read on its own
// (company parameters, funds, fund summaries, bills, language texts), or a
// quote message through the quote feed to the product and order lists.
#include "FuzzCommon.h"
#include "UClientTrading.h"
#include "UCompanys.h"
#include "UCompParams.h"
#include "UCustBills.h"
#include "UCustFunds.h"
#include "UCustHistorys.h"
#include "UCustomers.h"
#include "UIPClientTrading.h"
#include "UMails.h"
#include "UOrderReceiptRec.h"
#include "UOrderReceiptSink.h"
#include "UProducts.h"
#include "USYSParams.h"
#include "USYSResources.h"
#include "UTickContainer.h"

#include <QObject>

#include <iterator>

namespace {

// The codes the session's dispatch handles (ORDER: seeds name them by index).
const quint16 kPushCodes[] = { 108, 301, 2001, 2012, 2041, 5105, 5106, 5108, 5302, 5303, 5305, 5306, 6022, 6030,
    6031, 6514, 6600 };
constexpr int kPushKinds = int(std::size(kPushCodes));
enum TDirect { dCompParams = kPushKinds, dFunds, dFundSumms, dBills, dTexts, dQuotes, dKinds };

class TSink final : public QObject, public IOrderReceiptSink {
public:
    QObject* ReceiptSinkObject() override { return this; }
    void OrderReceipt(const TOrderReceiptRec& r) override { Last = r; }
    TOrderReceiptRec Last;
};

// The session and the lists it fills, as the data module wires them.
struct TTerminal {
    TProducts Products;
    TSYSParams Params;
    TCompParams CompParams;
    TCompanyItem Company;
    TCustomerItem Customer;
    TCustBills OpenBills { false };
    TCustBills PendBills { true };
    TCustHistorys Historys;
    TMails Mails;
    TSYSResources Resources;
    TTickContainer Ticks;
    TClientTrading Session;
    TSink Dialog;

    TTerminal()
    {
        Session.CompParams = &CompParams;
        Session.Products = &Products;
        Session.Company = &Company;
        Session.Customer = &Customer;
        Session.SYSParams = &Params;
        Session.Resources = &Resources;
        Session.TickContainer = &Ticks;
        Session.OpenBills = &OpenBills;
        Session.PendBills = &PendBills;
        Session.Historys = &Historys;
        Session.Mails = &Mails;
        Session.SetActiveOrderDialog(&Dialog);
        Customer.OpenBills = &OpenBills;
        Customer.PendingBills = &PendBills;
        OpenBills.Products = &Products;
        PendBills.Products = &Products;
        Customer.CustId = QStringLiteral("C1001");
        Customer.CompId = QStringLiteral("D01");
        Company.CompId = QStringLiteral("D01");
    }

    void Reset()
    {
        Products.Clear();
        Params.Clear();
        CompParams.Clear();
        OpenBills.Clear();
        PendBills.Clear();
        Historys.Clear();
        Mails.Clear();
        Ticks.Clear();
    }
};

// The quote feed with its observers: direct, inverse and cross conversions,
// each symbol with open orders on both sides. Set up once; ticks only move
// prices.
struct TQuotes {
    TProducts Products;
    TCustBills OpenBills { false };
    TCustBills PendBills { true };
    TCustomerItem Customer;
    TTickContainer Ticks;

    TQuotes()
    {
        OpenBills.Products = &Products;
        PendBills.Products = &Products;
        Customer.CustId = QStringLiteral("C1001");
        Customer.OpenBills = &OpenBills;
        Customer.PendingBills = &PendBills;
        Ticks.AddObserver(&Products);
        Ticks.AddObserver(&OpenBills);
        Ticks.AddObserver(&PendBills);
        const struct {
            const char* Symbol;
            int Type;
            const char* Ref;
        } quoted[] = { { "EURUSD", 1, "" }, { "USDJPY", 2, "" }, { "EURJPY", 3, "USDJPY" } };
        int n = 0;
        for (const auto& q : quoted) {
            auto* p = static_cast<TProductItem*>(Products.Add());
            p->Symbol = QLatin1String(q.Symbol);
            p->itype = q.Type;
            p->RefSymbol = QLatin1String(q.Ref);
            p->CurrRefSymbol = QLatin1String(q.Ref);
            p->Digit = q.Type == 1 ? 5 : 3;
            p->dUnit = q.Type == 1 ? 0.0001 : 0.01;
            p->DAmount = 100000;
            Ticks.AddSymbol(p->Symbol, p->Symbol, 2, p->dUnit);
            for (int side = 0; side < 2; ++side) {
                TCustBillItem* b = OpenBills.AddBill(QStringLiteral("B%1").arg(n++));
                b->CustId = Customer.CustId;
                b->Symbol = p->Symbol;
                b->itype = side;
                b->State = 1;
                b->Qty = 100000;
                b->Amount = 100000;
                b->OpenPrice = 1.1;
                TCustBillItem* e = PendBills.AddBill(QStringLiteral("P%1").arg(n++));
                e->CustId = Customer.CustId;
                e->Symbol = p->Symbol;
                e->itype = side;
                e->State = 2;
            }
        }
    }

    void Quote(const QByteArray& payload)
    {
        Ticks.ReceiveQuote(401, payload.constData(), int(payload.size()));
        Customer.RecalcAccount(true);
    }
};

template <class L> void ReadOnItsOwn(const QByteArray& payload)
{
    L list;
    list.ReadFromBuf(payload.constData(), payload.size(), true, false);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static TTerminal t;
    t.Reset();
    const int kind = data[0] % dKinds;
    const QByteArray payload = FuzzBytes(data + 1, size - 1);
    if (kind < kPushKinds) {
        Q_EMIT t.Session.Client()->OnReceive(t.Session.Client(), kPushCodes[kind], payload);
        return 0;
    }
    switch (kind) {
    case dCompParams: {
        TCompParams list;
        list.ReadFromBuf(payload.constData(), payload.size(), true);
        list.CanTrade(QStringLiteral("D01"), QStringLiteral("EURUSD"));
        break;
    }
    case dFunds: ReadOnItsOwn<TCustFunds>(payload); break;
    case dFundSumms: ReadOnItsOwn<TCustFundSumms>(payload); break;
    case dBills: {
        TCustBills bills(false);
        if (bills.ReadFromBuf(payload.constData(), payload.size(), true))
            t.OpenBills.Merge(bills);
        break;
    }
    case dTexts: {
        static TSYSResources texts; // made once: it starts with the built-in table
        texts.ReadFromBuf(payload.constData(), payload.size(), true, false);
        texts.GetResourceByNo(QString(), 10002, QStringLiteral("x"));
        break;
    }
    case dQuotes: {
        static TQuotes quotes;
        quotes.Quote(payload);
        break;
    }
    default: break;
    }
    return 0;
}
