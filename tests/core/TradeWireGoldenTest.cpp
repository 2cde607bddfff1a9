// The trading connection against a peer written here from the wire format
// alone: frames cut at "SendOK", bodies inflated with zlib directly, request
// id and code read by hand, and every message code a literal number. The
// simulated server shares the client's codec, records and code table, so a
// misreading common to both shows only here.
#include "AppDMTestUtil.h"
#include "SessionWiring.h"
#include "NetTestUtil.h"
#include "UClientConfig.h"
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

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>

namespace {

// Id 0 marks a message that belongs to no request, such as a one-way send or a push. A request
// carries another id, and its reply repeats it.
struct TWireMessage {
    quint32 Id = 0;
    quint16 Code = 0;
    QByteArray Payload;
};

// One trading link: u32 little-endian plain length and a zlib stream, then
// "SendOK"; the plain message is u32 request id, u16 code, payload.
class TRawTradePeer final {
public:
    TRawTradePeer()
    {
        // Port 0 lets the system choose a free port, so Port() has to be asked for it afterwards.
        // The handlers capture this, so the peer must not be moved.
        FServer.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        QObject::connect(&FServer, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = FServer.nextPendingConnection()) {
                // Send writes to the newest connection. When the probe test opens its own link
                // beside the session's, replies go to the probe from then on.
                FSocket = s;
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] { Read(s->readAll()); });
            }
        });
    }
    quint16 Port() const { return FServer.serverPort(); }

    // Answers each message; unset: silence.
    std::function<void(const TWireMessage&)> OnMessage;
    QList<TWireMessage> Received;
    int KeepAlives = 0;

    // Builds one frame the way Read takes it apart. The length prefix counts the plain message
    // with its six header bytes, so an empty payload gives a length of 6. A failed assertion
    // leaves this method without sending, and the caller then sees the missing message.
    void Send(quint32 id, quint16 code, const QByteArray& payload)
    {
        QByteArray plain(6, '\0');
        qToLittleEndian<quint32>(id, plain.data());
        qToLittleEndian<quint16>(code, plain.data() + 4);
        plain += payload;
        // compressBound gives the largest size the stream can need. compress then puts the real
        // size into packed, and the resize below cuts off the spare bytes, which would otherwise
        // travel as part of the frame.
        uLongf packed = compressBound(uLong(plain.size()));
        QByteArray body(4 + qsizetype(packed), '\0');
        qToLittleEndian<quint32>(quint32(plain.size()), body.data());
        ASSERT_EQ(compress(reinterpret_cast<Bytef*>(body.data() + 4), &packed,
                      reinterpret_cast<const Bytef*>(plain.constData()), uLong(plain.size())),
            Z_OK);
        body.resize(4 + qsizetype(packed));
        // Frames are cut at the first "SendOK", and compressed bytes could contain that text by
        // chance. Such a frame would be split in the wrong place, so the test stops here instead.
        ASSERT_FALSE(body.contains("SendOK"));
        ASSERT_TRUE(FSocket);
        FSocket->write(body + "SendOK");
    }
    void Reply(const TWireMessage& to, quint16 code, const QByteArray& payload) { Send(to.Id, code, payload); }

