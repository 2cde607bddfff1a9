/*
 * Pins down the byte layout of the trading records, so that a change to a field's name, order or
 * type shows up as a failed comparison. One test checks field names and order through the static
 * property tables. The golden tests build the expected bytes by hand from a separate field list,
 * compare them with what the record writes, and for products and customers feed those same bytes
 * to the reader. The remaining tests cover the column definitions of the statement tables and the
 * display names of fund kinds. The tests share no mutable state and can run in any order.
 */
#include "DomainTestUtil.h"
#include "UCompParams.h"
#include "UCompanys.h"
#include "UCustBills.h"
#include "UCustFunds.h"
#include "UCustHistorys.h"
#include "UCustomers.h"
#include "UMails.h"
#include "UProducts.h"
#include "USYSParams.h"
#include "UTextCodec.h"

#include <QHash>
#include <QVariant>
#include <gtest/gtest.h>

namespace {

// One row of the wire-order table. Class serves only as a label in failure output; the check
// itself compares Props with Names.
struct TWireCase {
    const char* Class;
    const TPropTable& (*Props)();
    // Names are separated by single spaces and compared with case. The lists run alphabetically
    // with case ignored, so COMMCLOSE sits between Comm and Currency; a new field belongs at its
    // sorted place, not at the end.
    const char* Names;
};

// The wire order of every record, as the field lists give it.
const TWireCase KWireOrders[] = {
    { "TSYSParamItem", &TSYSParamItem::StaticProps,
      "ParamId ParamValue State" },
    { "TProductItem", &TProductItem::StaticProps,
      "Ask bCanClose bCanOpen Bid CanTrade Comm COMMCLOSE Currency CurrImgIdx CurrRefSymbol DAmount DesCurency DesImgIdx Digit DSymbol dUnit FCOMMCAL FMarginInit FMrgCal FMrgRate FPipValue FProfitCal HangPips itype LimitPips MRate Pips PrmBuy PRMCAL PrmSell Rate RefSymbol reserved_1 reserved_2 reserved_3 reserved_4 reserved_5 reserved_6 Seq sName State StopPips Symbol" },
    { "TCompParamItem", &TCompParamItem::StaticProps,
      "CanTrade Comm COMMCLOSE CompId FCOMMCAL PrmBuy PRMCAL PrmSell reserved_1 reserved_2 reserved_3 reserved_4 reserved_5 reserved_6 Symbol" },
    { "TCustBillItem", &TCustBillItem::StaticProps,
      "AlertAlias AlertEmail Amount BillId Checksum CloseAmount ClosePrice CloseQty Comm CompId CustId CustName dtOpen dUnit FId itype Leverage Limit MTMpl OpenPrice pips Price Prms Qty RefBillId ReOpenDt reserved_1 reserved_2 reserved_3 reserved_4 reserved_5 reserved_6 State Stop StopMPips stype Symbol UnitSize usedMrg validDt" },
    { "TCustHistoryItem", &TCustHistoryItem::StaticProps,
      "AMOUNT Checksum CLOSEBILLID CLOSEDT CLOSEPRICE Comm CommSett CompId CUSTID CustName DUNIT FID ITYPE LEVERAGE Limit MTMPL Netpl OPENBILLID OPENDT OPENPRICE PIPS Prms QTY reserved_1 reserved_2 reserved_3 reserved_4 reserved_5 reserved_6 STATE Stop SYMBOL UNITSIZE" },
    { "TCustBill_Query", &TCustBill_Query::StaticProps,
      "BillState CompId CustId CustiType dtEnd dtStart subCust Symbol" },
    { "TCustomerItem", &TCustomerItem::StaticProps,
      "Address Amount Area Balance BankCode BankName bCanFund bCanTrade bOnline Checksum Comm CommScale CompId Currency CustId DefaultQty dtLogin dtLogout dtOpen Email Equity Fax FirstName iCustId IDCard IPLogin itype LastName Leverage MC MinMC Mnmt MnmtScale Mobile MTMpl Netpl OpenTrades password Prms Qty reserved_1 reserved_2 reserved_3 reserved_4 reserved_5 reserved_6 Sale State Tel UnitSize usblMrg usblMrgScale usedMrg usedMrgScale" },
    { "TCompanyItem", &TCompanyItem::StaticProps,
      "AccountId Address CheckSum CName Comm COMMRATE CompId CType CustIdPrefix dtLogin dtLogout dtOpen Email Fax Grade HomePage IPLogin Linker Mnmt Mobile MrgLimit MrgLimitRate MRGRATE MTMPLRATE Online OrderIdPrefix Password PCompID PCustIdPrefix POrderIdPrefix PostCode QtyList reserved_1 reserved_2 reserved_3 reserved_4 reserved_5 reserved_6 ShortName state TAXRATE Tel" },
    { "TCustFund_Query", &TCustFund_Query::StaticProps,
      "CompId CustId CustiType dtEnd dtStart ProState stype SubCust" },
    { "TCustFundItem", &TCustFundItem::StaticProps,
      "ACTIVE AMOUNT AUTODO BEFAMOUNT BILLID BILLTYPE CLOSEPRICE CompId CUSTID CustName DES DTCLOSE DTLOG DTOPEN FID FUNDTYPE ITYPE LASTAMOUNT OPENPRICE QTY STYPE SYMBOL" },
    { "TCustFundSummItem", &TCustFundSummItem::StaticProps,
      "Amount_AD Amount_CF Amount_DP Amount_DV Amount_FC Amount_PF Amount_PL Amount_WH Balance Balance_End Balance_Start compid CompName CustId custname dtEnd dtStart Equity HBillAmount HBillNum HBillQty iCustId MTMpl Sale usedMrg" },
    { "TMailItem", &TMailItem::StaticProps,
      "content cType dt dtEnd dtStart FId itype mailfrom mailto remark sendok state subject" },
};

// Flattens the table into one string, so a missing, extra, renamed or moved field is caught by a
// single comparison.
QString NamesOf(const TPropTable& t)
{
    QStringList l;
    for (const TPropInfo& p : t)
        l << p.Name;
    return l.join(' ');
}

// Expected bytes from a field list "Name:kind ..." in wire order (kinds: i
// 32-bit integer, d double, t date-time, s 8-bit string); fields without a
// value are zero or empty.
QByteArray Golden(const char* Fields, const QHash<QString, QVariant>& Values)
{
    // The loop follows Fields, so the unordered hash has no influence on byte order. Keys in
    // Values must match the field names exactly, including case, or the field is written as zero
    // or empty.
    TWireBytes w;
    for (const QString& f : QString::fromLatin1(Fields).split(' ', Qt::SkipEmptyParts)) {
        // "Ask:d" splits into the name "Ask" and the kind 'd'. Every entry needs a character after
        // the colon, because at(0) requires a non-empty section.
        const QString name = f.section(':', 0, 0);
        const QChar kind = f.section(':', 1, 1).at(0);
        // A name without a value gives an invalid QVariant, which converts to 0, 0.0 or an empty
        // string below.
        const QVariant v = Values.value(name);
        if (kind == 'i')
            w.I32(v.toInt());
        else if (kind == 'd' || kind == 't')
            w.F64(v.toDouble());
        else
            w.Str(EncodeAnsi(v.toString()));
    }
    return w.Bytes();
}

QByteArray Written(TQMCollectionItem& Item)
{
    // The buffer is larger than the record; len, set by the write, tells how much of it counts.
    QByteArray buf(8187, '\0');
    qsizetype len = 0;
    // EXPECT rather than ASSERT, since the fatal form can't be used in a function that returns a
    // value.
    EXPECT_TRUE(Item.WriteObjectToBuf(buf.data(), buf.size(), len));
    // Cuts off the unused zero padding, which would otherwise break the comparison with the
    // expected bytes.
    return buf.left(len);
}

} // namespace

