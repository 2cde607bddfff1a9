/*
 * Feeds raw quote payloads to a tick container and checks which ticks it keeps per symbol and
 * which observers hear of them. Each test starts from a small harness that registers EURUSD,
 * switches the container on and records what its own observer receives as text. A payload is
 * checked and cut into ticks, each tick finds its symbol's entry without regard to case, is stored
 * there and then passed to the observers in order. Storage and delivery are checked apart, since a
 * tick can fail to reach either.
 */
#include "DomainTestUtil.h"
#include "UTickContainer.h"
#include "UTickUpdateObserver.h"

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {

struct TFeed {
    TTickContainer Feed;
    TTickUpdateObserver Observer;
    QStringList Seen;

    // The handler captures this, so the harness must stay where it was built.
    TFeed()
    {
        Feed.AddSymbol("EURUSD", "D_EURUSD", 2, 0.0001);
        Feed.SetActive(true);
        Observer.OnTickUpdate = [this](TTickUpdateObserver*, const TTickRec* t) {
            Seen << QString::asprintf("%s@%g", qPrintable(TickSymbol(*t)), t->Bid);
        };
        Feed.AddObserver(&Observer);
    }
    void Push(const QByteArray& Payload, int Command = 401) { Feed.ReceiveQuote(Command, Payload.constData(), int(Payload.size())); }
};

class TThrowingObserver final : public TQMCollection {
public:
    QString ClassName() const override { return QStringLiteral("TThrowingObserver"); }
    void UpdateTick(const TTickRec&, bool&) override { throw std::runtime_error("boom"); }
};

} // namespace

TEST(TickContainer, PayloadLengths)
{
    const QByteArray one = TickBytes("EURUSD", 1.25, 1.5);
    const QByteArray two = one + TickBytes("eurusd", 1.375, 1.5);
    // Only whole records count. With one byte too many even the complete tick at the front is
    // dropped, and the whole payload costs one log entry. An empty payload is ignored without a
    // log entry.
    struct {
        QByteArray Payload;
        int Delivered;
        int Logged;
    } cases[] = {
        { QByteArray(), 0, 0 },
        { one.left(44), 0, 1 },
        { one, 1, 0 },
        { one + "x", 0, 1 },
        { two, 2, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Payload.size());
        TLogCapture log;
        TFeed f;
        f.Push(c.Payload);
        EXPECT_EQ(f.Seen.size(), c.Delivered);
        EXPECT_EQ(log.CountContaining("TTickContainer.OnIPClientRecvDataX  Failed"), c.Logged);
    }
    TFeed f;
    f.Push(two);
    EXPECT_EQ(f.Seen, (QStringList { "EURUSD@1.25", "eurusd@1.375" }));
}

TEST(TickContainer, DropsWhatItCannotPlace)
{
    TFeed f;
    f.Push(TickBytes("EURUSD", 1.25, 1.5), 402); // another command
    f.Push(TickBytes("EURUSD", 0, 1.5));         // bid 0
    f.Push(TickBytes("GBPUSD", 1.25, 1.5));      // no entry
    // The next tick would be accepted by an active container, so only the switch can stop it.
    f.Feed.SetActive(false);
    f.Push(TickBytes("EURUSD", 1.25, 1.5));
    EXPECT_TRUE(f.Seen.isEmpty());
    TTickRec t {};
    EXPECT_FALSE(f.Feed.GetLastTick("EURUSD", t));
}

TEST(TickContainer, KeepsTheLastThirtyTicks)
{
    TFeed f;
    for (int i = 1; i <= 31; ++i)
        f.Push(TickBytes("EURUSD", i, i + 1));
    TSymbolTicks* e = nullptr;
    ASSERT_TRUE(f.Feed.FindSymbol("eurusd", e));
    ASSERT_EQ(e->TickCount(), 30);
    const QList<TTickRec> ticks = e->Ticks();
    // Bids 1 to 31 were pushed against a limit of 30, so bid 1 is gone and the list runs from 2 to
    // 31. The unary plus passes a temporary value, so the macro does not bind a reference to the
    // record's field.
    EXPECT_EQ(+ticks.first().Bid, 2); // the first was freed
    EXPECT_EQ(+ticks.last().Bid, 31);
    TTickRec last {};
    ASSERT_TRUE(f.Feed.GetLastTick("EURUSD", last));
    EXPECT_EQ(+last.Bid, 31);
    e->ClearTicks();
    EXPECT_FALSE(e->GetLastTick(last));

    // An entry built by itself has no limit; the 30 belongs to entries made through AddSymbol.
    TSymbolTicks unlimited;
    for (int i = 0; i < 40; ++i)
        unlimited.AddTick(MakeTick("X", i + 1, i + 1));
    EXPECT_EQ(unlimited.TickCount(), 40);
}

