#pragma once
// Stands in for the order dialog that is waiting: keeps every receipt the
// session hands it.
#include "UOrderReceiptRec.h"
#include "UOrderReceiptSink.h"

#include <QObject>

#include <vector>

class TReceiptCollector final : public QObject, public IOrderReceiptSink {
public:
    QObject* ReceiptSinkObject() override { return this; }
    void OrderReceipt(const TOrderReceiptRec& r) override { Items.push_back(r); }
    std::vector<TOrderReceiptRec> Items;
};
