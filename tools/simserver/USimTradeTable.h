#pragma once
class TSimAccount;
class TSimServer;

// Answers the trading message table for one simulated account: login,
// account load, queries, orders with their receipts and pushes.
// The codes are those of UTradeMessages.h; both change together.
class TSimTradeTable final {
public:
    // Account must outlive Server's handlers.
    static void Install(TSimServer& Server, TSimAccount& Account);

    // Reply code of the simulated server's error replies (an error code
    // follows as the payload's first 4 bytes).
    static constexpr unsigned short ErrorReplyCode = 100;
};
