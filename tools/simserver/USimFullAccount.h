#pragma once
class TSimAccount;

// Grows the simulated account to the size of a busy customer: many products
// (each tradable by the customer's company), open positions and pending
// orders spread over them. For load tests and benchmarks.
class TSimFullAccount final {
public:
    static void Fill(TSimAccount& account, int products, int openBills, int pendBills);
};
