#include "GsWindows.h"

#include "GsMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// No NaN and no infinity among x[0 .. n - 1]. An exponent of all ones
// carries into the sign bit when one is added below it; 64-bit and, add and
// or, so that the loop vectorises.
bool AllFinite(const double* x, int n)
{
    constexpr uint64_t kExp = 0x7FF0000000000000ULL, kLow = 0x0010000000000000ULL;
    uint64_t seen = 0;
    for (int i = 0; i < n; ++i) {
        uint64_t bits;
        std::memcpy(&bits, x + i, sizeof bits);
        seen |= (bits & kExp) + kLow;
    }
    return (seen >> 63) == 0;
}

// Finite values: a running sum, taken afresh every window or, for windows
// shorter than 32 bars, every few windows within 32 bars, so it carries the
// rounding of a few windows at most; with Mean, each sum is divided by its
// count of bars in the same loop.
template <bool Mean> void RunningSums(const double* x, int n, int len, double* out)
{
    double s = 0;
    for (int i = 0, e = std::min(n, len); i < e; ++i) {
        s = i == 0 ? x[0] : s + x[i];
        out[i] = Mean ? s / (i + 1) : s;
    }
    const double d = len;
    const int block = len * std::max(1, 32 / len);
    for (int b = len; b < n; b += block) {
        double fresh = x[b];
        for (int j = b - len + 1; j < b; ++j)
            fresh += x[j];
        s = fresh;
        out[b] = Mean ? s / d : s;
        for (int i = b + 1, e = std::min(n, b + block); i < e; ++i) {
            s = s + (x[i] - x[i - len]);
            out[i] = Mean ? s / d : s;
        }
    }
}

// Sums of squares below 0 come from rounding only; NaN stays.
inline double NonNegative(double q) { return 0.0 > q ? 0.0 : q; }

template <bool High> bool Better(double a, double b) { return High ? a > b : a < b; }
template <bool High> bool AtLeast(double a, double b) { return High ? a >= b : a <= b; }

template <bool High, bool Finite>
void BestValues(const double* x, int n, int len, double start, double* out, double* tail)
{
    // x > v ? x : v is the processor's max (min for <), NaN keeping v.
    double v = start;
    for (int i = 0, e = std::min(n, len); i < e; ++i) {
        v = Better<High>(x[i], v) ? x[i] : v;
        out[i] = v;
    }
    for (int b = len; b < n; b += len) {
        // tail[t]: the first best of x[b - len + t] .. x[b - 1]; walking
        // back, an equal value replaces the later one, so the first wins
        // (which tells only 0 from -0).
        const int base = b - len;
        double t = start;
        for (int a = b - 1; a > base; --a) {
            if constexpr (Finite) {
                t = Better<High>(t, x[a]) ? t : x[a]; // one max, as no NaN can come
            } else {
                t = Better<High>(x[a], t) ? x[a] : t;
                t = x[a] == t ? x[a] : t;
            }
            tail[a - base] = t;
        }
        const int last = b + len - 1, stop = std::min(n, last);
        v = start;
        for (int i = b; i < stop; ++i) {
            v = Better<High>(x[i], v) ? x[i] : v;
            const double tv = tail[i - b + 1];
            out[i] = Better<High>(v, tv) ? v : tv; // the head wins only when better
        }
        if (last < n)
            out[last] = Better<High>(x[last], v) ? x[last] : v;
    }
}

// The later of two window bests wins only when better; NaN never wins.
template <bool High> inline double Later(double older, double newer)
{
    const double t = Better<High>(newer, older) ? newer : older;
    return older != older ? newer : t;
}