TEST(TickContainer, SymbolEntries)
{
    TFeed f;
    TSymbolTicks* e = f.Feed.AddSymbol("ABCDEFGH", "D8", 3, 0.01);
    f.Push(TickBytes("abcdefgh", 1.5, 1.75)); // 8 characters, no NUL
    // A seven-character prefix of the registered name must not match it, so this tick leaves no
    // trace below.
    f.Push(TickBytes("ABCDEFG", 1.5, 1.75));
    EXPECT_EQ(f.Seen, (QStringList { "abcdefgh@1.5" }));
    EXPECT_EQ(e->TickCount(), 1);

    // Adding a known name in another case returns the existing entry unchanged: digits, unit,
    // second name and stored ticks all stay.
    TSymbolTicks* again = f.Feed.AddSymbol("abcdefgh", "OTHER", 9, 1.0);
    EXPECT_EQ(again, e);
    EXPECT_EQ(e->Pips, 3);
    EXPECT_EQ(e->dUnit, 0.01);
    EXPECT_EQ(e->DSymbol, "D8");
    EXPECT_EQ(e->MaxTicks, 30);
    EXPECT_EQ(e->TickCount(), 1);

    TTickRec t {};
    EXPECT_FALSE(f.Feed.GetLastTick("EURUSD", t)); // known, no tick yet
    EXPECT_FALSE(f.Feed.GetLastTick("NOSUCH", t));
}

TEST(TickContainer, ObserversInRegistrationOrder)
{
    TFeed f;
    QStringList order;
    TTickUpdateObserver a, b;
    a.OnTickUpdate = [&](TTickUpdateObserver*, const TTickRec*) { order << "a"; };
    b.OnTickUpdate = [&](TTickUpdateObserver*, const TTickRec*) { order << "b"; };
    f.Feed.AddObserver(&b);
    f.Feed.AddObserver(&a);
    f.Feed.AddObserver(&b); // once only
    // The harness observer, b and a make three; the repeated b neither counts nor moves, so b
    // still comes before a.
    EXPECT_EQ(f.Feed.ObserverCount(), 3);
    f.Push(TickBytes("EURUSD", 1.25, 1.5));
    EXPECT_EQ(order, (QStringList { "b", "a" }));
    f.Feed.RemoveObserver(&b);
    f.Push(TickBytes("EURUSD", 1.25, 1.5));
    EXPECT_EQ(order, (QStringList { "b", "a", "a" }));
}

TEST(TickContainer, ObserversChangingDuringDelivery)
{
    TFeed f;
    QStringList order;
    auto late = std::make_unique<TTickUpdateObserver>();
    late->OnTickUpdate = [&](TTickUpdateObserver*, const TTickRec*) { order << "late"; };
    TTickUpdateObserver added;
    added.OnTickUpdate = [&](TTickUpdateObserver*, const TTickRec*) { order << "added"; };
    TTickUpdateObserver first;
    first.OnTickUpdate = [&](TTickUpdateObserver*, const TTickRec*) {
        order << "first";
        if (late) { // a dialog closing inside a handler: removed and freed
            f.Feed.RemoveObserver(late.get());
            late.reset();
            f.Feed.AddObserver(&added);
        }
    };
    f.Feed.AddObserver(&first);
    f.Feed.AddObserver(late.get());
    f.Push(TickBytes("EURUSD", 1.25, 1.5));
    EXPECT_EQ(order, (QStringList { "first" })); // the freed one skipped, the new one waits
    f.Push(TickBytes("EURUSD", 1.25, 1.5));
    EXPECT_EQ(order, (QStringList { "first", "first", "added" }));
}

TEST(TickContainer, ThrowingObserverIsLoggedOncePerSymbol)
{
    TLogCapture log;
    TFeed f;
    f.Feed.AddSymbol("GBPUSD", "D", 2, 0.0001);
    // The harness observer is taken out and added again so that it stands behind the throwing one
    // and proves that delivery goes on after the exception. Three pushes of two symbols give six
    // deliveries but two log entries.
    TThrowingObserver bad;
    f.Feed.RemoveObserver(&f.Observer);
    f.Feed.AddObserver(&bad);
    f.Feed.AddObserver(&f.Observer);
    for (int i = 0; i < 3; ++i)
        f.Push(TickBytes("EURUSD", 1.25, 1.5) + TickBytes("GBPUSD", 2.5, 2.75));
    EXPECT_EQ(f.Seen.size(), 6);
    EXPECT_EQ(log.CountContaining("!!! Except TTickContainer.DoUpdateTick  TThrowingObserver"), 2);
}
