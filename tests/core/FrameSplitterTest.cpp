/*
 * Checks how a byte stream is cut into messages at the delimiter "SendOK". Reads go into a
 * splitter one after another; finished bodies are appended to a list without the delimiter, and
 * the unfinished rest stays pending for the next read. The tests vary where the reads are cut and
 * how much may stay pending.
 */
#include "UFrameSplitter.h"

#include <gtest/gtest.h>

namespace {

struct TSplitOutcome
{
    QList<QByteArray> Frames;
    qsizetype Pending = 0;
};

TSplitOutcome FeedAll(const QList<QByteArray>& reads, qsizetype cap = TFrameSplitter::DefaultMaxPending)
{
    // One splitter takes all the reads, so a tail left by one read is completed by the next.
    TFrameSplitter s(cap);
    TSplitOutcome r;
    for (const QByteArray& piece : reads)
        EXPECT_TRUE(s.Feed(piece, r.Frames));
    r.Pending = s.Pending();
    return r;
}

QList<QByteArray> Bytewise(const QByteArray& stream)
{
    QList<QByteArray> reads;
    for (char c : stream)
        reads.append(QByteArray(1, c));
    return reads;
}

} // namespace

TEST(FrameSplitter, OneFrameCutAtEveryOffsetIsDeliveredOnce)
{
    const QByteArray body("quote body with Send and OK but not the delimiter");
    const QByteArray stream = body + "SendOK";
    // The first and last cuts leave one of the two reads empty, which has to be accepted without
    // adding a frame.
    for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
        const TSplitOutcome r = FeedAll({stream.left(cut), stream.mid(cut)});
        ASSERT_EQ(r.Frames, QList<QByteArray>{body}) << "cut at " << cut;
        EXPECT_EQ(r.Pending, 0);
    }
}

TEST(FrameSplitter, ReadsAreCutIntoMessagesInOrder)
{
    struct TCase
    {
        const char* Name;
        QList<QByteArray> Reads;
        QList<QByteArray> Frames;
        qsizetype Pending;
    };
    // In the repeated prefix case the reads join to "SendSendOK". The first "Send" is body, so the
    // search has to resume inside the failed match and yield "Send".
    const TCase cases[] = {
        {"several in one read", {"aSendOKbbSendOKcccSendOK"}, {"a", "bb", "ccc"}, 0},
        {"empty message", {"SendOK"}, {""}, 0},
        {"two empty messages", {"SendOKSendOK"}, {"", ""}, 0},
        {"delimiter split over reads", {"abcSen", "dO", "K"}, {"abc"}, 0},
        {"partial delimiter before the real one", {"SeSendOK"}, {"Se"}, 0},
        {"prefix of the delimiter repeated", {"SendSen", "dOK"}, {"Send"}, 0},
        {"delimiter inside a body cuts it", {"abSendOKcdSendOK"}, {"ab", "cd"}, 0},
        {"unfinished tail is kept", {"xSendOKyy"}, {"x"}, 2},
        {"tail completed by a later read", {"xSendOKyy", "ySendOKz"}, {"x", "yyy"}, 1},
        {"byte by byte", Bytewise("xSendOKySendOK"), {"x", "y"}, 0},
        {"nothing yet", {"abc"}, {}, 3},
    };
    for (const TCase& c : cases) {
        const TSplitOutcome r = FeedAll(c.Reads);
        EXPECT_EQ(r.Frames, c.Frames) << c.Name;
        EXPECT_EQ(r.Pending, c.Pending) << c.Name;
    }
}

TEST(FrameSplitter, MessageOverTheCapIsDroppedAndTheNextStartsClean)
{
    TFrameSplitter s(16);
    QList<QByteArray> frames;
    EXPECT_TRUE(s.Feed(QByteArray(16, 'a'), frames));
    // Sixteen pending bytes just fit the cap. The 17th makes Feed fail and discards them all, so
    // the later frame is "ok" without leftover bytes in front.
    EXPECT_FALSE(s.Feed("b", frames));
    EXPECT_EQ(s.Pending(), 0);
    EXPECT_TRUE(frames.isEmpty());
    EXPECT_TRUE(s.Feed("okSendOK", frames));
    EXPECT_EQ(frames, QList<QByteArray>{"ok"});
    // A frame that completes within one read is never held, whatever its size.
    frames.clear();
    EXPECT_TRUE(s.Feed(QByteArray(100, 'c') + "SendOK", frames));
    EXPECT_EQ(frames.value(0).size(), 100);
}
