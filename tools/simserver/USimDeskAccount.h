#pragma once
class TSimAccount;

// Gives the simulated account the product list of a dealing desk: the major
// pairs, a few crosses, gold and silver on the trading board, and reference
// quotes (numbered from 1000, not tradable) on the reference board. Each
// product carries the conversion kind its profit and margin are reckoned by.
class TSimDeskAccount final {
public:
    static void Fill(TSimAccount& account);
};