// Short windows by doubling: m[i] holds the best of the 2^k bars up to
// bar i, from two of the step before; a window of len bars is two such
// (overlapping) spans. Whole passes over chunks of bars that stay in the
// first-level cache, which vectorise; each chunk starts len - 1 bars early.
template <bool High> void BestValuesShort(const double* x, int n, int len, double start, double* out, double* tmp)
{
    constexpr int kChunk = 1024;
    double* a = tmp;
    double* b = tmp + kChunk + 32;
    for (int c = 0; c < n; c += kChunk) {
        const int lo = std::max(0, c - (len - 1)), hi = std::min(n, c + kChunk), m = hi - lo;
        // bars lo + j; below index span - 1 a span is cut at lo (at bar 0
        // the cut is the rule), and no output of this chunk reads those
        const double* cur = x + lo;
        double* next = a;
        int span = 1;
        for (; span * 2 <= len; span *= 2) {
            std::copy(cur, cur + std::min(span, m), next);
            for (int j = span; j < m; ++j)
                next[j] = Later<High>(cur[j - span], cur[j]);
            cur = next;
            next = next == a ? b : a;
        }
        const int rest = len - span; // the older span starts this much earlier
        for (int i = c; i < hi; ++i) {
            const int j = i - lo;
            const double w = j >= rest ? Later<High>(cur[j - rest], cur[j]) : cur[j];
            out[i] = Better<High>(w, start) ? w : start;
        }
    }
}

// Positions: -1 stands for "nothing beat the start", which reports bar 0.
template <bool High> void BestPositions(const double* x, int n, int len, double start, double* out, double* tailV,
                                        int* tailP)
{
    double v = start;
    int p = -1;
    for (int i = 0, e = std::min(n, len); i < e; ++i) {
        const bool better = Better<High>(x[i], v);
        v = GsPick(better, x[i], v);
        p = GsPick(better, i, p);
        out[i] = std::max(p, 0);
    }
    for (int b = len; b < n; b += len) {
        const int base = b - len;
        double t = start;
        int tp = -1;
        for (int a = b - 1; a > base; --a) {
            const bool take = int(AtLeast<High>(x[a], t)) & int(Better<High>(x[a], start));
            t = GsPick(take, x[a], t);
            tp = GsPick(take, a, tp);
            tailV[a - base] = t;
            tailP[a - base] = tp;
        }
        const int last = b + len - 1, stop = std::min(n, last);
        v = start;
        p = -1;
        for (int i = b; i < stop; ++i) {
            const bool better = Better<High>(x[i], v);
            v = GsPick(better, x[i], v);
            p = GsPick(better, i, p);
            const int k = i - b + 1;
            out[i] = std::max(GsPick(Better<High>(v, tailV[k]), p, tailP[k]), 0);
        }
        if (last < n)
            out[last] = std::max(GsPick(Better<High>(x[last], v), last, p), 0);
    }
}

// Short windows: the deviations from the window's newest value are exact
// for close values, so the mean of the deviations carries no rounding of
// the price level.
void AbsDevShort(const double* x, int n, int w, double* a)
{
    // Four sums each, so that the additions do not wait on one another.
    for (int i = w; i < n; ++i) {
        const double k = x[i];
        const double* v = x + i - w + 1;
        double d[4] = {0, 0, 0, 0};
        int j = 0;
        for (; j + 4 <= w; j += 4)
            for (int q = 0; q < 4; ++q)
                d[q] += v[j + q] - k;
        for (; j < w; ++j)
            d[0] += v[j] - k;
        const double mu = ((d[0] + d[1]) + (d[2] + d[3])) / w;
        double s[4] = {0, 0, 0, 0};
        j = 0;
        for (; j + 4 <= w; j += 4)
            for (int q = 0; q < 4; ++q)
                s[q] += std::fabs((v[j + q] - k) - mu);
        for (; j < w; ++j)
            s[0] += std::fabs((v[j] - k) - mu);
        a[i] = (s[0] + s[1]) + (s[2] + s[3]);
    }
}