TEST(DomainRecords, WireOrderOfEveryRecord)
{
    for (const TWireCase& c : KWireOrders) {
        // Adds the class name to a failure; the loop then goes on, so one run reports every record
        // that differs.
        SCOPED_TRACE(c.Class);
        EXPECT_EQ(NamesOf(c.Props()), QString::fromLatin1(c.Names));
    }
}

TEST(DomainRecords, ProductGoldenBytes)
{
    const char* fields = "Ask:d bCanClose:i bCanOpen:i Bid:d CanTrade:i Comm:d COMMCLOSE:d Currency:s CurrImgIdx:i "
        "CurrRefSymbol:s DAmount:i DesCurency:s DesImgIdx:i Digit:i DSymbol:s dUnit:d FCOMMCAL:i FMarginInit:d "
        "FMrgCal:i FMrgRate:d FPipValue:d FProfitCal:i HangPips:i itype:i LimitPips:i MRate:d Pips:i PrmBuy:d "
        "PRMCAL:i PrmSell:d Rate:d RefSymbol:s reserved_1:i reserved_2:i reserved_3:s reserved_4:s reserved_5:d "
        "reserved_6:d Seq:i sName:s State:i StopPips:i Symbol:s";
    // Only some fields are set. The others must come out as zero or empty, so this also checks the
    // defaults of a new record.
    TProductItem p;
    p.Symbol = "EURUSD";
    p.sName = QString::fromUtf8("欧元美元");
    p.Ask = 1.25;
    p.Bid = 1.125;
    p.Digit = 5;
    p.dUnit = 0.0001;
    p.itype = 1;
    p.Seq = 1001;
    p.DAmount = 100000;
    // The reserved fields come in pairs of different kinds: 1 and 2 are integers, 3 and 4 strings,
    // 5 and 6 doubles.
    p.reserved_3 = "7.5";
    p.reserved_6 = -2.5;
    const QByteArray expected = Golden(fields,
        { { "Symbol", "EURUSD" }, { "sName", QString::fromUtf8("欧元美元") }, { "Ask", 1.25 }, { "Bid", 1.125 },
            { "Digit", 5 }, { "dUnit", 0.0001 }, { "itype", 1 }, { "Seq", 1001 }, { "DAmount", 100000 },
            { "reserved_3", "7.5" }, { "reserved_6", -2.5 } });
    // Hex keeps a mismatch readable when the bytes are not printable.
    EXPECT_EQ(Written(p).toHex(), expected.toHex());

    TProductItem back;
    qsizetype used = 0;
    // Reads the hand-built bytes rather than the writer's output, so matching mistakes in writer
    // and reader can't cancel out. ASSERT stops here because the field checks mean nothing after a
    // failed read.
    ASSERT_TRUE(back.ReadObjectFromBuf(expected.constData(), expected.size(), used));
    // The reader must consume the whole record, neither stopping early nor running past its end.
    EXPECT_EQ(used, expected.size());
    EXPECT_EQ(back.sName, p.sName);
    EXPECT_EQ(back.Seq, 1001);
    EXPECT_EQ(back.dUnit, 0.0001);
}

