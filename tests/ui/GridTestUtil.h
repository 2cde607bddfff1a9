#pragma once
// Fixtures of the grid tests: products, ticks and a fixed display locale.

#include "ToolsUtils.h"
#include "UFramePacer.h"
#include "UProducts.h"
#include "UTickRec.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>
#include <gtest/gtest.h>

inline TProductItem* AddProduct(TProducts& List, const QString& Symbol, int Seq, int Digit = 5, int State = 1,
    int DAmount = 100000)
{
    auto* p = static_cast<TProductItem*>(List.Add());
    p->Symbol = Symbol;
    p->sName = Symbol + QStringLiteral("名");
    p->Seq = Seq;
    p->Digit = Digit;
    p->State = State;
    p->DAmount = DAmount;
    List.InvalidateIndex();
    return p;
}

inline TTickRec MakeTick(const QString& Symbol, double Bid, double Ask, int8_t Direction)
{
    TTickRec t {};
    SetTickSymbol(t, Symbol);
    t.Bid = Bid;
    t.Ask = Ask;
    t.Direction = Direction;
    return t;
}

// Display numbers with '.' and ',' whatever the machine's locale.
class GridTest : public ::testing::Test {
protected:
    void SetUp() override { SetFormatLocale(QLocale::c()); }
    void TearDown() override { ResetFormatLocale(); }
};

// The paints a widget receives and the area they cover.
class TPaintLog final : public QObject {
public:
    explicit TPaintLog(QWidget* Widget) { Widget->installEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            ++Paints;
            Region += static_cast<QPaintEvent*>(e)->region();
        }
        return QObject::eventFilter(o, e);
    }
    void Clear()
    {
        Paints = 0;
        Region = QRegion();
    }
    int Paints = 0;
    QRegion Region;
};

// Posted work done, then the frame due and the paints it asks for; no
// timer runs, so nothing else reaches the screen.
inline void RunFrame()
{
    QCoreApplication::sendPostedEvents();
    TFramePacer::Instance().Flush();
    QCoreApplication::sendPostedEvents();
}
