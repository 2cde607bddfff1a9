/*
 * Builds the sample data of the simulated server in memory, once, when the account is constructed.
 * The fill steps share the account's ids and one base day, and their amounts are chosen to add up:
 * the fund movements end at the customer's balance, and the closed order explains the profit among
 * them. Afterwards the object supplies the running order and customer numbers and the server
 * clock. A change to one sample figure usually needs a matching change in another fill step.
 */
#include "USimAccount.h"

#include "ToolsUtils.h"

#include <QDateTime>

namespace {

// Days since 1899-12-30 for a few fixed moments of the sample data.
constexpr double kDay = 46000.0;

// Appends without looking for an entry of the same id, so each id should be added once. The texts
// are copied, so the caller's pointers need to last just for the call.
void AddParam(TSYSParams& params, const char* id, const char* value)
{
    auto* p = static_cast<TSYSParamItem*>(params.Add());
    p->ParamId = QString::fromLatin1(id);
    p->ParamValue = QString::fromLatin1(value);
    p->State = 1;
}

} // namespace

// The hash is set before the body runs because FillCustomer copies it into the customer record.
// The ids come from their member initialisers and are ready by then too.
TSimAccount::TSimAccount()
    : PasswordHash(PasswordHash16(QStringLiteral("123456")))
{
    FillCompanies();
    FillCustomer();
    FillProducts();
    FillOrders();
    FillHistory();
    FillFunds();
    FillMails();
}

// The zone is held twice: ServerNow reads the member, while the parameter list carries it as text.
// Changing it here keeps both equal; if the parameter is not found, just the member changes.
void TSimAccount::SetServerTimeZone(int Hours)
{
    ServerTimeZone = Hours;
    TSYSParamItem* p = nullptr;
    if (Params.FindParam(QStringLiteral("ServerTimeZone"), p))
        p->ParamValue = QString::number(Hours);
}

// Shifts the current UTC time by the zone, so with 8 hours 16:30 UTC becomes 00:30 of the next
// day. Negative hours shift it back.
double TSimAccount::ServerNow() const
{
    return QDateTimeToDateTime(QDateTime::currentDateTimeUtc().addSecs(qint64(ServerTimeZone) * 3600));
}

// FillOrders takes B2001 and B2002, so the first order made later gets B2003. The closed sample
// order uses B1001 and B1002, below this range, so the numbers do not collide.
QString TSimAccount::NextBillId()
{
    return QStringLiteral("B%1").arg(FNextBill++);
}

QString TSimAccount::NextCustId()
{
    return QStringLiteral("P%1").arg(FNextCust++);
}

// The root comes first because the branch takes its parent id from it.
void TSimAccount::FillCompanies()
{
    Root.CompId = QStringLiteral("root");
    Root.CName = QStringLiteral("Simulated Dealing");
    Root.QtyList = QStringLiteral("1;2;5;10");
    Company.CompId = CompId;
    Company.PCompID = Root.CompId;
    Company.CName = QStringLiteral("Simulated Branch");
    Company.ShortName = QStringLiteral("SimBranch");
    Company.QtyList = QStringLiteral("1;2;5;10;20");
    Company.state = 1;
}

void TSimAccount::FillCustomer()
{
    Customer.iCustId = 1001;
    Customer.CustId = CustId;
    Customer.CompId = CompId;
    Customer.FirstName = QStringLiteral("Test");
    Customer.LastName = QStringLiteral("Customer");
    Customer.itype = 0;
    Customer.State = 1;
    Customer.bCanTrade = 1;
    Customer.bCanFund = 1;
    Customer.Currency = QStringLiteral("USD");
    Customer.UnitSize = 100000;
    Customer.Leverage = 100;
    Customer.DefaultQty = 1;
    // Must equal the last LASTAMOUNT and the Balance_End set in FillFunds.
    Customer.Balance = 10000;
    Customer.password = PasswordHash;
    Customer.dtOpen = kDay - 100;
}

void TSimAccount::FillProducts()
{
    struct TSample {
        const char* Symbol;
        const char* Name;
        int Digit;
        double Unit;
        double Bid;
        double Ask;
    };
    const TSample samples[] = {
        { "EURUSD", "EUR/USD", 5, 0.0001, 1.10000, 1.10020 },
        { "USDJPY", "USD/JPY", 3, 0.01, 150.000, 150.030 },
    };
    int seq = 0;
    for (const TSample& s : samples) {
        auto* p = static_cast<TProductItem*>(Products.Add());
        p->Symbol = QString::fromLatin1(s.Symbol);
        p->DSymbol = p->Symbol;
        p->sName = QString::fromLatin1(s.Name);
        p->Seq = ++seq;
        p->Digit = s.Digit;
        p->dUnit = s.Unit;
        p->Bid = s.Bid;
        p->Ask = s.Ask;
        p->Rate = 1;
        p->MRate = 1;
        p->Pips = 2;
        p->StopPips = 10;
        p->LimitPips = 10;
        p->State = 1;
        p->bCanOpen = 1;
        p->bCanClose = 1;
        p->CanTrade = 1;
        p->DAmount = 100000;
        // Splits the symbol after three letters, EURUSD into EUR and USD, so a new sample needs a
        // six-letter pair.
        p->Currency = QString::fromLatin1(s.Symbol).left(3);
        p->DesCurency = QString::fromLatin1(s.Symbol).mid(3);

        // Each product gets a matching entry for the company, so a product added to the samples is
        // covered here as well.
        auto* cp = static_cast<TCompParamItem*>(CompParams.Add());
        cp->CompId = CompId;
        cp->Symbol = p->Symbol;
        cp->CanTrade = 1;
    }
    AddParam(Params, "Account_ForceSell", "70");
    AddParam(Params, "BatchCloseAll", "1");
    AddParam(Params, "DisablePendBill", "0");
    // The temporary byte array lives until the call returns, and AddParam has copied the text by
    // then.
    AddParam(Params, "ServerTimeZone", QByteArray::number(ServerTimeZone).constData());
}

