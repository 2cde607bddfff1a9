#pragma once
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <initializer_list>

class IOrderReceiptSink;
class TClientConfig;
class TCompanyItem;
class TCompParams;
class TCustBill_Query;
class TCustBillItem;
class TCustBills;
class TCustFund_Query;
class TCustFunds;
class TCustFundSumms;
class TCustHistorys;
class TCustomerItem;
class TIPClientTrading;
class TMails;
class TProducts;
class TSYSParams;
class TSYSResources;
class TTickContainer;

// The trading session: typed requests by message code, dispatch of what the
// server sends unasked, and the order dialog waiting for a receipt.
// The record lists belong to the data module; the session only fills them.
class TClientTrading final : public QObject {
    Q_OBJECT
public:
    explicit TClientTrading(QObject* owner = nullptr);
    ~TClientTrading() override;

    TIPClientTrading* Client() const { return FClient; }

    // Copied into the client before every connect.
    int ReplyTimeout = 5000;
    // 0 until a customer login succeeded, then 1.
    uint8_t LoginKind = 0;

    // References set by the data module; not owned.
    TClientConfig* Config = nullptr;
    TCompParams* CompParams = nullptr;
    TProducts* Products = nullptr;
    TCompanyItem* Company = nullptr;
    TCustomerItem* Customer = nullptr;
    TSYSParams* SYSParams = nullptr;
    TSYSResources* Resources = nullptr;
    TCustBills* OpenBills = nullptr;
    TCustBills* PendBills = nullptr;
    TCustHistorys* Historys = nullptr;
    TMails* Mails = nullptr;
    // The quote feed; every loaded product is registered with it.
    TTickContainer* TickContainer = nullptr;

    // Connection.
    void SetConnected(bool value);
    bool IsConnected() const;

    // Requests with a reply.
    bool GetSysParams(TSYSParams& params, QString& msg);
    bool GetCompany(const QString& compId, TCompanyItem& company, QString& msg);
    bool GetCustomer(const QString& custId, TCustomerItem& customer, QString& msg);
    bool GetProducts(TProducts& products, QString& msg);
    bool GetCompParams(const QString& compId, TCompParams& compParams, QString& msg);
    bool CustomerLogin(TCustomerItem& customer, int& errorCode);
    bool CustomerRelogin(TCustomerItem& customer, QString& msg);
    bool RegisterCustomer(TCustomerItem& customer, QString& msg);
    bool ChangePassword(const QString& custId, uint8_t kind, const QString& newHash, QString& msg);
    bool CancelPendingOrder(const TCustBillItem& bill, QString& msg);
    bool ModifyOrder(const TCustBillItem& bill, QString& msg);
    bool QueryBills(const TCustBill_Query& query, TCustBills& bills);
    bool QueryBillsByState(const QString& custId, int billState, TCustBills& bills);
    bool QueryHistory(const TCustBill_Query& query, TCustHistorys& historys);
    bool QueryHistoryRange(const QString& custId, int billState, double fromDate, double toDate,
        TCustHistorys& historys);
    bool QueryFunds(const TCustFund_Query& query, TCustFunds& funds);
    bool QueryFundSummary(const TCustFund_Query& query, TCustFundSumms& fundSumms);

    // One-way messages.
    bool SendNewOrder(const TCustBillItem& bill, QString& msg);
    bool SendCloseOrder(const TCustBillItem& bill, QString& msg);
    bool SendCloseAll(const QString& custId);
    bool RequestAccountRefresh(const QString& custId);
    bool SendClientReady();

    // The order dialog that receives receipts; held weakly.
    void SetActiveOrderDialog(IOrderReceiptSink* dialog);
    IOrderReceiptSink* ActiveOrderDialog() const;
    // Clears the registration only when Dialog is still the registered one.
    void ReleaseActiveOrderDialog(IOrderReceiptSink* dialog);

    // The user text of an error code: the table's text, else Default. Kind
    // names the class that keeps defaults of that kind of failure apart.
    QString ErrorText(int code, const QString& defaultText, const QString& kind = QString()) const;

    // Longest record a request may carry.
    static constexpr int RequestBufferSize = 8187;

Q_SIGNALS:
    void OnCompanyChange(TClientTrading* sender);
    void OnCustomerChange(TClientTrading* sender);
    void OnProductsChange(TClientTrading* sender);
    void OnOpenBillsChange(TClientTrading* sender);
    void OnPendBillsChange(TClientTrading* sender);
    void OnHistoryChange(TClientTrading* sender);
    void OnMailsChange(TClientTrading* sender);
    void OnNotify(const QByteArray& data);
    // Server push 108: the main window ends the program (connect queued).
    void OnTerminate();
    // The trading link dropped.
    void OnLinkDropped();

private:
    struct TReply {
        bool Arrived = false;
        uint16_t Code = 0;
        QByteArray Data;
    };

    TReply Exchange(uint16_t code, const QByteArray& payload);
    bool SendOneWay(uint16_t code, const QByteArray& payload);
    static bool Accepted(const TReply& reply, std::initializer_list<uint16_t> codes);
    // Code of an error reply; 10001 when it carries fewer than 4 bytes.
    static int ReplyErrorCode(const TReply& reply);
    QString NetworkText() const;
    bool CheckReceipt(const TReply& reply, QString& msg) const;
    bool SendOrder(uint16_t code, const TCustBillItem& bill, QString& msg);

    void Receive(uint16_t code, const QByteArray& data);
    void Connected();
    bool LoadCustomer(const QByteArray& data, TCustomerItem& customer);
    bool LoadCompany(const QByteArray& data, TCompanyItem& company);
    bool LoadProducts(const QByteArray& data, TProducts& products);
    void PushCustomer(const QByteArray& data);
    void PushCompany(const QByteArray& data);
    void MergeBills(const QByteArray& data, TCustBills& target, bool clearFirst, bool pendingKind);
    void ReplaceOpenBills(const QByteArray& data);
    void ReplaceHistory(const QByteArray& data, bool append);
    void AppendMails(const QByteArray& data);
    void HandReceipt(const QByteArray& data);

    TIPClientTrading* FClient = nullptr;
    QPointer<QObject> FActiveDialogObject;
    IOrderReceiptSink* FActiveDialog = nullptr;
    // What the customer logged in with, for the re-login after a reconnect;
    // later customer records from the server do not change it.
    QString FLoginCustId;
    QString FLoginHash;
    int FLoginType = 0;
    bool FRelogging = false;
};
