/*
 * Answers the trading port from a simulated account. One shared table object registers its methods
 * by message code; a method reads the payload, looks up or changes the account, and replies or
 * pushes. Queries are answered to the asking link under its request id, while new and closing
 * orders report through pushes to all trading links. A bill that ends is pushed in its final state
 * before it is deleted from its list, since the push reads the bill itself. Server and account are
 * held by reference and must outlive the handlers.
 */
#include "USimTradeTable.h"

#include "UChangePasswordRec.h"
#include "UOrderReceiptRec.h"
#include "USimAccount.h"
#include "USimServer.h"
#include "UTextCodec.h"
#include "UTradeMessages.h"
#include "ToolsUtils.h"

#include <QtEndian>

#include <cmath>
#include <memory>

namespace {

constexpr qsizetype kListBuffer = 4 * 1024 * 1024;
constexpr uint16_t kReceiptFailed = 5002;

// Writes into a 64 KiB scratch buffer and cuts it to the length written. A record that fails to
// write gives an empty payload.
template <class R> QByteArray RecordBytes(const R& rec)
{
    QByteArray b(64 * 1024, '\0');
    qsizetype len = 0;
    // Items write through their own serializer, hence not const.
    if (!const_cast<R&>(rec).WriteObjectToBuf(b.data(), b.size(), len))
        return {};
    b.resize(len);
    return b;
}

// Works like RecordBytes with a larger buffer, but has no success flag to test: the payload is as
// long as WriteToBuf reports, and empty if it leaves len at 0.
template <class L> QByteArray ListBytes(L& list)
{
    QByteArray b(kListBuffer, '\0');
    qsizetype len = 0;
    list.WriteToBuf(b.data(), b.size(), len);
    b.resize(len);
    return b;
}

// An empty payload is refused before the reader sees it. The used length is not compared with the
// size, so extra bytes after the record are accepted.
template <class R> bool ParseRecord(R& rec, const QByteArray& data)
{
    qsizetype used = 0;
    return !data.isEmpty() && rec.ReadObjectFromBuf(data.constData(), data.size(), used);
}

// The code goes out as four bytes, low byte first: 20003 is 0x4E23 and becomes 23 4E 00 00.
QByteArray ErrorPayload(int code)
{
    QByteArray b(4, '\0');
    qToLittleEndian<qint32>(code, b.data());
    return b;
}

// Code 0 makes a done receipt, anything else a failed one. The code is narrowed to 16 bits, so it
// must stay below 65536; the ones used here reach 30011.
QByteArray Receipt(const QString& billId, double price, int errorCode)
{
    TOrderReceiptRec r;
    r.OrderNo = billId;
    r.Price = price;
    r.Status = errorCode == 0 ? kReceiptDone : kReceiptFailed;
    r.ErrorCode = uint16_t(errorCode);
    return r.ToBytes();
}

bool SameId(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// One bill as a list of one record, the form of the order pushes.
QByteArray OneBill(const TCustBillItem& bill)
{
    return RecordBytes(bill);
}

// The handlers with the server and account they share. On calls shared_from_this, so the object
// must already be owned by a shared_ptr when Install runs.
class TTable final : public std::enable_shared_from_this<TTable> {
public:
    TTable(TSimServer& server, TSimAccount& account) : S(server), A(account) { }

    void Install();

private:
    using THandler = void (TTable::*)(TSimLink&, const TSimRequest&);
    void On(uint16_t code, THandler h);

    // The reply keeps the request's id but goes out under ErrorReplyCode, so the sender can match
    // it to its request.
    void Error(TSimLink& link, const TSimRequest& r, int code) { S.Reply(link, r, TSimTradeTable::ErrorReplyCode, ErrorPayload(code)); }

    void Login(TSimLink& link, const TSimRequest& r);
    void Relogin(TSimLink& link, const TSimRequest& r);
    bool CheckLogin(TSimLink& link, const TSimRequest& r);
    void GetCustomer(TSimLink& link, const TSimRequest& r);
    void GetCompany(TSimLink& link, const TSimRequest& r);
    void GetProducts(TSimLink& link, const TSimRequest& r) { S.Reply(link, r, MsgGetProducts, ListBytes(A.Products)); }
    void GetSysParams(TSimLink& link, const TSimRequest& r) { S.Reply(link, r, MsgGetSysParams, ListBytes(A.Params)); }
    void GetCompParams(TSimLink& link, const TSimRequest& r);
    void Register(TSimLink& link, const TSimRequest& r);
    void ChangePassword(TSimLink& link, const TSimRequest& r);
    void QueryBills(TSimLink& link, const TSimRequest& r);
    void QueryHistory(TSimLink& link, const TSimRequest& r);
    void QueryFunds(TSimLink& link, const TSimRequest& r) { S.Reply(link, r, MsgQueryFunds, ListBytes(A.Funds)); }
    void QueryFundSummary(TSimLink& link, const TSimRequest& r) { S.Reply(link, r, MsgQueryAccepted, ListBytes(A.FundSumms)); }
    void NewOrder(TSimLink& link, const TSimRequest& r);
    void CloseOrder(TSimLink& link, const TSimRequest& r);
    void CloseAll(TSimLink& link, const TSimRequest& r);
    void ModifyOrder(TSimLink& link, const TSimRequest& r);
    void CancelPending(TSimLink& link, const TSimRequest& r);
    void Refresh(TSimLink& link, const TSimRequest& r);
    // The mails are pushed with request id 0 to all trading links, not only to the one that
    // reported ready.
    void ClientReady(TSimLink& link, const TSimRequest& r) { S.PushTrade(MsgMails, ListBytes(A.Mails)); }

    void PushCustomer() { S.PushTrade(MsgGetCustomer, RecordBytes(A.Customer)); }
    // Closes one open position at the market; returns the closing price.
    double ClosePosition(TCustBillItem& bill);

    TSimServer& S;
    TSimAccount& A;
};

void TTable::On(uint16_t code, THandler h)
{
    // Each handler keeps the table alive for as long as the server holds it.
    std::shared_ptr<TTable> self = shared_from_this();
    // Inserting replaces an entry with the same code, so a handler registered later takes over
    // from the one here.
    S.TradeHandlers.insert(code, [self, h](TSimLink& link, const TSimRequest& r) { ((*self).*h)(link, r); });
}

// Codes not registered here fall to the server's default trade handler or to entries already in
// its table.
void TTable::Install()
{
    On(MsgCustomerLogin, &TTable::Login);
    On(MsgCustomerRelogin, &TTable::Relogin);
    On(MsgGetCustomer, &TTable::GetCustomer);
    On(MsgGetCompany, &TTable::GetCompany);
    On(MsgGetProducts, &TTable::GetProducts);
    On(MsgGetSysParams, &TTable::GetSysParams);
    On(MsgGetCompParams, &TTable::GetCompParams);
    On(MsgRegisterCustomer, &TTable::Register);
    On(MsgChangePassword, &TTable::ChangePassword);
    On(MsgQueryBills, &TTable::QueryBills);
    On(MsgQueryHistory, &TTable::QueryHistory);
    On(MsgQueryFunds, &TTable::QueryFunds);
    On(MsgQueryFundSummary, &TTable::QueryFundSummary);
    On(MsgNewOrder, &TTable::NewOrder);
    On(MsgCloseOrder, &TTable::CloseOrder);
    On(MsgCloseAll, &TTable::CloseAll);
    On(MsgModifyOrder, &TTable::ModifyOrder);
    On(MsgCancelPendOrder, &TTable::CancelPending);
    On(MsgAccountRefresh, &TTable::Refresh);
    On(MsgClientReady, &TTable::ClientReady);
}

// Shared by login and relogin, and sends the reply itself. The checks run in order and the first
// failure decides the code: 20002 for an unreadable record or empty id, 20003 for another
// customer, 20005 for a wrong password. The callers count only a true result.
bool TTable::CheckLogin(TSimLink& link, const TSimRequest& r)
{
    TCustomerItem c;
    if (!ParseRecord(c, r.Payload)) {
        Error(link, r, 20002);
        return false;
    }
    if (c.CustId.isEmpty()) {
        Error(link, r, 20002);
        return false;
    }
    if (!SameId(c.CustId, A.CustId)) {
        Error(link, r, 20003);
        return false;
    }
    // Compared as sent with the stored hash, case included, so the client must send the hash and
    // not the plain text.
    if (c.password != A.PasswordHash) {
        Error(link, r, 20005);
        return false;
    }
    A.Customer.bOnline = 1;
    // An AccountType of 0 or more fixes the type; a negative one takes over the type the client
    // asked for.
    A.Customer.itype = A.AccountType >= 0 ? A.AccountType : c.itype;
    S.Reply(link, r, MsgLoginOk, {});
    return true;
}

void TTable::Login(TSimLink& link, const TSimRequest& r)
{
    if (CheckLogin(link, r))
        ++A.Logins;
}

void TTable::Relogin(TSimLink& link, const TSimRequest& r)
{
    if (CheckLogin(link, r))
        ++A.Relogins;
}

void TTable::GetCustomer(TSimLink& link, const TSimRequest& r)
{
    // The payload is the bare id as text, not a record.
    if (!SameId(DecodeAnsi(r.Payload), A.CustId))
        return Error(link, r, 20003);
    S.Reply(link, r, MsgGetCustomer, RecordBytes(A.Customer));
}

void TTable::GetCompany(TSimLink& link, const TSimRequest& r)
{
    const QString id = DecodeAnsi(r.Payload);
    // The root company is tested first, so it is the one sent if both ids are the same.
    if (SameId(id, A.Root.CompId))
        return S.Reply(link, r, MsgGetCompany, RecordBytes(A.Root));
    if (SameId(id, A.CompId))
        return S.Reply(link, r, MsgGetCompany, RecordBytes(A.Company));
    Error(link, r, 20003);
}

void TTable::GetCompParams(TSimLink& link, const TSimRequest& r)
{
    // Another company's id gets an empty list, not an error.
    if (!SameId(DecodeAnsi(r.Payload), A.CompId))
        return S.Reply(link, r, MsgGetCompParams, {});
    S.Reply(link, r, MsgGetCompParams, ListBytes(A.CompParams));
}

void TTable::Register(TSimLink& link, const TSimRequest& r)
{
    TCustomerItem c;
    if (!ParseRecord(c, r.Payload))
        return Error(link, r, 20100);
    // One of the two names is enough; only a record with neither is refused.
    if (c.FirstName.isEmpty() && c.LastName.isEmpty())
        return Error(link, r, 20101);
    // Id, password, company and type are set after parsing and so override what the sender put in
    // them. The finished record is only sent back; this method does not store it in the account.
    c.CustId = A.NextCustId();
    c.password = QStringLiteral("123456");
    c.CompId = A.CompId;
    c.itype = 0;
    S.Reply(link, r, MsgOk, RecordBytes(c));
}

void TTable::ChangePassword(TSimLink& link, const TSimRequest& r)
{
    if (r.Payload.size() != TChangePasswordRec::Size)
        return Error(link, r, 20006);
    const char* p = r.Payload.constData();
    // Each text is read up to its zero byte or 20 bytes at most; the second field starts at byte
    // 21.
    const QString custId = DecodeAnsi(p, qstrnlen(p, 20));
    const QString hash = DecodeAnsi(p + 21, qstrnlen(p + 21, 20));
    if (!SameId(custId, A.CustId) || hash.isEmpty())
        return Error(link, r, 20006);
    // Both copies must change together: CheckLogin compares with PasswordHash, while customer
    // replies and pushes carry the one in Customer.
    A.PasswordHash = hash;
    A.Customer.password = hash;
    S.Reply(link, r, MsgOk, {});
}

void TTable::QueryBills(TSimLink& link, const TSimRequest& r)
{
    TCustBill_Query q;
    if (!ParseRecord(q, r.Payload))
        return Error(link, r, 30003);
    if (!SameId(q.CustId, A.CustId))
        return S.Reply(link, r, MsgQueryBills, {});
    // State 2 asks for the pending bills; any other value gets the open ones.
    if (q.BillState == 2)
        return S.Reply(link, r, MsgQueryBills, ListBytes(A.PendBills));
    S.Reply(link, r, MsgQueryBills, ListBytes(A.OpenBills));
}

void TTable::QueryHistory(TSimLink& link, const TSimRequest& r)
{
    TCustBill_Query q;
    if (!ParseRecord(q, r.Payload))
        return Error(link, r, 30003);
    // Matches are copied into a list of their own, so the account's history is not changed by the
    // query.
    TCustHistorys found;
    for (int i = 0; i < A.History.Count(); ++i) {
        const TCustHistoryItem* h = A.History.GetItem(i);
        // An end of 0 or less switches the range off, start included. Otherwise both bounds count:
        // with 10 to 20, a close at 20 is found and one at 20.5 is not.
        const bool inRange = q.dtEnd <= 0 || (h->CLOSEDT >= q.dtStart && h->CLOSEDT <= q.dtEnd);
        if (SameId(h->CUSTID, q.CustId) && inRange)
            h->AssignTo(*found.Add());
    }
    S.Reply(link, r, MsgQueryHistory, ListBytes(found));
}

// Books an order without checking balance or margin. Refusals also go out as pushed receipts, with
// an empty bill id and price 0, since no bill exists yet.
void TTable::NewOrder(TSimLink& link, const TSimRequest& r)
{
    TCustBillItem order;
    TProductItem* product = nullptr;
    if (!ParseRecord(order, r.Payload))
        return S.PushTrade(MsgOrderReceipt1, Receipt(QString(), 0, 30009));
    // When both the symbol and the quantity are wrong, the quantity decides the code: 30007
    // instead of 30005.
    if (!A.Products.FindBySymbol(order.Symbol, product) || order.Qty <= 0)
        return S.PushTrade(MsgOrderReceipt1, Receipt(QString(), 0, order.Qty <= 0 ? 30007 : 30005));
    const bool pending = order.stype == QLatin1String("ES") || order.stype == QLatin1String("EL");
    TCustBills& list = pending ? A.PendBills : A.OpenBills;
    TCustBillItem* bill = list.AddBill(A.NextBillId());
    // Copies the order but leaves out BILLID, which would overwrite the new id. The assignments
    // below must follow this copy, because they replace values sent by the client with the
    // account's own.
    order.AssignToExcept(*bill, { QStringLiteral("BILLID") });
    bill->CustId = A.CustId;
    bill->CompId = A.CompId;
    bill->UnitSize = product->DAmount > 0 ? product->DAmount : 100000;
    bill->Amount = order.Qty * bill->UnitSize;
    bill->dUnit = product->dUnit;
    bill->State = pending ? 2 : 1;
    // A market order fills at the desk's current quote, whatever price the
    // terminal saw when it sent the order.
    if (!pending)
        bill->OpenPrice = order.itype == 1 ? product->Ask : product->Bid;
    // The closing side is the opposite one: a buy (itype 1) opens at the ask and closes at the
    // bid, so at 1.1000/1.1002 it starts 0.0002 behind.
    bill->ClosePrice = order.itype == 1 ? product->Bid : product->Ask;
    bill->Leverage = A.Customer.Leverage > 0 ? A.Customer.Leverage : 100;
    // Two lots of 100000 at MRate 1 and leverage 100 use 2000. A rate of 0 or less counts as 1.
    bill->usedMrg = bill->Amount * (product->MRate > 0 ? product->MRate : 1.0) / bill->Leverage;
    bill->dtOpen = A.ServerNow();
    // The receipt goes first, so clients learn the new bill id before the bill itself arrives.
    S.PushTrade(MsgOrderReceipt1, Receipt(bill->BillId, bill->OpenPrice, 0));
    S.PushTrade(pending ? MsgPendBillsChanged : MsgOpenBillsChanged, OneBill(*bill));
    PushCustomer();
}

// Books the result into history and balance and pushes both records, but leaves the bill in
// OpenBills; the caller must delete it afterwards, or it could be closed and booked twice.
double TTable::ClosePosition(TCustBillItem& bill)
{
    TProductItem* product = nullptr;
    // If the symbol is no longer listed, the bill closes at its own opening price, so the
    // difference is 0.
    double price = bill.OpenPrice;
    double rate = 1;
    if (A.Products.FindBySymbol(bill.Symbol, product)) {
        price = bill.itype == 1 ? product->Bid : product->Ask;
        rate = product->Rate;
    }
    // Positive means profit on either side. A buy from 1.1002 closed at 1.1010 gives 0.0008, which
    // on 100000 at rate 1 is 80.00; only the part not yet closed counts.
    const double diff = bill.itype == 1 ? price - bill.OpenPrice : bill.OpenPrice - price;
    // Reckoned in account money the way the terminal shows the floating result.
    const double result = RoundTo(diff * (bill.Amount - bill.CloseAmount) * rate, 2);
    auto* h = static_cast<TCustHistoryItem*>(A.History.Add());
    // Count already includes the new entry, so the first one gets 1.
    h->FID = A.History.Count();
    h->OPENBILLID = bill.BillId;
    h->CLOSEBILLID = A.NextBillId();
    h->CUSTID = bill.CustId;
    h->CompId = bill.CompId;
    h->SYMBOL = bill.Symbol;
    h->ITYPE = bill.itype;
    h->QTY = bill.Qty;
    h->DUNIT = bill.dUnit;
    h->UNITSIZE = bill.UnitSize;
    h->AMOUNT = bill.Amount;
    h->OPENPRICE = bill.OpenPrice;
    h->OPENDT = bill.dtOpen;
    h->CLOSEPRICE = price;
    h->CLOSEDT = A.ServerNow();
    h->Stop = bill.Stop;
    h->Limit = bill.Limit;
    // Rounded to the nearest whole number, because 0.0008 / 0.0001 may come out just under 8 and a
    // plain cast would cut it to 7.
    h->PIPS = bill.dUnit > 0 ? int(std::nearbyint(diff / bill.dUnit)) : 0;
    h->MTMPL = result;
    h->Comm = bill.Comm;
    h->Prms = bill.Prms;
    // Comm and Prms are added with their signs, so a charge must be negative: 80 with -5 and -1
    // gives 74.
    h->Netpl = result + bill.Comm + bill.Prms;
    h->LEVERAGE = bill.Leverage;
    h->STATE = 3;
    A.Customer.Balance += h->Netpl;
    // Set before the push below, so the bill goes out marked as closed and with its closing price.
    bill.State = 3;
    bill.ClosePrice = price;
    S.PushTrade(MsgHistoryAppend, RecordBytes(*h));
    S.PushTrade(MsgOpenBillsChanged, OneBill(bill));
    return price;
}

void TTable::CloseOrder(TSimLink& link, const TSimRequest& r)
{
    TCustBillItem order;
    TCustBillItem* bill = nullptr;
    if (!ParseRecord(order, r.Payload))
        return S.PushTrade(MsgOrderReceipt2, Receipt(QString(), 0, 30009));
    // RefBillId names the position if it is filled; otherwise the order's own BillId does.
    const QString target = order.RefBillId.isEmpty() ? order.BillId : order.RefBillId;
    if (!A.OpenBills.FindBill(target, bill))
        return S.PushTrade(MsgOrderReceipt2, Receipt(target, 0, 30010));
    // The whole open remainder is closed; the quantity in the order is not read.
    const double price = ClosePosition(*bill);
    S.PushTrade(MsgOrderReceipt2, Receipt(target, price, 0));
    // The bill pointer must not be used after this, which is why the price was kept and target is
    // a separate string.
    A.OpenBills.DeleteBill(target);
    PushCustomer();
}

void TTable::CloseAll(TSimLink& link, const TSimRequest& r)
{
    // A request for another customer is ignored without any answer.
    if (!SameId(DecodeAnsi(r.Payload), A.CustId))
        return;
    // Takes the first bill each time, since deleting it moves the next one up; an index counting
    // upwards would skip bills.
    while (A.OpenBills.Count() > 0) {
        TCustBillItem* bill = A.OpenBills.GetItem(0);
        const QString id = bill->BillId;
        ClosePosition(*bill);
        A.OpenBills.DeleteBill(id);
    }
    // Sent even if nothing was open, so clients clear their list of open positions either way.
    S.PushTrade(MsgOpenBillsReplace, {});
    PushCustomer();
}

// Failures are also answered with MsgOk; the receipt inside tells whether the change was made.
void TTable::ModifyOrder(TSimLink& link, const TSimRequest& r)
{
    TCustBillItem order;
    TCustBillItem* bill = nullptr;
    if (!ParseRecord(order, r.Payload))
        return S.Reply(link, r, MsgOk, Receipt(QString(), 0, 30009));
    const bool open = A.OpenBills.FindBill(order.BillId, bill);
    // The pending bills are searched only if no open bill matched, and bill then points into the
    // list where it was found.
    if (!open && !A.PendBills.FindBill(order.BillId, bill))
        return S.Reply(link, r, MsgOk, Receipt(order.BillId, 0, 30009));
    // Stop and limit are taken as sent, so a field left at 0 overwrites the old level.
    bill->Stop = order.Stop;
    bill->Limit = order.Limit;
    // Only a pending bill can move its opening price, and a price of 0 or less leaves it as it
    // was.
    if (!open && order.OpenPrice > 0)
        bill->OpenPrice = order.OpenPrice;
    S.Reply(link, r, MsgOk, Receipt(bill->BillId, bill->OpenPrice, 0));
    S.PushTrade(open ? MsgOpenBillsChanged : MsgPendBillsChanged, OneBill(*bill));
}

void TTable::CancelPending(TSimLink& link, const TSimRequest& r)
{
    TCustBillItem order;
    TCustBillItem* bill = nullptr;
    if (!ParseRecord(order, r.Payload))
        return S.Reply(link, r, MsgOk, Receipt(QString(), 0, 30009));
    if (!A.PendBills.FindBill(order.BillId, bill))
        return S.Reply(link, r, MsgOk, Receipt(order.BillId, 0, 30011));
    // Marks the bill as cancelled before it is pushed, so clients can tell this change from a new
    // or modified order.
    bill->State = 4;
    S.Reply(link, r, MsgOk, Receipt(bill->BillId, bill->OpenPrice, 0));
    S.PushTrade(MsgPendBillsChanged, OneBill(*bill));
    A.PendBills.DeleteBill(order.BillId);
}

// Answers with pushes, not with a reply to the request: the customer first, then both bill lists,
// each sent whole to replace the client's copy.
void TTable::Refresh(TSimLink& link, const TSimRequest& r)
{
    if (!SameId(DecodeAnsi(r.Payload), A.CustId))
        return;
    PushCustomer();
    S.PushTrade(MsgOpenBillsReplace, ListBytes(A.OpenBills));
    S.PushTrade(MsgPendBillsReplace, ListBytes(A.PendBills));
}

} // namespace

void TSimTradeTable::Install(TSimServer& Server, TSimAccount& Account)
{
    // The pointer made here is temporary, but each registered handler holds a copy, so the table
    // lives until the last of them leaves the server's table.
    std::make_shared<TTable>(Server, Account)->Install();
}
