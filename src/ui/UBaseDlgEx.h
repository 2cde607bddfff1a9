#pragma once
#include "UDialogContext.h"
#include "UOrderReceiptSink.h"
#include "UTickRec.h"

#include <QDialog>

#include <memory>

class QTimer;
class TTickUpdateObserver;

// Base of the terminal's secondary windows: translated captions, a tick
// subscription that starts a second after set-up and ends on close, the
// order-receipt hook, and the shared objects of the program.
//
// A derived dialog builds its controls in its constructor and then calls
// FormCreate, which translates them and runs InitDialog.
class TfrmBaseDlgEx : public QDialog, public IOrderReceiptSink {
    Q_OBJECT
public:
    TfrmBaseDlgEx(const TDialogContext& context, QWidget* owner);
    ~TfrmBaseDlgEx() override;

    // The one-shot delay of the tick subscription (1000 ms).
    QTimer* Timer1 = nullptr;
    bool TickAttached = false;
    TTickUpdateObserver* TickObserver() const { return FTickObserver.get(); }

    void StartTickUpdates();
    void StopTickUpdates();

    QString GetResource(const QString& resId, const QString& defaultText) const;
    // An error code's text for one kind of failure (TSYSResources::GetErrorText).
    QString GetErrorText(const QString& kindClassId, int no, const QString& defaultText) const;
    TSYSResources* AppResources() const { return FContext.Resources; }
    TProducts* AppProducts() const { return FContext.Products; }
    TCustomerItem* AppCustomer() const { return FContext.Customer; }
    TClientTrading* AppTrading() const { return FContext.Trading; }
    const TDialogContext& Context() const { return FContext; }

    // Whether the window may be closed from its frame (close box, Escape).
    bool CloseEnabled() const { return FCloseEnabled; }

    QObject* ReceiptSinkObject() override { return this; }
    void OrderReceipt(const TOrderReceiptRec& receipt) override;

    // Every way a modal run ends passes here.
    void done(int result) override;
    void reject() override;

protected:
    void FormCreate();
    virtual void InitDialog() { }
    virtual void DoTickUpdate(TTickUpdateObserver* sender, const TTickRec& tick);
    void FormClose();
    void SetCloseEnabled(bool enabled);

    void closeEvent(QCloseEvent* event) override;

private:
    void Timer1Timer();

    TDialogContext FContext;
    std::unique_ptr<TTickUpdateObserver> FTickObserver;
    bool FCloseEnabled = true;
};
