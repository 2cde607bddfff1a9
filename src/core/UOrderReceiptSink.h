#pragma once
class QObject;
struct TOrderReceiptRec;

// An order dialog waiting for the receipt of the order it sent. The session
// holds it weakly through ReceiptSinkObject, so a dialog that is gone is
// never called.
class IOrderReceiptSink {
public:
    virtual ~IOrderReceiptSink() = default;
    virtual QObject* ReceiptSinkObject() = 0;
    virtual void OrderReceipt(const TOrderReceiptRec& receipt) = 0;
};