private:
    // TCP may deliver half a frame or several at once. FIn keeps the unfinished tail for the next
    // call, and the loop takes out each complete frame in order of arrival.
    void Read(const QByteArray& bytes)
    {
        FIn += bytes;
        for (qsizetype end = FIn.indexOf("SendOK"); end >= 0; end = FIn.indexOf("SendOK")) {
            const QByteArray body = FIn.left(end);
            // The frame and its six-byte end mark leave the buffer before the handler runs, so a
            // handler that lets more bytes arrive does not meet the same frame again.
            FIn.remove(0, end + 6);
            // A lone carriage return is a keep-alive and not a message. It is counted apart, so
            // that it cannot upset the tests that expect exactly one received message.
            if (body == "\r") {
                ++KeepAlives;
                continue;
            }
            TWireMessage m;
            ASSERT_TRUE(Decode(body, m)) << body.toHex().constData();
            Received.append(m);
            if (OnMessage)
                OnMessage(m);
        }
    }

    // Refuses a body that is too short for its length prefix, does not inflate, inflates to
    // another length than the prefix says, or holds less than the six-byte header. On false, m is
    // left as it was.
    static bool Decode(const QByteArray& body, TWireMessage& m)
    {
        if (body.size() < 4)
            return false;
        // uncompress takes the buffer size in plainLen and returns the number of bytes written
        // there. A longer stream fails for want of room, and a shorter one is caught by comparing
        // plainLen with the buffer size.
        uLongf plainLen = qFromLittleEndian<quint32>(body.constData());
        QByteArray plain(qsizetype(plainLen), '\0');
        if (uncompress(reinterpret_cast<Bytef*>(plain.data()), &plainLen,
                reinterpret_cast<const Bytef*>(body.constData() + 4), uLong(body.size() - 4))
                != Z_OK
            || plainLen != uLongf(plain.size()) || plain.size() < 6)
            return false;
        m.Id = qFromLittleEndian<quint32>(plain.constData());
        m.Code = qFromLittleEndian<quint16>(plain.constData() + 4);
        m.Payload = plain.mid(6);
        return true;
    }

    QTcpServer FServer;
    // Becomes null when the socket is destroyed, so Send can fail its assertion instead of using a
    // dead pointer.
    QPointer<QTcpSocket> FSocket;
    QByteArray FIn;
};

// Lets a record write itself into a buffer of at most 8192 bytes and keeps the part used. This is
// the program's own writer, so payloads made here prove codes and routing but not the field layout
// of the records.
template <class R> QByteArray Bytes(const R& rec)
{
    QByteArray b(8192, '\0');
    qsizetype len = 0;
    EXPECT_TRUE(const_cast<R&>(rec).WriteObjectToBuf(b.data(), b.size(), len));
    b.resize(len);
    return b;
}

// OrderNo "B1", price 1.5, status 5001, error 0.
const QByteArray kDoneReceipt = QByteArray::fromHex("423100000000000000000000"
                                                    "000000000000f83f"
                                                    "8913"
                                                    "0000");

// Takes the place of the order dialog and keeps the receipts in order of arrival, so an index into
// Got tells which push brought it.
class TReceipts final : public QObject, public IOrderReceiptSink {
public:
    QObject* ReceiptSinkObject() override { return this; }
    void OrderReceipt(const TOrderReceiptRec& r) override { Got.append(r); }
    QList<TOrderReceiptRec> Got;
};

class TradeWireGoldenTest : public ::testing::Test, protected TSessionLists {
protected:
    // The peer is already listening when this runs, because members are built before SetUp. Host
    // and port must be in the configuration before SetConnected, which opens the link.
    void SetUp() override
    {
        Config.KVX_Host = QStringLiteral("127.0.0.1");
        Config.Trade_Port = Peer.Port();
        WireSession(Session);
        Session.ReplyTimeout = 3000;
        Customer.CustId = QStringLiteral("C1");
        Customer.CompId = QStringLiteral("D1");
        Company.CompId = QStringLiteral("D1");
        Session.SetConnected(true);
        ASSERT_TRUE(Session.IsConnected());
    }

    // Declared before Session and so destroyed after it: the session closes its link while the
    // other end still exists.
    TRawTradePeer Peer;
    TClientTrading Session;
};

} // namespace