// Long windows, in chunks of w bars: every window of the chunk that starts
// at bar c holds bar c, whose value k the deviations are taken from (small
// where the window's spread is small). The chunk's values, the w bars up to
// c and the w after, are ranked by merging two blocks that are each sorted
// once; a Fenwick tree over the ranks holds the count and the sum of
// the deviations in the window, so the sum of the absolute deviations
// splits at the mean in logarithmic time.
void AbsDevLong(const double* x, int n, int w, double* a, TGsWork& work)
{
    const size_t span = size_t(2) * size_t(w) + 1;
    TGsRanked* older = work.Ranked(span * 2);
    TGsRanked* newer = older + w;
    TGsRanked* merged = older + 2 * size_t(w);
    int top = 1; // the search steps down from the largest power of two <= 2 w
    while (top * 2 <= int(span))
        top *= 2;
    double* fsum = work.Doubles(span + 1 + size_t(2 * top));
    double* dev = fsum + span + 1; // the deviations in rank order, padded with +inf
    int* rank = work.Ints(span * 2 + 2); // rank of bar lo + t, from 1; 0: not finite
    int* fcnt = rank + span;
    auto byValue = [](const TGsRanked& p, const TGsRanked& q) { return p.V < q.V; };
    auto sortBlock = [&](TGsRanked* out, int from, int to) { // the finite values of bars from .. to - 1
        int m = 0;
        for (int j = from; j < to; ++j)
            if (std::isfinite(x[j]))
                out[m++] = {x[j], j};
        std::sort(out, out + m, byValue);
        return m;
    };
    int olderCount = sortBlock(older, 1, std::min(n, w + 1));
    for (int c = w; c < n; c += w) {
        // The newer block reaches the next chunk's first bar: it is that
        // chunk's older block.
        const int e = std::min(n, c + w), lo = c - w + 1, end = std::min(n, c + w + 1);
        const int newerCount = sortBlock(newer, c + 1, end);
        const double k = x[c];
        if (!std::isfinite(k)) { // every window of the chunk holds it
            std::fill(a + c, a + e, kNaN);
            std::swap(older, newer);
            olderCount = newerCount;
            continue;
        }
        const int m = int(std::merge(older, older + olderCount, newer, newer + newerCount, merged, byValue) - merged);
        std::fill(rank, rank + (end - lo), 0);
        for (int r = 0; r < m; ++r) {
            rank[merged[r].At - lo] = r + 1;
            dev[r] = merged[r].V - k;
        }
        std::fill(dev + m, dev + 2 * top, std::numeric_limits<double>::infinity());
        // The window of bar c is the older block: its leaves, then the tree
        // built over them in one pass.
        std::fill(fcnt, fcnt + m + 1, 0);
        std::fill(fsum, fsum + m + 1, 0.0);
        int bad = 0;
        double total = 0;
        for (int j = lo; j <= c; ++j) {
            if (const int r = rank[j - lo]) {
                fcnt[r] = 1;
                total += fsum[r] = x[j] - k;
            } else {
                ++bad;
            }
        }
        for (int r = 1; r <= m; ++r)
            if (const int up = r + (r & -r); up <= m) {
                fcnt[up] += fcnt[r];
                fsum[up] += fsum[r];
            }
        auto add = [&](int j, int sign) {
            const double d = sign * (x[j] - k);
            for (int r = rank[j - lo]; r <= m; r += r & -r) {
                fcnt[r] += sign;
                fsum[r] += d;
            }
            total += d;
        };
        for (int i = c; i < e; ++i) {
            if (i > c) {
                if (rank[i - lo])
                    add(i, 1);
                else
                    ++bad;
                if (rank[i - w - lo])
                    add(i - w, -1);
                else
                    --bad;
            }
            if (bad > 0) {
                a[i] = kNaN;
                continue;
            }
            const double mu = total / w;
            // The number of ranks at or below the mean, without branches:
            // where a binary search goes is as random as the data.
            int at = 0;
            for (int step = top; step > 0; step >>= 1)
                at += dev[at + step - 1] <= mu ? step : 0;
            int below = 0;
            double sumBelow = 0;
            for (int r = at; r > 0; r -= r & -r) {
                below += fcnt[r];
                sumBelow += fsum[r];
            }
            a[i] = (mu * below - sumBelow) + ((total - sumBelow) - mu * (w - below));
        }
        std::swap(older, newer);
        olderCount = newerCount;
    }
}

} // namespace

void GsWindowMeans(const double* x, int n, int len, double* out, TGsWork& work)
{
    if (n > 0 && len > 1 && AllFinite(x, n)) {
        RunningSums<true>(x, n, len, out);
        return;
    }
    GsWindowSums(x, n, len, out, work);
    for (int i = 0, head = std::min(n, len - 1); i < head; ++i)
        out[i] /= i + 1;
    const double d = std::max(len, 1);
    for (int i = std::max(len - 1, 0); i < n; ++i)
        out[i] /= d;
}