TEST(DomainRecords, CustomerGoldenBytes)
{
    const char* fields = "Address:s Amount:i Area:s Balance:d BankCode:s BankName:s bCanFund:i bCanTrade:i bOnline:i "
        "Checksum:s Comm:d CommScale:d CompId:s Currency:s CustId:s DefaultQty:i dtLogin:t dtLogout:t dtOpen:t "
        "Email:s Equity:d Fax:s FirstName:s iCustId:i IDCard:s IPLogin:s itype:i LastName:s Leverage:i MC:d "
        "MinMC:d Mnmt:d MnmtScale:d Mobile:s MTMpl:d Netpl:d OpenTrades:i password:s Prms:d Qty:i reserved_1:i "
        "reserved_2:i reserved_3:s reserved_4:s reserved_5:d reserved_6:d Sale:s State:i Tel:s UnitSize:i "
        "usblMrg:d usblMrgScale:d usedMrg:d usedMrgScale:d";
    TCustomerItem c;
    c.CustId = "c1001";
    c.FirstName = QString::fromUtf8("张");
    c.Balance = 10000.5;
    c.bOnline = 1;
    c.bCanTrade = 1;
    c.dtOpen = 45000.25;
    c.UnitSize = 100000;
    // The last field on the wire, so it also shows that everything before it kept its length.
    c.usedMrgScale = 12.25;
    // A negative value checks that the sign survives the 32-bit integer in both directions.
    c.iCustId = -7;
    const QByteArray expected = Golden(fields,
        { { "CustId", "c1001" }, { "FirstName", QString::fromUtf8("张") }, { "Balance", 10000.5 }, { "bOnline", 1 },
            { "bCanTrade", 1 }, { "dtOpen", 45000.25 }, { "UnitSize", 100000 }, { "usedMrgScale", 12.25 },
            { "iCustId", -7 } });
    EXPECT_EQ(Written(c).toHex(), expected.toHex());

    TCustomerItem back;
    qsizetype used = 0;
    ASSERT_TRUE(back.ReadObjectFromBuf(expected.constData(), expected.size(), used));
    EXPECT_EQ(back.Balance, 10000.5);
    EXPECT_EQ(back.dtOpen, 45000.25);
    EXPECT_EQ(back.iCustId, -7);
}

