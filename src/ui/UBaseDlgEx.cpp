/*
 * Gives derived dialogs a delayed tick subscription, translated texts and a common closing path.
 * FormCreate makes the observer, StartTickUpdates arms the timer, and its timeout registers the
 * observer and routes ticks to DoTickUpdate. Closing runs through done, where FormClose ends the
 * subscription and releases the dialog from the trading session. TickAttached records whether the
 * observer is registered, so neither attaching nor detaching happens twice.
 */
#include "UBaseDlgEx.h"

#include "UClientTrading.h"
#include "UOrderReceiptRec.h"
#include "USYSResources.h"
#include "UTickContainer.h"
#include "UTickUpdateObserver.h"
#include "UWidgetTranslatableForm.h"

#include <QCloseEvent>
#include <QTimer>

TfrmBaseDlgEx::TfrmBaseDlgEx(const TDialogContext& context, QWidget* owner)
    : QDialog(owner), FContext(context)
{
    setObjectName(QStringLiteral("frmBaseDlgEx"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
        | Qt::WindowContextHelpButtonHint | Qt::WindowCloseButtonHint);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &TfrmBaseDlgEx::Timer1Timer);
}

TfrmBaseDlgEx::~TfrmBaseDlgEx()
{
    // A dialog freed without a close must not stay in the feed or the session.
    StopTickUpdates();
    if (FContext.Trading)
        FContext.Trading->ReleaseActiveOrderDialog(this);
}

void TfrmBaseDlgEx::FormCreate()
{
    FTickObserver = std::make_unique<TTickUpdateObserver>();
    if (FContext.Resources) {
        TWidgetTranslatableForm form(*this);
        // Translation precedes InitDialog, so texts that a derived dialog sets there are not
        // overwritten by it.
        FContext.Resources->TranslateForm(form, QString());
    }
    InitDialog();
    TickAttached = false;
}

void TfrmBaseDlgEx::StartTickUpdates()
{
    Timer1->start();
}

void TfrmBaseDlgEx::Timer1Timer()
{
    Timer1->stop();
    // Nothing is attached without a tick source or before FormCreate has made the observer.
    if (!FContext.Ticks || !FTickObserver || TickAttached)
        return;
    FContext.Ticks->AddObserver(FTickObserver.get());
    FTickObserver->OnTickUpdate = [this](TTickUpdateObserver* sender, const TTickRec* tick) {
        if (tick)
            DoTickUpdate(sender, *tick);
    };
    TickAttached = true;
}

void TfrmBaseDlgEx::StopTickUpdates()
{
    // Also cancels a subscription still waiting for its delay; otherwise a dialog closed within
    // the first second would join the feed afterwards.
    Timer1->stop();
    if (!TickAttached)
        return;
    // The callback goes first, so no tick can reach the dialog while its observer is being
    // removed.
    FTickObserver->OnTickUpdate = nullptr;
    if (FContext.Ticks)
        FContext.Ticks->RemoveObserver(FTickObserver.get());
    TickAttached = false;
}

void TfrmBaseDlgEx::DoTickUpdate(TTickUpdateObserver*, const TTickRec&) { }

void TfrmBaseDlgEx::OrderReceipt(const TOrderReceiptRec&) { }

void TfrmBaseDlgEx::FormClose()
{
    StopTickUpdates();
    if (FContext.Trading)
        FContext.Trading->ReleaseActiveOrderDialog(this);
}

QString TfrmBaseDlgEx::GetResource(const QString& resId, const QString& defaultText) const
{
    return FContext.Resources ? FContext.Resources->GetResource(QString(), resId, defaultText) : defaultText;
}

QString TfrmBaseDlgEx::GetErrorText(const QString& kindClassId, int no, const QString& defaultText) const
{
    return FContext.Resources ? FContext.Resources->GetErrorText(kindClassId, no, defaultText) : defaultText;
}

void TfrmBaseDlgEx::SetCloseEnabled(bool enabled)
{
    // The frame's close box stays: changing window flags would hide the
    // window and end its modal run. Close requests are refused instead.
    FCloseEnabled = enabled;
}

void TfrmBaseDlgEx::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TfrmBaseDlgEx::reject()
{
    // QDialog::reject calls done, so an allowed Escape gets the same clean-up as a button.
    if (FCloseEnabled)
        QDialog::reject();
}

void TfrmBaseDlgEx::closeEvent(QCloseEvent* event)
{
    if (!FCloseEnabled) {
        event->ignore();
        return;
    }
    // For a visible dialog the Qt handler calls reject, which leads on to done and FormClose.
    QDialog::closeEvent(event);
}