// Runs each request against a peer that answers with a chosen code. Rows come mostly in pairs, one
// with a code the request accepts and one with a code that belongs to something else. The same
// company bytes are accepted under 2001 and refused under 101, so the code decides and not the
// body.
TEST_F(TradeWireGoldenTest, RequestsGoOutUnderTheirCodesAndAcceptOnlyTheirReplyCodes)
{
    QString msg;
    int errorCode = 0;
    TCustomerItem customer;
    customer.CustId = QStringLiteral("C1");
    TCompanyItem company;
    company.CompId = QStringLiteral("D1");
    TCustBillItem bill;
    bill.BillId = QStringLiteral("B1");
    TCustBill_Query billQuery;
    TCustFund_Query fundQuery;
    TCustBills bills(false);
    TCustHistorys historys;
    TCustFunds funds;
    TCustFundSumms summs;
    // The bytes 23 4e 00 00 are the little-endian form of 0x4E23, which is 20003.
    const QByteArray refusal = QByteArray::fromHex("234e0000"); // error code 20003
    using TCall = std::function<bool()>;
    // The calls are kept as functions so that the table can run one request several times with
    // different replies. They share the local records above, which therefore must outlive the
    // loop.
    const TCall sysParams = [&] { return Session.GetSysParams(Params, msg); };
    const TCall getCompany = [&] { return Session.GetCompany(QStringLiteral("D1"), Company, msg); };
    const TCall getCustomer = [&] { return Session.GetCustomer(QStringLiteral("C1"), Customer, msg); };
    const TCall products = [&] { return Session.GetProducts(Products, msg); };
    const TCall compParams = [&] { return Session.GetCompParams(QStringLiteral("D1"), CompParams, msg); };
    const TCall login = [&] { return Session.CustomerLogin(customer, errorCode); };
    const TCall relogin = [&] { return Session.CustomerRelogin(customer, msg); };
    const TCall registration = [&] { return Session.RegisterCustomer(customer, msg); };
    const TCall password = [&] { return Session.ChangePassword(QStringLiteral("C1"), 0, QStringLiteral("x"), msg); };
    const TCall cancel = [&] { return Session.CancelPendingOrder(bill, msg); };
    const TCall modify = [&] { return Session.ModifyOrder(bill, msg); };
    const TCall queryBills = [&] { return Session.QueryBills(billQuery, bills); };
    const TCall queryHistory = [&] { return Session.QueryHistory(billQuery, historys); };
    const TCall queryFunds = [&] { return Session.QueryFunds(fundQuery, funds); };
    const TCall fundSummary = [&] { return Session.QueryFundSummary(fundQuery, summs); };
    // WireCode is what the client must send, ReplyCode what the peer answers, and Ok whether the
    // call may accept it. Several requests take more than one code: bills pass under 6021, 106,
    // 6030 and 6031, while history passes under 6022 but not under 106.
    const struct {
        const char* Name;
        TCall Call;
        quint16 WireCode;
        quint16 ReplyCode;
        QByteArray ReplyPayload;
        bool Ok;
    } cases[] = {
        { "system parameters", sysParams, 2041, 2041, {}, true },
        { "system parameters, other reply", sysParams, 2041, 2012, {}, false },
        { "company", getCompany, 2001, 2001, Bytes(company), true },
        { "company, other reply", getCompany, 2001, 101, Bytes(company), false },
        { "customer", getCustomer, 301, 301, Bytes(customer), true },
        { "customer, other reply", getCustomer, 301, 2001, Bytes(customer), false },
        { "products", products, 2012, 2012, {}, true },
        { "products, other reply", products, 2012, 2041, {}, false },
        { "company parameters", compParams, 2501, 2501, {}, true },
        { "company parameters, other reply", compParams, 2501, 106, {}, false },
        { "login", login, 306, 103, {}, true },
        { "login refused", login, 306, 101, refusal, false },
        { "re-login", relogin, 307, 103, {}, true },
        { "re-login, other reply", relogin, 307, 101, refusal, false },
        { "registration", registration, 303, 101, Bytes(customer), true },
        { "registration, other reply", registration, 303, 103, refusal, false },
        { "password change", password, 20, 101, {}, true },
        { "password change, other reply", password, 20, 103, refusal, false },
        { "cancel pending order", cancel, 5203, 101, kDoneReceipt, true },
        { "modify order", modify, 5205, 101, kDoneReceipt, true },
        { "modify order, other reply", modify, 5205, 100, kDoneReceipt, false },
        { "bills", queryBills, 6021, 6021, {}, true },
        { "bills as accepted", queryBills, 6021, 106, {}, true },
        { "bills as open replace", queryBills, 6021, 6030, {}, true },
        { "bills as pending replace", queryBills, 6021, 6031, {}, true },
        { "bills, other reply", queryBills, 6021, 101, {}, false },
        { "history", queryHistory, 6022, 6022, {}, true },
        { "history, other reply", queryHistory, 6022, 106, {}, false },
        { "funds", queryFunds, 6003, 6003, {}, true },
        { "funds as accepted", queryFunds, 6003, 106, {}, true },
        { "funds, other reply", queryFunds, 6003, 6001, {}, false },
        { "fund summary", fundSummary, 6001, 6001, {}, true },
        { "fund summary as accepted", fundSummary, 6001, 106, {}, true },
        { "fund summary, other reply", fundSummary, 6001, 6003, {}, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Peer.Received.clear();
        // The handler refers to the current row, so it is set anew in each pass and before the
        // call, which needs the answer to return.
        Peer.OnMessage = [&](const TWireMessage& m) { Peer.Reply(m, c.ReplyCode, c.ReplyPayload); };
        EXPECT_EQ(c.Call(), c.Ok);
        // Exactly one message must have gone out, so a refused reply does not make the client ask
        // again. No wait is needed, since the peer has to read the request before it can answer.
        ASSERT_EQ(Peer.Received.size(), 1);
        EXPECT_EQ(Peer.Received[0].Code, c.WireCode);
        EXPECT_NE(Peer.Received[0].Id, 0u);
    }
}

// One-way sends must succeed although the peer stays silent: OnMessage is not set until the probe
// part. They carry id 0, because no reply will be matched to them.
TEST_F(TradeWireGoldenTest, OneWayMessagesAndTheProbe)
{
    QString msg;
    TCustBillItem bill;
    using TCall = std::function<bool()>;
    const struct {
        const char* Name;
        TCall Call;
        quint16 WireCode;
        QByteArray Payload; // checked when not null
    } cases[] = {
        { "new order", [&] { return Session.SendNewOrder(bill, msg); }, 5301, {} },
        { "close order", [&] { return Session.SendCloseOrder(bill, msg); }, 5304, {} },
        { "close all", [&] { return Session.SendCloseAll(QStringLiteral("C1")); }, 5307, "C1" },
        { "account refresh", [&] { return Session.RequestAccountRefresh(QStringLiteral("C1")); }, 323, "C1" },
        { "client ready", [&] { return Session.SendClientReady(); }, 6501, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Peer.Received.clear();
        ASSERT_TRUE(c.Call());
        // The send can return before the peer has read anything, so the test has to wait for the
        // message here, unlike with requests.
        ASSERT_TRUE(WaitUntil([this] { return !Peer.Received.isEmpty(); }));
        EXPECT_EQ(Peer.Received[0].Code, c.WireCode);
        EXPECT_EQ(Peer.Received[0].Id, 0u);
        // An empty initialiser gives a null array and skips the check, while "" is empty but not
        // null. The new order row therefore leaves its payload unchecked, and the client ready row
        // demands that there is none.
        if (!c.Payload.isNull())
            EXPECT_EQ(Peer.Received[0].Payload, c.Payload);
    }

    TIPClientTrading probe;
    // The peer can read only compressed bodies, so the probe has to be set to the same form before
    // it connects.
    probe.Compressed = true;
    probe.ReplyTimeout = 1000;
    Peer.Received.clear();
    // The probe sends code 0xFFFF with 1024 zero bytes and is content with an empty reply under
    // the same code and id.
    Peer.OnMessage = [&](const TWireMessage& m) { Peer.Reply(m, 0xFFFF, {}); };
    quint32 ms = 0;
    EXPECT_TRUE(probe.ProbeHost(QStringLiteral("127.0.0.1"), Peer.Port(), ms));
    ASSERT_EQ(Peer.Received.size(), 1);
    EXPECT_EQ(Peer.Received[0].Code, 0xFFFF);
    EXPECT_EQ(Peer.Received[0].Payload, QByteArray(1024, '\0'));
}

// Sends each push code to a connected session and waits for its visible effect: a signal, a
// changed list or record, or a receipt in the dialog.
TEST_F(TradeWireGoldenTest, PushCodesReachTheirHandlers)
{
    TReceipts dialog;
    // The dialog has to be registered before the receipt codes are pushed, since the session hands
    // them to the active one.
    Session.SetActiveOrderDialog(&dialog);
    TCustomerItem customer;
    customer.CustId = QStringLiteral("C1");
    customer.Balance = 77;
    TCompanyItem company;
    company.CompId = QStringLiteral("D1");
    company.QtyList = QStringLiteral("1;2");
    TSYSParamItem param;
    param.ParamId = QStringLiteral("X");
    TCustBillItem open;
    open.BillId = QStringLiteral("B1");
    open.State = 1;
    TCustBillItem pending;
    pending.BillId = QStringLiteral("B2");
    pending.State = 2;
    TCustHistoryItem closed;
    TMailItem mail;

    // These are running totals over the whole table, and the rows compare them exactly. The order
    // of the rows therefore matters: 5105 brings opens to 1 with one bill in the list, then an
    // empty 6030 brings it to 2 and the list back to none. A signal sent twice would fail its row.
    int terminated = 0, customers = 0, companies = 0, productLists = 0, opens = 0, pendings = 0, histories = 0,
        mails = 0, notes = 0;
    QObject::connect(&Session, &TClientTrading::OnTerminate, [&] { ++terminated; });
    QObject::connect(&Session, &TClientTrading::OnCustomerChange, [&] { ++customers; });
    QObject::connect(&Session, &TClientTrading::OnCompanyChange, [&] { ++companies; });
    QObject::connect(&Session, &TClientTrading::OnProductsChange, [&] { ++productLists; });
    QObject::connect(&Session, &TClientTrading::OnOpenBillsChange, [&] { ++opens; });
    QObject::connect(&Session, &TClientTrading::OnPendBillsChange, [&] { ++pendings; });
    QObject::connect(&Session, &TClientTrading::OnHistoryChange, [&] { ++histories; });
    QObject::connect(&Session, &TClientTrading::OnMailsChange, [&] { ++mails; });
    QObject::connect(&Session, &TClientTrading::OnNotify, [&] { ++notes; });

    const struct {
        quint16 Code;
        QByteArray Payload;
        std::function<bool()> Done;
    } cases[] = {
        { 108, {}, [&] { return terminated == 1; } },
        { 301, Bytes(customer), [&] { return customers == 1 && Customer.Balance == 77; } },
        { 2001, Bytes(company), [&] { return companies == 1 && Company.QtyList == "1;2"; } },
        { 2012, {}, [&] { return productLists == 1; } },
        { 2041, Bytes(param), [&] { return Params.Count() == 1; } },
        { 5105, Bytes(open), [&] { return opens == 1 && OpenBills.Count() == 1; } },
        { 6030, {}, [&] { return opens == 2 && OpenBills.Count() == 0; } },
        { 5106, Bytes(pending), [&] { return pendings == 1 && PendBills.Count() == 1; } },
        { 6031, {}, [&] { return pendings == 2 && PendBills.Count() == 0; } },
        { 5108, Bytes(closed), [&] { return histories == 1 && Historys.Count() == 1; } },
        { 6022, {}, [&] { return histories == 2 && Historys.Count() == 0; } },
        { 6514, Bytes(mail), [&] { return mails == 1 && Mails.Count() == 1; } },
        { 6600, "note", [&] { return notes == 1; } },
        { 5302, kDoneReceipt, [&] { return dialog.Got.size() == 1; } },
        { 5303, kDoneReceipt, [&] { return dialog.Got.size() == 2; } },
        { 5305, kDoneReceipt, [&] { return dialog.Got.size() == 3; } },
        { 5306, kDoneReceipt, [&] { return dialog.Got.size() == 4; } },
    };
    for (const auto& c : cases) {
        // Id 0 makes this a push and not a reply. Each one is waited for before the next is sent,
        // so a failure can be laid to the code printed with it.
        Peer.Send(0, c.Code, c.Payload);
        EXPECT_TRUE(WaitUntil(c.Done)) << c.Code;
    }
    // Four different codes carried the same receipt, and all four reached the one dialog. The
    // first is looked at in detail: 42 31 is "B1", and 89 13 is status 5001, which counts as done.
    ASSERT_EQ(dialog.Got.size(), 4);
    EXPECT_EQ(dialog.Got[0].OrderNo, "B1");
    EXPECT_EQ(dialog.Got[0].Price, 1.5);
    EXPECT_TRUE(dialog.Got[0].IsDone());
}

namespace {

// Logs in through the whole data module against the raw peer and looks for the password hash in
// the bytes that were sent. The expected hashes come from outside the program, so a change in
// trimming, encoding or letter case shows here.
class LoginHashOnTheWire : public AppDMFixture {
protected:
    // The 306 request's payload for a debug login with Password.
    QByteArray LoginPayload(const QString& password)
    {
        // The peer comes first because its port goes into the configuration file, and that file
        // has to exist before the data module is created.
        TRawTradePeer peer;
        WriteDistribution(AppDir(), [](TSoftDistribution&) { });
        WriteTextFile(AppDir() + "/CntConfig.ini",
            QStringLiteral("[SvrConfig]\nKVX_Host=127.0.0.1\nTrade_Port=%1\n").arg(peer.Port()).toLatin1());
        DebugMode = true;
        TAppDM& dm = CreateDM();
        QByteArray payload;
        // Each message is answered with 103, the code that accepts a login, but only the payload
        // of 306 is kept. Other requests made during the login may not overwrite it.
        peer.OnMessage = [&](const TWireMessage& m) {
            if (m.Code == 306)
                payload = m.Payload;
            peer.Reply(m, 103, {});
        };
        int line = 0, server = 0;
        QString msg;
        EXPECT_TRUE(dm.Login(QStringLiteral("C1001"), password, 0, line, server, msg)) << msg.toStdString();
        // Destroys the data module while the peer is still alive. It also lets a test call this
        // method again for the next password with a new module and a new peer.
        FDM.reset();
        return payload;
    }

    // A 16-character string field: its length, then the text.
    static QByteArray Field(const char* hash) { return QByteArray("\x10\0\0\0", 4) + hash; }
};

} // namespace

TEST_F(LoginHashOnTheWire, FirstSixteenHexDigitsOfTheMd5OfTheTrimmedUpperCasedBytes)
{
    // Blanks are cut at both ends only: " abc " is hashed as "ABC", while "pass word" keeps its
    // inner blank. Letters are raised in the encoded bytes, so the two bytes d6 d0 of the Chinese
    // character pass unchanged.
    const struct {
        QString Password;
        const char* Hash; // md5 of the bytes named, worked out apart from the program
    } cases[] = {
        { QStringLiteral("123456"), "e10adc3949ba59ab" },                 // "123456"
        { QStringLiteral(" abc "), "902fbdd2b1df0c4f" },                  // "ABC"
        { QStringLiteral("pass word"), "1798195614875e33" },              // "PASS WORD"
        { QString::fromUtf8("pass中w0rd"), "dd344d9f4e11c358" },          // 50 41 53 53 d6 d0 57 30 52 44
    };
    for (const auto& c : cases) {
        const QByteArray payload = LoginPayload(c.Password);
        // Searching for the length 16 together with the text proves that the field holds just half
        // of the 32 digits; a full hash would carry another length.
        EXPECT_TRUE(payload.contains(Field(c.Hash))) << c.Hash << " in " << payload.toHex().constData();
    }
}

// GBK 81 61: the trail byte is an ASCII letter and is upper-cased to 81 41.
TEST_F(LoginHashOnTheWire, UpperCasesTheAsciiLettersOfTheEncodedBytes)
{
    // The text must be encoded first and upper-cased afterwards. Upper-casing the Unicode text
    // would leave this character alone and give a different hash.
    const QByteArray payload = LoginPayload(QString(QChar(0x4E64))); // GBK 81 61
    EXPECT_TRUE(payload.contains(Field("6830e011e4f9c4e0"))) << payload.toHex().constData();
}