void GsWindowSums(const double* x, int n, int len, double* out, TGsWork& work)
{
    if (n <= 0)
        return;
    if (len <= 1) {
        std::copy(x, x + n, out);
        return;
    }
    if (AllFinite(x, n)) {
        RunningSums<false>(x, n, len, out);
        return;
    }
    double* tail = work.Doubles(size_t(std::min(len, n)));
    double s = out[0] = x[0];
    for (int i = 1, e = std::min(n, len); i < e; ++i)
        out[i] = s = s + x[i];
    for (int b = len; b < n; b += len) {
        // tail[t] = x[b - len + t] + ... + x[b - 1] for t >= 1
        const int base = b - len;
        double acc = tail[len - 1] = x[b - 1];
        for (int t = len - 2; t >= 1; --t)
            tail[t] = acc = x[base + t] + acc;
        const int last = b + len - 1, stop = std::min(n, last);
        double p = x[b];
        out[b] = tail[1] + p;
        for (int i = b + 1; i < stop; ++i) {
            p += x[i];
            out[i] = tail[i - b + 1] + p;
        }
        if (last < n)
            out[last] = p + x[last];
    }
}

void GsWeightedSums(const double* x, int n, int len, double* out, TGsWork& work)
{
    if (n <= 0)
        return;
    len = std::max(len, 1);
    double* tailW = work.Doubles(size_t(std::min(len, n)));
    double w = 0;
    for (int i = 0, e = std::min(n, len); i < e; ++i)
        out[i] = w += (i + 1) * x[i];
    for (int b = len; b < n; b += len) {
        // tailW[t]: x[base + t] weighing 1, the next 2, ... up to x[b - 1]
        const int base = b - len;
        double s = 0, ws = 0;
        for (int a = b - 1; a > base; --a) {
            s += x[a];
            tailW[a - base] = ws += s;
        }
        // A window starting in the tail gives the head's values
        // (b - start) more weight each than the head's own count from b.
        const int e = std::min(n, b + len);
        double sp = 0, wp = 0;
        for (int i = b; i < e; ++i) {
            sp += x[i];
            wp += (i - b + 1) * x[i];
            const int t = i - b;
            out[i] = t == len - 1 ? wp : tailW[t + 1] + wp + (len - 1 - t) * sp;
        }
    }
}

void GsWindowBest(const double* x, int n, int len, double start, bool high, bool pos, double* out, TGsWork& work)
{
    if (n <= 0)
        return;
    len = std::clamp(len, 1, n);
    if (pos) {
        double* tailV = work.Doubles(size_t(len));
        int* tailP = work.Ints(size_t(len));
        high ? BestPositions<true>(x, n, len, start, out, tailV, tailP)
             : BestPositions<false>(x, n, len, start, out, tailV, tailP);
        return;
    }
    // Without NaN the window walk is one max per bar and pass, faster than
    // the doubling spans at every length; with NaN, short windows double.
    const bool finite = AllFinite(x, n);
    if (!finite && len <= 32) {
        double* tmp = work.Doubles(size_t(2) * (1024 + 32));
        high ? BestValuesShort<true>(x, n, len, start, out, tmp) : BestValuesShort<false>(x, n, len, start, out, tmp);
        return;
    }
    double* tail = work.Doubles(size_t(len));
    if (high)
        finite ? BestValues<true, true>(x, n, len, start, out, tail)
               : BestValues<true, false>(x, n, len, start, out, tail);
    else
        finite ? BestValues<false, true>(x, n, len, start, out, tail)
               : BestValues<false, false>(x, n, len, start, out, tail);
}

void GsWindowDevSq(const double* x, int n, int w, double* q, TGsWork& work)
{
    if (w < 1 || n <= w)
        return;
    // Deviations are taken from the first bar of the block the window ends
    // in; that bar lies in the window, so they are small where the window's
    // spread is small, and the sum of squares cancels little.
    double* sd = work.Doubles(size_t(2) * size_t(w));
    double* sq = sd + w;
    const double inv = 1.0 / w;
    for (int b = w; b < n; b += w) {
        const double k = x[b];
        const int base = b - w;
        double s = 0, s2 = 0;
        for (int a = b - 1; a > base; --a) {
            const double d = x[a] - k;
            sd[a - base] = s += d;
            sq[a - base] = s2 += d * d;
        }
        const int last = b + w - 1, stop = std::min(n, last);
        double p = 0, p2 = 0;
        for (int i = b; i < stop; ++i) {
            const double d = x[i] - k;
            p += d;
            p2 += d * d;
            const double sum = sd[i - b + 1] + p;
            q[i] = NonNegative(sq[i - b + 1] + p2 - sum * sum * inv);
        }
        if (last < n) { // the window is the whole block
            const double d = x[last] - k;
            p += d;
            p2 += d * d;
            q[last] = NonNegative(p2 - p * p * inv);
        }
    }
}

