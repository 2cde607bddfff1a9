#pragma once
#include <cstdint>

// Side of a trade; the first two values equal the order side code itype.
enum TTradeType : uint8_t { ttSell = 0, ttBuy = 1, ttAll = 2 };

// Which protective price of an order an action is about.
enum TTradePendType : uint8_t { tpStop = 0, tpLimit = 1 };