// Adds one open order with State 1 and one pending order with State 2. Amount is Qty times
// UnitSize, and the margin is that divided by the leverage of 100: 100000 gives 1000 and 200000
// gives 2000.
void TSimAccount::FillOrders()
{
    TCustBillItem* open = OpenBills.AddBill(NextBillId());
    open->CustId = CustId;
    open->CompId = CompId;
    open->Symbol = QStringLiteral("EURUSD");
    open->itype = 1;
    open->stype = QStringLiteral("MO");
    open->Qty = 1;
    open->UnitSize = 100000;
    open->Amount = 100000;
    open->dUnit = 0.0001;
    open->OpenPrice = 1.09900;
    // Equals the EURUSD bid set in FillProducts.
    open->ClosePrice = 1.10000;
    open->usedMrg = 1000;
    open->Leverage = 100;
    open->dtOpen = kDay - 1;
    open->State = 1;

    TCustBillItem* pend = PendBills.AddBill(NextBillId());
    pend->CustId = CustId;
    pend->CompId = CompId;
    pend->Symbol = QStringLiteral("USDJPY");
    pend->itype = 0;
    pend->stype = QStringLiteral("EL");
    pend->Qty = 2;
    pend->UnitSize = 100000;
    pend->Amount = 200000;
    pend->dUnit = 0.01;
    pend->OpenPrice = 151.000;
    pend->usedMrg = 2000;
    pend->dtOpen = kDay - 0.5;
    pend->State = 2;
}

// One closed sell order, State 3. The price fell from 1.10500 to 1.10000, which is 50 units of
// 0.0001, and 0.005 times 100000 gives the profit of 500.
void TSimAccount::FillHistory()
{
    auto* h = static_cast<TCustHistoryItem*>(History.Add());
    h->FID = 1;
    h->OPENBILLID = QStringLiteral("B1001");
    h->CLOSEBILLID = QStringLiteral("B1002");
    h->CUSTID = CustId;
    h->CompId = CompId;
    h->SYMBOL = QStringLiteral("EURUSD");
    h->ITYPE = 0;
    h->QTY = 1;
    h->DUNIT = 0.0001;
    h->UNITSIZE = 100000;
    h->AMOUNT = 100000;
    h->OPENPRICE = 1.10500;
    h->OPENDT = kDay - 10;
    h->CLOSEPRICE = 1.10000;
    h->CLOSEDT = kDay - 9;
    h->PIPS = 50;
    h->MTMPL = 500;
    h->Netpl = 500;
    h->LEVERAGE = 100;
    h->STATE = 3;
}

// Each LASTAMOUNT is BEFAMOUNT plus AMOUNT and becomes the next entry's BEFAMOUNT: 0 + 9500 =
// 9500, then 9500 + 500 = 10000.
void TSimAccount::FillFunds()
{
    auto* dp = static_cast<TCustFundItem*>(Funds.Add());
    dp->FID = 1;
    dp->CUSTID = CustId;
    dp->CompId = CompId;
    dp->FUNDTYPE = QStringLiteral("DP");
    dp->DES = QStringLiteral("deposit");
    dp->BEFAMOUNT = 0;
    dp->AMOUNT = 9500;
    dp->LASTAMOUNT = 9500;
    dp->DTLOG = kDay - 20;
    auto* pl = static_cast<TCustFundItem*>(Funds.Add());
    pl->FID = 2;
    pl->CUSTID = CustId;
    pl->CompId = CompId;
    // Names the closing number of the order in FillHistory, whose profit and closing day this
    // entry repeats.
    pl->BILLID = QStringLiteral("B1002");
    pl->SYMBOL = QStringLiteral("EURUSD");
    pl->FUNDTYPE = QStringLiteral("PL");
    pl->BEFAMOUNT = 9500;
    pl->AMOUNT = 500;
    pl->LASTAMOUNT = 10000;
    pl->DTLOG = kDay - 9;

    // The period of 30 days includes both movements, at 20 and 9 days before its end, so 0 + 9500
    // + 500 gives the closing balance of 10000.
    auto* s = static_cast<TCustFundSummItem*>(FundSumms.Add());
    s->iCustId = 1001;
    s->CustId = CustId;
    s->compid = CompId;
    s->dtStart = kDay - 30;
    s->dtEnd = kDay;
    s->Balance_Start = 0;
    s->Amount_DP = 9500;
    s->Amount_PL = 500;
    s->Balance_End = 10000;
    s->Balance = 10000;
}

// One mail to the sample customer, with a period from the day before the base day to 30 days after
// it.
void TSimAccount::FillMails()
{
    auto* m = static_cast<TMailItem*>(Mails.Add());
    m->FId = 1;
    m->dt = kDay - 1;
    m->mailfrom = QStringLiteral("Dealing desk");
    m->mailto = CustId;
    m->subject = QStringLiteral("Welcome");
    m->content = QStringLiteral("Welcome to the simulated dealing server.");
    m->dtStart = kDay - 1;
    m->dtEnd = kDay + 30;
}
