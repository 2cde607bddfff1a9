#pragma once
#include <cstddef>
#include <vector>

// Moving-window kernels of the built-in functions, linear in the bar count
// whatever the window length.
//
// The sums cut the bars into blocks of the window length: a window that is
// no whole block is the tail of one block and the head of the next, so a bar
// costs a few operations. Every partial sum covers less than one window,
// which keeps rounding that of a sum over the window (no drift over
// thousands of bars, no cancellation against values long gone), and a NaN
// or an infinity reaches exactly the windows that hold it, as in the direct
// sum. Series without either take a running sum begun afresh every few
// windows, which keeps a bound of the same kind.
//
// TGsWork is scratch memory kept between runs, so a run allocates nothing
// once its series have their size.

// A value and its bar, for ranking.
struct TGsRanked {
    double V;
    int At;
};

struct TGsWork {
    std::vector<double> D, In, Tmp;
    std::vector<int> I;
    std::vector<TGsRanked> R;
    // The kernels' own scratch.
    double* Doubles(size_t n) { return Grow(D, n); }
    int* Ints(size_t n) { return Grow(I, n); }
    TGsRanked* Ranked(size_t n) { return Grow(R, n); }
    // The callers': a copy of an input that is also the output, and one
    // series of intermediate values.
    double* Input(size_t n) { return Grow(In, n); }
    double* Temp(size_t n) { return Grow(Tmp, n); }

private:
    template <class T> static T* Grow(std::vector<T>& v, size_t n)
    {
        if (v.size() < n)
            v.resize(n);
        return v.data();
    }
};

// out[i] = x[max(0, i - len + 1)] + ... + x[i]; len >= 1.
void GsWindowSums(const double* x, int n, int len, double* out, TGsWork& work);
// The same sums divided by their count of bars (MA).
void GsWindowMeans(const double* x, int n, int len, double* out, TGsWork& work);

// The weighted sum of WMA: over the same windows, the oldest value of a
// window weighing 1, the next 2 and so on; len >= 1.
void GsWeightedSums(const double* x, int n, int len, double* out, TGsWork& work);

// The value (pos false) or the position (pos true) of the first best value
// over x[max(0, i - len + 1)] .. x[i]; the comparison starts from `start`
// at position 0, and NaN never wins. high: the highest, else the lowest.
// len >= 1.
void GsWindowBest(const double* x, int n, int len, double start, bool high, bool pos, double* out, TGsWork& work);

// For every bar i >= w, the window of the w bars ending at bar i: the sum
// of squared deviations from the window's mean into q[i]; w >= 1.
void GsWindowDevSq(const double* x, int n, int w, double* q, TGsWork& work);

// For every bar i >= w: the sum of the absolute deviations from the
// window's mean into a[i]; w >= 1.
void GsWindowAbsDev(const double* x, int n, int w, double* a, TGsWork& work);

// out[i] = the sum of x over bars max(0, i - h) .. min(n - 1, i + h), a
// window centred on bar i; h >= 0.
void GsCentredSums(const double* x, int n, int h, double* out, TGsWork& work);

// SUMBARS: out[i] = the smallest d >= 0 for which x[i] + x[i - 1] + ... +
// x[i - d] exceeds a; i when there is none.
void GsSumBars(const double* x, int n, double a, double* out, TGsWork& work);
