/*
 * Runs the trading session over one FClient link. A request turns a record or identifier into
 * bytes, waits in Exchange for the answer, checks its code and reads the data into a temporary
 * before the caller's object changes. Messages nobody waits for come in through Receive, which
 * updates the session's own objects with the same loaders and then emits a change signal. A
 * successful login keeps the account, hash and type apart, and Connected uses them to log in again
 * when the link returns.
 */
#include "UClientTrading.h"

#include "UChangePasswordRec.h"
#include "UClientConfig.h"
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
#include "USysDebugLog.h"
#include "UTextCodec.h"
#include "UTickContainer.h"
#include "UTradeMessages.h"

#include <QtEndian>

#include <type_traits>

namespace {

// These texts are fallbacks: ErrorText passes them to Resources as the default, or returns them
// when there are no Resources. They are UTF-8, which Text decodes.
const char* const kNetworkText = "网络连接无效或操作超时网络连接无效或操作超时";
const char* const kUnknownText = "未知的错误.";
const char* const kSerializeText = "对象序列化错误";
const char* const kTradeUnknownText = "交易发生未知错误.";
const char* const kReloginText = "帐号或密码错误，登录失败.";
const char* const kRegisterText = "新建账户未知错误.";
const char* const kPasswordText = "修改密码失败";

QString Text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// One record into the request buffer; false when it does not fit.
template <class R> bool SerializeRecord(const R& rec, QByteArray& out)
{
    // The buffer is opened to its full size for the writer and cut to the written length
    // afterwards, so the unused tail is not sent.
    out.resize(TClientTrading::RequestBufferSize);
    qsizetype len = 0;
    // Keyed-list items write through a serializer of their own, so the call is
    // not const; the records handed to the session are never const objects.
    if (!const_cast<R&>(rec).WriteObjectToBuf(out.data(), out.size(), len))
        return false;
    out.resize(len);
    return true;
}

// Identifiers travel as their raw 8-bit bytes, no length, no terminator.
QByteArray IdPayload(const QString& id)
{
    return EncodeAnsi(id);
}

template <class R> bool ReadRecord(R& rec, const QByteArray& data)
{
    // An empty payload is refused before the record's reader sees it. The count of bytes used is
    // not compared with the size here.
    qsizetype used = 0;
    return !data.isEmpty() && rec.ReadObjectFromBuf(data.constData(), data.size(), used);
}

// Replaces List with the records of Data.
template <class L> bool ReadList(L& list, const QByteArray& data)
{
    // Lists derived from TCollectionEx take one more argument in ReadFromBuf. The test is made at
    // compile time because the call in the other branch would not compile for them.
    if constexpr (std::is_base_of_v<TCollectionEx, L>)
        return list.ReadFromBuf(data.constData(), data.size(), true, false);
    else
        return list.ReadFromBuf(data.constData(), data.size(), true);
}

// A fresh list of Live's kind to read a payload into.
template <class L> L EmptyLike(const L&)
{
    return L();
}
TCustBills EmptyLike(const TCustBills& live)
{
    // Chosen over the template for bill lists, which need their pending flag at construction: a
    // list of pending bills is read into another list of pending bills.
    return TCustBills(live.PendingKind);
}

// Replaces Live with the records of Data only once all of them read; a
// payload that does not read leaves Live as it was and is logged once.
template <class L> bool ReplaceList(L& live, const QByteArray& data, uint16_t code)
{
    // Reading into a separate list is what protects Live: if the third record is broken, the first
    // two are dropped with the temporary and Live keeps its old items.
    L incoming = EmptyLike(live);
    if (!ReadList(incoming, data)) {
        DebugLog(QStringLiteral("Message %1: %2 bytes do not read as a list of %3 (stopped at record %4); "
                                "the list is kept")
                     .arg(code)
                     .arg(data.size())
                     .arg(live.ClassName())
                     .arg(incoming.Count()));
        return false;
    }
    live.TakeItems(incoming);
    return true;
}

bool SameId(const QString& a, const QString& b)
{
    // An empty identifier matches nothing, not even another empty one, so a record without an
    // identifier cannot pass as ours.
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

TClientTrading::TClientTrading(QObject* owner)
    : QObject(owner)
    , FClient(new TIPClientTrading(this))
{
    FClient->Compressed = true;
    FClient->AutoReconnect = true;
    // The lambda drops the sender and passes on code and data. Receive is the one entry for what
    // the client delivers outside SendAndWait.
    connect(FClient, &TIPClientTrading::OnReceive, this,
        [this](TIPClientTrading*, quint16 code, const QByteArray& data) { Receive(code, data); });
    connect(FClient, &TIPClientBase::OnConnected, this, [this] { Connected(); });
    connect(FClient, &TIPClientBase::OnDisconnected, this, [this] { Q_EMIT OnLinkDropped(); });
}

TClientTrading::~TClientTrading() = default;

// ---- connection

void TClientTrading::SetConnected(bool value)
{
    if (value == IsConnected())
        return;
    if (!value) {
        FClient->SetConnected(false);
        return;
    }
    // The client is closed before its settings are changed. They are copied from Config at this
    // point only, so an edit to Config takes effect at the next SetConnected(true), not on a live
    // link.
    FClient->SetConnected(false);
    FClient->ReplyTimeout = ReplyTimeout;
    if (Config) {
        FClient->RemoteHost = Config->KVX_Host;
        FClient->RemotePort = Config->Trade_Port;
        FClient->FirewallType = quint8(Config->ProxyIs);
        FClient->FirewallHost = Config->ProxyHost;
        FClient->FirewallPort = Config->ProxyPort;
        FClient->FirewallUser = Config->ProxyUser;
        FClient->FirewallPassword = Config->ProxyPassword;
    }
    FClient->SetConnected(true);
}

bool TClientTrading::IsConnected() const
{
    return FClient->IsConnected();
}

// ---- exchange helpers

TClientTrading::TReply TClientTrading::Exchange(uint16_t code, const QByteArray& payload)
{
    TReply r;
    quint16 replyCode = 0;
    QByteArray replyData;
    // Blocks until an answer comes or the wait fails. After a failure Code and Data keep their
    // initial values, so callers test Arrived before they look at either.
    r.Arrived = FClient->SendAndWait(code, payload, replyCode, replyData);
    if (r.Arrived) {
        r.Code = replyCode;
        r.Data = replyData; // own copy: the slot may take another reply during our next wait
    }
    return r;
}

bool TClientTrading::SendOneWay(uint16_t code, const QByteArray& payload)
{
    // True says that the client took the message, not that the server acted on it.
    return FClient->SendData(code, payload);
}

bool TClientTrading::Accepted(const TReply& reply, std::initializer_list<uint16_t> codes)
{
    // A reply that never arrived matches no code, whatever its Code field holds.
    if (!reply.Arrived)
        return false;
    for (uint16_t c : codes)
        if (reply.Code == c)
            return true;
    return false;
}

int TClientTrading::ReplyErrorCode(const TReply& reply)
{
    // The error number is the first four bytes, low byte first: 05 00 00 00 gives 5 on any
    // machine. Shorter data has no number to read and yields ErrUnknown; bytes after the fourth
    // are ignored.
    if (reply.Data.size() < 4)
        return ErrUnknown;
    return qFromLittleEndian<qint32>(reply.Data.constData());
}

QString TClientTrading::ErrorText(int code, const QString& defaultText, const QString& kind) const
{
    // Callers pass a kind such as kLoginErrorTexts along with the number from a reply, so the
    // lookup knows which request the number belongs to.
    return Resources ? Resources->GetErrorText(kind, code, defaultText) : defaultText;
}

QString TClientTrading::NetworkText() const
{
    return ErrorText(ErrNetwork, Text(kNetworkText));
}

// ---- requests with a reply

bool TClientTrading::GetSysParams(TSYSParams& params, QString& msg)
{
    const TReply r = Exchange(MsgGetSysParams, {});
    if (!r.Arrived) {
        msg = NetworkText();
        return false;
    }
    if (r.Code != MsgGetSysParams)
        return false;
    // Replaces the list without a signal, unlike the customer, company and product loads, so the
    // caller has to refresh what depends on the parameters.
    if (!ReplaceList(params, r.Data, r.Code)) {
        msg = ErrorText(ErrUnknown, Text(kUnknownText));
        return false;
    }
    return true;
}

bool TClientTrading::GetCompany(const QString& compId, TCompanyItem& company, QString& msg)
{
    const TReply r = Exchange(MsgGetCompany, IdPayload(compId));
    if (!r.Arrived) {
        msg = NetworkText();
        return false;
    }
    if (r.Code != MsgGetCompany)
        return false;
    // The reply is not compared with the customer's own company here, which is what lets this
    // method load the root company. PushCompany makes that check for unrequested records.
    if (!LoadCompany(r.Data, company)) {
        msg = ErrorText(ErrUnknown, Text(kUnknownText));
        return false;
    }
    return true;
}

bool TClientTrading::GetCustomer(const QString& custId, TCustomerItem& customer, QString& msg)
{
    const TReply r = Exchange(MsgGetCustomer, IdPayload(custId));
    if (!r.Arrived) {
        msg = NetworkText();
        return false;
    }
    // The record goes into the object passed in, which need not be the session's Customer;
    // OnCustomerChange is emitted in both cases.
    if (r.Code != MsgGetCustomer || !LoadCustomer(r.Data, customer)) {
        msg = ErrorText(ErrUnknown, Text(kUnknownText));
        return false;
    }
    return true;
}

bool TClientTrading::GetProducts(TProducts& products, QString& msg)
{
    const TReply r = Exchange(MsgGetProducts, {});
    if (!r.Arrived) {
        msg = NetworkText();
        return false;
    }
    // Loading also registers the symbols with TickContainer, if there is one, before
    // OnProductsChange is emitted.
    if (r.Code != MsgGetProducts || !LoadProducts(r.Data, products)) {
        msg = ErrorText(ErrUnknown, Text(kUnknownText));
        return false;
    }
    return true;
}

bool TClientTrading::GetCompParams(const QString& compId, TCompParams& compParams, QString& msg)
{
    const TReply r = Exchange(MsgGetCompParams, IdPayload(compId));
    return Accepted(r, { MsgGetCompParams }) && ReplaceList(compParams, r.Data, r.Code);
}

bool TClientTrading::CustomerLogin(TCustomerItem& customer, int& errorCode)
{
    QByteArray payload;
    if (!SerializeRecord(customer, payload))
        return false;
    constexpr int kAttempts = 3;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // The same bytes are sent again on each try. Two failures followed by MsgLoginOk is a
        // login; three failures end with ErrNetwork; a refusal on the first try ends the loop at
        // once, because repeating it would only send the same password again.
        const TReply r = Exchange(MsgCustomerLogin, payload);
        if (!r.Arrived) {
            errorCode = ErrNetwork;
            continue; // only a network failure is worth another try
        }
        if (r.Code != MsgLoginOk) {
            errorCode = ReplyErrorCode(r);
            return false;
        }
        // Connected requires both bOnline and LoginKind to be 1 before it logs in again, so they
        // are set together and only after the server agreed.
        customer.bOnline = 1;
        LoginKind = 1;
        // Copied out of the record because later loads overwrite it with the server's version,
        // including password and type. A new login after a dropped link needs the values that were
        // accepted here.
        FLoginCustId = customer.CustId;
        FLoginHash = customer.password;
        FLoginType = customer.itype;
        return true;
    }
    return false;
}

bool TClientTrading::CustomerRelogin(TCustomerItem& customer, QString& msg)
{
    QByteArray payload;
    if (!SerializeRecord(customer, payload))
        return false;
    // One try only, and neither the stored login values nor bOnline are touched; the state from
    // CustomerLogin stays in force.
    const TReply r = Exchange(MsgCustomerRelogin, payload);
    if (!r.Arrived) {
        msg = NetworkText();
        return false;
    }
    if (r.Code != MsgLoginOk) {
        msg = ErrorText(ReplyErrorCode(r), Text(kReloginText), kLoginErrorTexts);
        return false;
    }
    return true;
}

bool TClientTrading::RegisterCustomer(TCustomerItem& customer, QString& msg)
{
    QByteArray payload;
    if (!SerializeRecord(customer, payload))
        return false;
    const TReply r = Exchange(MsgRegisterCustomer, payload);
    if (!r.Arrived) {
        msg = NetworkText();
        return false;
    }
    if (r.Code != MsgOk) {
        msg = ErrorText(ReplyErrorCode(r), Text(kRegisterText), kRegisterErrorTexts);
        return false;
    }
    // Read into a copy first: a reply that does not read leaves the form's record as it was.
    TCustomerItem created(nullptr);
    // The server has already answered MsgOk at this point, so false with the serialize text does
    // not mean that the registration was refused.
    if (!ReadRecord(created, r.Data)) {
        msg = ErrorText(ErrSerialize, Text(kSerializeText));
        return false;
    }
    // The server's record replaces the one that was sent, so the caller sees the fields as the
    // server returned them.
    created.AssignTo(customer);
    return true;
}

bool TClientTrading::ChangePassword(const QString& custId, uint8_t kind, const QString& newHash, QString& msg)
{
    TChangePasswordRec rec;
    rec.CustId = custId;
    rec.Kind = kind;
    rec.PasswordHash = newHash;
    // The record is 41 bytes with fixed places. For the identifier "ab", bytes 0 and 1 hold it,
    // zeros run to byte 19, the kind is byte 20, a 16-character hash fills 21 to 36 and zeros end
    // it.
    const TReply r = Exchange(MsgChangePassword, rec.ToBytes());
    if (!r.Arrived) {
        msg = NetworkText();
        return false;
    }
    if (r.Code != MsgOk) {
        msg = ErrorText(ReplyErrorCode(r), Text(kPasswordText), kPasswordErrorTexts);
        return false;
    }
    // A reconnect logs in again with the password now in force.
    if (LoginKind == 1 && custId.compare(FLoginCustId, Qt::CaseInsensitive) == 0)
        FLoginHash = newHash;
    return true;
}

bool TClientTrading::CheckReceipt(const TReply& reply, QString& msg) const
{
    TOrderReceiptRec receipt;
    // The data is read as a receipt under any reply code, because the reason for a refusal is
    // inside it. If it cannot be read there is no such number, and the general trade text is used.
    if (!TOrderReceiptRec::FromBytes(reply.Data, receipt)) {
        msg = ErrorText(ErrTradeUnknown, Text(kTradeUnknownText), kTradeErrorTexts);
        return false;
    }
    // Both signs are needed: MsgOk with a receipt that is not done still counts as a failure and
    // reports the receipt's error.
    if (reply.Code == MsgOk && receipt.IsDone())
        return true;
    msg = ErrorText(receipt.ErrorCode, Text(kTradeUnknownText), kTradeErrorTexts);
    return false;
}

bool TClientTrading::CancelPendingOrder(const TCustBillItem& bill, QString& msg)
{
    QByteArray payload;
    if (!SerializeRecord(bill, payload)) {
        msg = ErrorText(ErrSerialize, Text(kSerializeText));
        return false;
    }
    // Waits for the verdict, unlike the new and close orders, which are sent one way. The result
    // is therefore known when this method returns.
    const TReply r = Exchange(MsgCancelPendOrder, payload);
    if (!r.Arrived) {
        msg = NetworkText();
        return false;
    }
    return CheckReceipt(r, msg);
}

bool TClientTrading::ModifyOrder(const TCustBillItem& bill, QString& msg)
{
    QByteArray payload;
    if (!SerializeRecord(bill, payload)) {
        msg = ErrorText(ErrSerialize, Text(kSerializeText));
        return false;
    }
    const TReply r = Exchange(MsgModifyOrder, payload);
    if (!r.Arrived) {
        msg = NetworkText();
        return false;
    }
    // Same path as cancelling: the whole bill is sent, and only a done receipt under MsgOk gives
    // true.
    return CheckReceipt(r, msg);
}

bool TClientTrading::QueryBills(const TCustBill_Query& query, TCustBills& bills)
{
    QByteArray payload;
    if (!SerializeRecord(query, payload))
        return false;
    const TReply r = Exchange(MsgQueryBills, payload);
    // The answer may come under any of these four codes; its data is read the same way for each.
    // Other codes leave the caller's list alone.
    if (!Accepted(r, { MsgQueryBills, MsgQueryAccepted, MsgOpenBillsReplace, MsgPendBillsReplace }))
        return false;
    return ReplaceList(bills, r.Data, r.Code);
}

bool TClientTrading::QueryBillsByState(const QString& custId, int billState, TCustBills& bills)
{
    // Fields not set here keep what the query's constructor gave them. CustiType and subCust get
    // the same values as in QueryHistoryRange.
    TCustBill_Query query(nullptr);
    query.CustId = custId;
    query.BillState = billState;
    query.CustiType = -1;
    query.subCust = 1;
    return QueryBills(query, bills);
}

bool TClientTrading::QueryHistory(const TCustBill_Query& query, TCustHistorys& historys)
{
    QByteArray payload;
    if (!SerializeRecord(query, payload))
        return false;
    const TReply r = Exchange(MsgQueryHistory, payload);
    // Only a reply within the wait ends up here. One that comes after the wait was given up goes
    // to Receive, which drops it by its request id.
    return Accepted(r, { MsgQueryHistory }) && ReplaceList(historys, r.Data, r.Code);
}

bool TClientTrading::QueryHistoryRange(const QString& custId, int billState, double fromDate, double toDate,
    TCustHistorys& historys)
{
    TCustBill_Query query(nullptr);
    query.CustId = custId;
    query.BillState = billState;
    // The dates are passed on as they are; neither their order nor their range is checked here.
    query.dtStart = fromDate;
    query.dtEnd = toDate;
    query.CustiType = -1;
    query.subCust = 1;
    return QueryHistory(query, historys);
}

bool TClientTrading::QueryFunds(const TCustFund_Query& query, TCustFunds& funds)
{
    QByteArray payload;
    if (!SerializeRecord(query, payload))
        return false;
    const TReply r = Exchange(MsgQueryFunds, payload);
    // Both codes carry the fund list itself, so either is read straight into funds.
    return Accepted(r, { MsgQueryFunds, MsgQueryAccepted }) && ReplaceList(funds, r.Data, r.Code);
}

bool TClientTrading::QueryFundSummary(const TCustFund_Query& query, TCustFundSumms& fundSumms)
{
    QByteArray payload;
    if (!SerializeRecord(query, payload))
        return false;
    const TReply r = Exchange(MsgQueryFundSummary, payload);
    // Same pattern as QueryFunds with a request code of its own; a failed read leaves fundSumms as
    // it was.
    return Accepted(r, { MsgQueryFundSummary, MsgQueryAccepted }) && ReplaceList(fundSumms, r.Data, r.Code);
}

// ---- one-way messages

bool TClientTrading::SendOrder(uint16_t code, const TCustBillItem& bill, QString& msg)
{
    QByteArray payload;
    if (!SerializeRecord(bill, payload)) {
        msg = ErrorText(ErrSerialize, Text(kSerializeText));
        return false;
    }
    // A true result means sent, not filled. Receipts arrive later through Receive and go to the
    // active order dialog.
    if (!SendOneWay(code, payload)) {
        msg = NetworkText();
        return false;
    }
    return true;
}

bool TClientTrading::SendNewOrder(const TCustBillItem& bill, QString& msg)
{
    // The dialog should be active before the order goes out, since a receipt that finds no active
    // dialog is dropped.
    return SendOrder(MsgNewOrder, bill, msg);
}

bool TClientTrading::SendCloseOrder(const TCustBillItem& bill, QString& msg)
{
    return SendOrder(MsgCloseOrder, bill, msg);
}

bool TClientTrading::SendCloseAll(const QString& custId)
{
    // Only the account identifier is sent, not the bills to close, so the choice of bills is left
    // to the server.
    return SendOneWay(MsgCloseAll, IdPayload(custId));
}

bool TClientTrading::RequestAccountRefresh(const QString& custId)
{
    return SendOneWay(MsgAccountRefresh, IdPayload(custId));
}

bool TClientTrading::SendClientReady()
{
    return SendOneWay(MsgClientReady, {});
}

// ---- the active order dialog

void TClientTrading::SetActiveOrderDialog(IOrderReceiptSink* dialog)
{
    // Two pointers are kept for one dialog: the interface to call and the object that tells
    // whether it is still there. They have to change together.
    FActiveDialog = dialog;
    FActiveDialogObject = dialog ? dialog->ReceiptSinkObject() : nullptr;
}

IOrderReceiptSink* TClientTrading::ActiveOrderDialog() const
{
    // The object decides and the interface is returned. Use this method rather than FActiveDialog,
    // which may still hold an address when the object pointer is already null.
    return FActiveDialogObject ? FActiveDialog : nullptr;
}

void TClientTrading::ReleaseActiveOrderDialog(IOrderReceiptSink* dialog)
{
    // Clears only the caller's own entry: if dialog B became active before dialog A closes, A's
    // release leaves B in place.
    if (FActiveDialog == dialog)
        SetActiveOrderDialog(nullptr);
}

// ---- loads shared by replies and pushes

bool TClientTrading::LoadCustomer(const QByteArray& data, TCustomerItem& customer)
{
    // Parse into a copy: a malformed record leaves the live one as it was.
    TCustomerItem incoming(nullptr);
    if (!ReadRecord(incoming, data))
        return false;
    // The online flag is session state, but AssignTo would overwrite it with the incoming one.
    // Without this a refresh could turn it off, and Connected would then not log in again.
    const int online = customer.bOnline;
    incoming.AssignTo(customer);
    customer.bOnline = online;
    // Recalculated before the signal, so listeners see figures that go with the new record.
    customer.RecalcAccount(false);
    Q_EMIT OnCustomerChange(this);
    return true;
}

bool TClientTrading::LoadCompany(const QByteArray& data, TCompanyItem& company)
{
    TCompanyItem incoming(nullptr);
    if (!ReadRecord(incoming, data))
        return false;
    // The flag of the object in use is kept over the assignment, as for the customer.
    const int online = company.Online;
    incoming.AssignTo(company);
    company.Online = online;
    Q_EMIT OnCompanyChange(this);
    return true;
}

bool TClientTrading::LoadProducts(const QByteArray& data, TProducts& products)
{
    if (!ReplaceList(products, data, MsgGetProducts))
        return false;
    if (TickContainer) {
        // Held while the items are read by index and released at the end of the block, so slots of
        // OnProductsChange run without this lock.
        TQMLocker lock(products);
        for (int i = 0; i < products.Count(); ++i) {
            const TProductItem* p = products.GetItem(i);
            TickContainer->AddSymbol(p->Symbol, p->DSymbol, p->Pips, p->dUnit);
        }
    }
    Q_EMIT OnProductsChange(this);
    return true;
}

void TClientTrading::PushCustomer(const QByteArray& data)
{
    if (!Customer)
        return;
    TCustomerItem incoming(nullptr);
    // Read once here for the identifier alone; LoadCustomer reads the same bytes again for the
    // update.
    if (!ReadRecord(incoming, data))
        return;
    // Another account's record (a stray or late reply) must not overwrite ours.
    if (!SameId(Customer->CustId, incoming.CustId))
        return;
    LoadCustomer(data, *Customer);
}

void TClientTrading::PushCompany(const QByteArray& data)
{
    if (!Company)
        return;
    TCompanyItem incoming(nullptr);
    if (!ReadRecord(incoming, data))
        return;
    // Only the customer's own company; the root company is loaded by request only.
    const QString ownId = Customer && !Customer->CompId.isEmpty() ? Customer->CompId : Company->CompId;
    // The customer's CompId is preferred over the loaded company's. When the customer has moved
    // from A to B while Company still holds A, the record of B is accepted and that of A is not.
    // Without a customer, or with an empty CompId, the loaded company decides.
    if (!SameId(ownId, incoming.CompId))
        return;
    LoadCompany(data, *Company);
}

void TClientTrading::MergeBills(const QByteArray& data, TCustBills& target, bool clearFirst, bool pendingKind)
{
    TCustBills incoming(pendingKind);
    if (!ReadList(incoming, data))
        return; // a payload that does not read changes nothing
    {
        // Clearing and merging share one lock, so another thread that takes it never finds the
        // list empty halfway. With clearFirst, a valid payload without records leaves the target
        // empty; without it, the old bills stay.
        TQMLocker lock(target);
        if (clearFirst)
            target.Clear();
        target.Merge(incoming);
    }
    // Emitted after the lock is released; pendingKind has to match the target, as it also selects
    // the signal.
    Q_EMIT(pendingKind ? OnPendBillsChange(this) : OnOpenBillsChange(this));
}

void TClientTrading::ReplaceOpenBills(const QByteArray& data)
{
    TCustBills incoming(false);
    if (!ReadList(incoming, data))
        return; // keep the good list rather than swap in a partial one
    {
        // Reading is finished before the lock is taken, so other users of the list wait only for
        // the copy.
        TQMLocker lock(*OpenBills);
        OpenBills->Assign(incoming);
    }
    Q_EMIT OnOpenBillsChange(this);
}

void TClientTrading::ReplaceHistory(const QByteArray& data, bool append)
{
    TCustHistorys incoming;
    // If the data breaks inside the fifth record, Count is 5 and four are appended. If it fails
    // before any record was added, Count is 0, the limit is -1 and the loop does not run. A
    // replacement accepts no partial data at all.
    const bool complete = ReadList(incoming, data);
    if (!append && !complete)
        return;
    // Appending keeps every record that read in full; a half-read one is dropped.
    const int usable = complete ? incoming.Count() : incoming.Count() - 1;
    {
        TQMLocker lock(*Historys);
        if (!append)
            Historys->Clear();
        for (int i = 0; i < usable; ++i)
            incoming.GetItem(i)->AssignTo(*Historys->Add());
    }
    Q_EMIT OnHistoryChange(this);
}

void TClientTrading::AppendMails(const QByteArray& data)
{
    TMails incoming;
    // Mails are only ever added here, so whole records before a break are worth keeping, counted
    // as in ReplaceHistory.
    const bool complete = incoming.ReadFromBuf(data.constData(), data.size(), false, false);
    const int usable = complete ? incoming.Count() : incoming.Count() - 1;
    for (int i = 0; i < usable; ++i)
        incoming.GetItem(i)->AssignTo(*Mails->Add());
    // Emitted even when nothing was added, so listeners should not rely on a new mail.
    Q_EMIT OnMailsChange(this);
}

void TClientTrading::HandReceipt(const QByteArray& data)
{
    TOrderReceiptRec receipt;
    if (!TOrderReceiptRec::FromBytes(data, receipt))
        return;
    // Asked for at the moment of delivery, since the dialog may have closed while the order was
    // under way. The receipt is then dropped.
    if (IOrderReceiptSink* dialog = ActiveOrderDialog())
        dialog->OrderReceipt(receipt);
}

// ---- dispatch of pushes and late replies

void TClientTrading::Receive(uint16_t code, const QByteArray& data)
{
    // Qt does not support exceptions that leave a slot, and the signals emitted below can run
    // foreign slots directly. Whatever they throw ends here as a log line, and the next message is
    // handled normally.
    try {
        switch (code) {
        case MsgTerminate:
            Q_EMIT OnTerminate();
            break;
        case MsgGetCustomer:
            PushCustomer(data);
            break;
        case MsgGetCompany:
            PushCompany(data);
            break;
        case MsgGetProducts:
            // The session's lists are optional: while one is not set, its messages are ignored,
            // here and in the cases below.
            if (Products)
                LoadProducts(data, *Products);
            break;
        case MsgGetSysParams:
            if (SYSParams)
                ReplaceList(*SYSParams, data, code);
            break;
        case MsgOpenBillsChanged:
            // A change is merged into the bills already held, whereas the replace message below
            // swaps the whole list.
            if (OpenBills)
                MergeBills(data, *OpenBills, false, false);
            break;
        case MsgOpenBillsReplace:
            if (OpenBills)
                ReplaceOpenBills(data);
            break;
        case MsgPendBillsChanged:
            if (PendBills)
                MergeBills(data, *PendBills, false, true);
            break;
        case MsgPendBillsReplace:
            // Same routine as for changes, but clearFirst is true, which turns the merge into a
            // replacement.
            if (PendBills)
                MergeBills(data, *PendBills, true, true);
            break;
        case MsgHistoryAppend:
            if (Historys)
                ReplaceHistory(data, true);
            break;
        case MsgQueryHistory:
            // Only a push replaces the list. A reply whose query gave up (the
            // statement's, say) holds another range than the window asked for.
            if (FClient->ReceivingRequestId() != 0) {
                DebugLog(QStringLiteral("TClientTrading: late history reply %1 dropped")
                             .arg(FClient->ReceivingRequestId()));
                break;
            }
            if (Historys)
                ReplaceHistory(data, false);
            break;
        // The four codes carry the same receipt layout and are not told apart any further.
        case MsgOrderReceipt1:
        case MsgOrderReceipt2:
        case MsgOrderReceipt3:
        case MsgOrderReceipt4:
            HandReceipt(data);
            break;
        case MsgMails:
            if (Mails)
                AppendMails(data);
            break;
        case MsgNotify:
            Q_EMIT OnNotify(data);
            break;
        default:
            // Unknown codes are ignored without a log entry.
            break;
        }
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("TClientTrading.Receive %1 failed: %2").arg(code).arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        DebugLog(QStringLiteral("TClientTrading.Receive %1 failed").arg(code));
    }
}

void TClientTrading::Connected()
{
    // The first connect of a login has LoginKind 0 and sends nothing.
    if (LoginKind != 1 || !Customer || Customer->bOnline != 1 || FRelogging)
        return;
    // CustomerRelogin waits for its reply, and another connect may be reported meanwhile. The flag
    // makes that nested call return instead of starting a second login.
    FRelogging = true;
    TCustomerItem relogin(nullptr);
    // Works on a copy, so the live record keeps its fields. The three login values then replace
    // those of the record, which the server's loads may have changed since the login.
    Customer->AssignTo(relogin);
    relogin.CustId = FLoginCustId;
    relogin.password = FLoginHash;
    relogin.itype = FLoginType;
    QString ignored;
    CustomerRelogin(relogin, ignored);
    FRelogging = false;
}
