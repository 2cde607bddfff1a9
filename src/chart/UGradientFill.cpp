/*
 * Paints an image pixel by pixel with a mix of two colours. GradientFill checks the image and
 * picks a pattern by style; TFiller walks the pixels and gives each a weight, and Put turns that
 * weight into a colour through GradientColor. Weight 0 is the first colour and weight 1 the
 * second.
 */
#include "UGradientFill.h"

#include <algorithm>
#include <cmath>

namespace {

int Channel(TColor c, int shift) { return int((c >> shift) & 0xFF); }

int RoundEven(double v) { return int(std::nearbyint(v)); }

struct TFiller {
    QImage& Img;
    TColor C1, C2;
    int W, H;

    void Put(int x, int y, double t)
    {
        // The centre pattern can step outside the image, so positions are checked here for all
        // patterns.
        if (x < 0 || y < 0 || x >= W || y >= H)
            return;
        const TColor c = GradientColor(C1, C2, t);
        // TColor holds red in its lowest byte, while qRgb takes red, green, blue.
        Img.setPixel(x, y, qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
    }
    // Lines stop one pixel short of their end, as everywhere on the canvas.
    void Column(int x, int from, int to, double t)
    {
        for (int y = from; y < to; ++y)
            Put(x, y, t);
    }
    void Row(int y, int from, int to, double t)
    {
        for (int x = from; x < to; ++x)
            Put(x, y, t);
    }
    // The weight is the mean of both relative positions and is 0 in the starting corner. Mirroring
    // moves only the target pixel, so that corner goes right or down.
    void Diagonal(bool mirrorX, bool mirrorY)
    {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                Put(mirrorX ? W - 1 - x : x, mirrorY ? H - 1 - y : y, (double(x) / W + double(y) / H) / 2);
    }
    // The weight falls from 1 at the border to 0 in the middle. Columns fill the left and right
    // wedges, rows the top and bottom ones; u is the inset along the diagonal. At 100 by 50,
    // column 10 has u = 5, covers rows 5 to 44 and gets 0.8.
    void Centre()
    {
        const double hw = W / 2.0, hh = H / 2.0;
        for (int x = 0; x <= RoundEven(hw); ++x) {
            const int u = RoundEven(double(x) * H / W);
            const double t = (hw - x) / hw;
            Column(x, u, H - u, t);
            Column(W - 1 - x, u, H - u, t);
        }
        for (int y = 0; y <= RoundEven(hh); ++y) {
            const int u = RoundEven(double(y) * W / H);
            const double t = (hh - y) / hh;
            Row(y, u, W - u, t);
            Row(H - 1 - y, u, W - u, t);
        }
    }
};

} // namespace

TColor GradientColor(TColor c1, TColor c2, double t)
{
    TColor out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        // Mixed per channel: 0 and 255 at 0.5 give 127.5, rounded to 128.
        const int a = Channel(c1, shift), b = Channel(c2, shift);
        // The centre style reaches slightly past its ends; keep channels in range.
        const int v = std::clamp(RoundEven(a + t * (b - a)), 0, 255);
        out |= TColor(v) << shift;
    }
    return out;
}

void GradientFill(QImage* bitmap, TColor c1, TColor c2, int style)
{
    if (!bitmap || bitmap->isNull() || bitmap->width() <= 0 || bitmap->height() <= 0)
        return;
    TFiller f{*bitmap, c1, c2, bitmap->width(), bitmap->height()};
    switch (style) {
    case 0:
        for (int y = 0; y < f.H; ++y)
            f.Row(y, 0, f.W, 0);
        break;
    case 1:
        // At width 4 the weights are 0, 0.25, 0.5, 0.75; the opposite style runs 1, 0.75, 0.5,
        // 0.25.
        for (int x = 0; x < f.W; ++x)
            f.Column(x, 0, f.H, double(x) / f.W);
        break;
    case 2:
        for (int x = 0; x < f.W; ++x)
            f.Column(x, 0, f.H, double(f.W - x) / f.W);
        break;
    case 3:
        for (int y = 0; y < f.H; ++y)
            f.Row(y, 0, f.W, double(y) / f.H);
        break;
    case 4:
        for (int y = 0; y < f.H; ++y)
            f.Row(y, 0, f.W, double(f.H - y) / f.H);
        break;
    case 5: f.Diagonal(false, false); break;
    case 6: f.Diagonal(false, true); break;
    case 7: f.Diagonal(true, false); break;
    case 8: f.Diagonal(true, true); break;
    case 9: f.Centre(); break;
    default: break;
    }
}