void GsWindowAbsDev(const double* x, int n, int w, double* a, TGsWork& work)
{
    if (w < 1 || n <= w)
        return;
    constexpr int kShort = 160; // below this, two passes over the window are faster
    if (w < kShort)
        AbsDevShort(x, n, w, a);
    else
        AbsDevLong(x, n, w, a, work);
}

void GsCentredSums(const double* x, int n, int h, double* out, TGsWork& work)
{
    if (n <= 0)
        return;
    h = std::clamp(h, 0, n);
    // Whole windows of 2 h + 1 bars, and those clipped at bar 0, are the
    // trailing sums that end at bar i + h.
    GsWindowSums(x, n, 2 * h + 1, out, work);
    for (int i = 0; i < n; ++i)
        out[i] = out[std::min(n - 1, i + h)];
    // Windows clipped only at the last bar (and not at bar 0): sums from
    // the end.
    double s = 0;
    for (int lo = n - 1; lo >= 1 && lo >= n - 1 - 2 * h; --lo) {
        s += x[lo];
        if (lo + h <= n - 1)
            out[lo + h] = s;
    }
}

void GsSumBars(const double* x, int n, double a, double* out, TGsWork& work)
{
    if (n <= 0)
        return;
    // P[k] - P[j] is x[j] + ... + x[k - 1] within a run of finite values.
    // The candidate starts j of windows ending at bar i are kept on a stack
    // of rising P: a start with a P no lower than a later one's never gives
    // the shortest window. A NaN or an infinity ends the run: the direct sum
    // stays NaN or -inf beyond it, and +inf exceeds any finite a there.
    double* P = work.Doubles(size_t(n) + 1);
    P[0] = 0;
    // Values of 0 or more (volumes): a window's sum falls as its start
    // moves later, and rises with its end, so the latest start that still
    // exceeds only moves forward.
    bool plain = true;
    for (int i = 0; i < n; ++i)
        plain &= x[i] >= 0 && x[i] <= std::numeric_limits<double>::max();
    if (plain) {
        for (int i = 0, j = 0; i < n; ++i) {
            P[i + 1] = P[i] + x[i];
            const double end = P[i + 1];
            // Most bars move the start by a step or two: those without a
            // branch, the rare longer moves in a loop.
            j += int(j < i) & int(end - P[j + 1] > a); // P[j + 1] exists: j <= i
            j += int(j < i) & int(end - P[j + 1] > a);
            while (j < i && end - P[j + 1] > a)
                ++j;
            out[i] = end - P[j] > a ? i - j : i;
        }
        return;
    }
    int* stack = work.Ints(size_t(n));
    int top = 0, barrier = -1;
    bool plusInf = false;
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(x[i])) {
            barrier = i;
            plusInf = x[i] == std::numeric_limits<double>::infinity();
            top = 0;
            P[i + 1] = 0;
            out[i] = plusInf && x[i] > a ? 0 : i;
            continue;
        }
        while (top > 0 && P[stack[top - 1]] >= P[i])
            --top;
        stack[top++] = i;
        P[i + 1] = P[i] + x[i];
        const double end = P[i + 1];
        auto exceeds = [&](int k) { return end - P[stack[k]] > a; };
        if (exceeds(top - 1)) {
            out[i] = 0;
            continue;
        }
        if (!exceeds(0)) {
            out[i] = plusInf && barrier >= 0 && std::numeric_limits<double>::infinity() > a ? i - barrier : i;
            continue;
        }
        // The deepest start that still exceeds lies near the top: gallop
        // down from it, then bisect; exceeds(lo) holds, exceeds(hi) not.
        int hi = top - 1, step = 1, lo = hi - 1;
        while (lo > 0 && !exceeds(lo)) {
            hi = lo;
            step *= 2;
            lo = std::max(0, hi - step);
        }
        while (hi - lo > 1) {
            const int mid = lo + (hi - lo) / 2;
            (exceeds(mid) ? lo : hi) = mid;
        }
        out[i] = i - stack[lo];
    }
}
