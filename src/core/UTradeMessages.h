#pragma once
#include <cstdint>

// Message codes of the trading connection. The session's dispatch
// (src/core/UClientTrading.cpp), the simulated server's handlers
// (tools/simserver/USimTradeTable.cpp) and the golden code table of the
// tests (tests/core/TradeWireGoldenTest.cpp) must change with this list.
enum TTradeMsg : uint16_t {
    MsgChangePassword = 20,
    MsgOk = 101,
    MsgLoginOk = 103,
    MsgQueryAccepted = 106,
    MsgTerminate = 108,
    MsgGetCustomer = 301,
    MsgRegisterCustomer = 303,
    MsgCustomerLogin = 306,
    MsgCustomerRelogin = 307,
    MsgAccountRefresh = 323,
    MsgGetCompany = 2001,
    MsgGetProducts = 2012,
    MsgGetSysParams = 2041,
    MsgGetCompParams = 2501,
    MsgOpenBillsChanged = 5105,
    MsgPendBillsChanged = 5106,
    MsgHistoryAppend = 5108,
    MsgCancelPendOrder = 5203,
    MsgModifyOrder = 5205,
    MsgNewOrder = 5301,
    MsgOrderReceipt1 = 5302,
    MsgOrderReceipt2 = 5303,
    MsgCloseOrder = 5304,
    MsgOrderReceipt3 = 5305,
    MsgOrderReceipt4 = 5306,
    MsgCloseAll = 5307,
    MsgQueryFundSummary = 6001,
    MsgQueryFunds = 6003,
    MsgQueryBills = 6021,
    MsgQueryHistory = 6022,
    MsgOpenBillsReplace = 6030,
    MsgPendBillsReplace = 6031,
    MsgClientReady = 6501,
    MsgMails = 6514,
    MsgNotify = 6600,
    MsgProbe = 0xFFFF,
};

// Error codes the terminal makes itself.
enum TClientError : int {
    ErrUnknown = 10001,       // a reply that does not load
    ErrNetwork = 10002,       // no connection or no reply in time
    ErrSerialize = 10003,     // a record that does not serialize
    ErrTradeUnknown = 30000,  // a missing or malformed order receipt
};

constexpr uint16_t kReceiptDone = 5001;