TEST(DomainRecords, BillGoldenBytes)
{
    const char* fields = "AlertAlias:s AlertEmail:s Amount:i BillId:s Checksum:s CloseAmount:i ClosePrice:d CloseQty:i "
        "Comm:d CompId:s CustId:s CustName:s dtOpen:t dUnit:d FId:i itype:i Leverage:i Limit:d MTMpl:d "
        "OpenPrice:d pips:i Price:d Prms:d Qty:i RefBillId:s ReOpenDt:t reserved_1:i reserved_2:i reserved_3:s "
        "reserved_4:s reserved_5:d reserved_6:d State:i Stop:d StopMPips:i stype:s Symbol:s UnitSize:i "
        "usedMrg:d validDt:t";
    TCustBillItem b;
    b.BillId = "B0001";
    b.Symbol = "GBPUSD";
    b.stype = "MO";
    b.itype = 1;
    b.Qty = 2;
    b.OpenPrice = 1.25;
    b.dtOpen = 45001.5;
    b.validDt = 45002.75;
    b.State = 1;
    b.CompId = "cmp";
    const QByteArray expected = Golden(fields,
        { { "BillId", "B0001" }, { "Symbol", "GBPUSD" }, { "stype", "MO" }, { "itype", 1 }, { "Qty", 2 },
            { "OpenPrice", 1.25 }, { "dtOpen", 45001.5 }, { "validDt", 45002.75 }, { "State", 1 },
            { "CompId", "cmp" } });
    EXPECT_EQ(Written(b).toHex(), expected.toHex());
}

TEST(DomainRecords, FieldDefsOfTheStatementTables)
{
    // Only the count and the two end columns are compared, so a swap between middle columns passes
    // this loop.
    struct {
        void (*Build)(TFieldDefs&);
        int Count;
        const char* First;
        const char* Last;
    } cases[] = {
        { &TCustBills::BuildFieldDefs, 31, "FId", "TradeNum" },
        { &TCustHistorys::BuildFieldDefs, 24, "FId", "TradeNum" },
        { &TCustomers::BuildFieldDefs, 43, "CustId", "OpenTrades" },
        { &TCompanys::BuildFieldDefs, 21, "CompId", "state" },
        { &TCustFunds::BuildFieldDefs, 20, "FId", "Active" },
        { &TCustFundSumms::BuildFieldDefs, 21, "iCustId", "MTMpl" },
    };
    for (const auto& c : cases) {
        TFieldDefs defs;
        // If Build kept this entry, the bills would count 32 instead of 31 and the first name
        // would be "stale".
        defs.Add("stale", TFieldType::Integer); // cleared first
        c.Build(defs);
        // Must be fatal: with no definitions, the last-item lookup below would ask for index -1.
        // It also ends the test, leaving later tables unchecked.
        ASSERT_EQ(defs.Count(), c.Count) << c.First;
        EXPECT_EQ(defs.Items(0).Name, c.First);
        EXPECT_EQ(defs.Items(defs.Count() - 1).Name, c.Last);
    }
    TFieldDefs bills;
    TCustBills::BuildFieldDefs(bills);
    EXPECT_EQ(bills.IndexOf("limit"), -1); // the order table has no Limit column
    EXPECT_EQ(bills.Items(bills.IndexOf("AlertEmail")).Size, 100);
    EXPECT_EQ(bills.Items(bills.IndexOf("stype")).Size, 4);
    EXPECT_EQ(bills.Items(bills.IndexOf("dtOpen")).DataType, TFieldType::DateTime);
}

TEST(DomainRecords, FundKindNames)
{
    EXPECT_EQ(FundKindName("DP"), QString::fromUtf8("存款"));
    // The lower-case code must find its name as well.
    EXPECT_EQ(FundKindName("fc"), QString::fromUtf8("财务费用"));
    // An unknown code gives an empty string; QString treats null and empty as equal here.
    EXPECT_EQ(FundKindName("XX"), QString());
}
