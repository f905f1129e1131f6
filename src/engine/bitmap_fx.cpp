#include "engine/bitmap_fx.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace popjoy {

Bitmap mask_bitmap(const Bitmap& picture, double picture_x, double picture_y, const Bitmap& mask, double mask_x,
                   double mask_y) {
    double scale = picture.scale;
    // The mask's box in the common space.
    double left = mask_x + mask.origin_x, top = mask_y + mask.origin_y;
    double w = mask.width / mask.scale, h = mask.height / mask.scale;
    Bitmap out;
    out.width = std::max(1, static_cast<int>(std::ceil(w * scale)));
    out.height = std::max(1, static_cast<int>(std::ceil(h * scale)));
    out.scale = scale;
    out.origin_x = left;  // in the common space: place the result with no offset
    out.origin_y = top;
    out.rgba.assign(static_cast<std::size_t>(out.width) * out.height * 4, 0);
    // Prepared art may hold only its packed form and a coarse hit mask: the cut needs every pixel.
    const std::vector<std::uint8_t>& picture_px = picture.pixels();
    const std::vector<std::uint8_t>& mask_px = mask.pixels();
    for (int y = 0; y < out.height; ++y) {
        double cy = top + (y + 0.5) / scale;
        int my = static_cast<int>(std::floor((cy - mask_y - mask.origin_y) * mask.scale));
        int py = static_cast<int>(std::floor((cy - picture_y - picture.origin_y) * picture.scale));
        if (my < 0 || my >= mask.height || py < 0 || py >= picture.height) continue;
        for (int x = 0; x < out.width; ++x) {
            double cx = left + (x + 0.5) / scale;
            int mx = static_cast<int>(std::floor((cx - mask_x - mask.origin_x) * mask.scale));
            int px = static_cast<int>(std::floor((cx - picture_x - picture.origin_x) * picture.scale));
            if (mx < 0 || mx >= mask.width || px < 0 || px >= picture.width) continue;
            const std::uint8_t* src = &picture_px[(static_cast<std::size_t>(py) * picture.width + px) * 4];
            std::uint8_t m = mask_px[(static_cast<std::size_t>(my) * mask.width + mx) * 4 + 3];
            std::uint8_t* dst = &out.rgba[(static_cast<std::size_t>(y) * out.width + x) * 4];
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
            dst[3] = static_cast<std::uint8_t>((src[3] * m + 127) / 255);
        }
    }
    out.id = Bitmap::next_id();
    return out;
}

namespace {

// A box blur run three times approximates a gaussian; radius in pixels.
// Beyond the bitmap is empty, so the shape's outer edge blurs too.
void blur(std::vector<float>& a, int w, int h, int rx, int ry) {
    auto row = [&](int y, int x) { return x < 0 || x >= w ? 0.0f : a[y * w + x]; };
    auto col = [&](int x, int y) { return y < 0 || y >= h ? 0.0f : a[y * w + x]; };
    std::vector<float> tmp(a.size());
    for (int pass = 0; pass < 3; ++pass) {
        if (rx > 0) {
            for (int y = 0; y < h; ++y) {
                float sum = 0;
                int n = 2 * rx + 1;
                for (int x = -rx; x <= rx; ++x) sum += row(y, x);
                for (int x = 0; x < w; ++x) {
                    tmp[y * w + x] = sum / n;
                    sum += row(y, x + rx + 1) - row(y, x - rx);
                }
            }
            a.swap(tmp);
        }
        if (ry > 0) {
            for (int x = 0; x < w; ++x) {
                float sum = 0;
                int n = 2 * ry + 1;
                for (int y = -ry; y <= ry; ++y) sum += col(x, y);
                for (int y = 0; y < h; ++y) {
                    tmp[y * w + x] = sum / n;
                    sum += col(x, y + ry + 1) - col(x, y - ry);
                }
            }
            a.swap(tmp);
        }
    }
}

}  // namespace

void inner_bevel(Bitmap& b, const BevelFilter& f) {
    int w = b.width, h = b.height;
    if (w == 0 || h == 0) return;
    std::vector<float> alpha(static_cast<std::size_t>(w) * h);
    for (int i = 0; i < w * h; ++i) alpha[i] = b.rgba[i * 4 + 3] / 255.0f;
    std::vector<float> soft = alpha;
    // Three box passes of radius r spread about as far as a blur of 2r.
    blur(soft, w, h, static_cast<int>(std::lround(f.blur_x * b.scale / 4)),
         static_cast<int>(std::lround(f.blur_y * b.scale / 4)));
    double rad = f.angle_degrees * std::numbers::pi / 180;
    double dx = std::cos(rad) * f.distance * b.scale, dy = std::sin(rad) * f.distance * b.scale;
    auto at = [&](int ix, int iy) {
        if (ix < 0 || iy < 0 || ix >= w || iy >= h) return 0.0f;  // outside is empty: edges light up
        return soft[iy * w + ix];
    };
    // Bilinear, so a distance under a pixel (a fine bevel at low density) still shows.
    auto sample = [&](double x, double y) {
        int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
        float fx = static_cast<float>(x - ix), fy = static_cast<float>(y - iy);
        float top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * fx;
        float bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * fx;
        return top + (bottom - top) * fy;
    };
    auto blend = [](std::uint8_t* px, std::uint32_t rgb, double amount) {
        amount = std::clamp(amount, 0.0, 1.0);
        const double c[3] = {static_cast<double>((rgb >> 16) & 0xFF), static_cast<double>((rgb >> 8) & 0xFF),
                             static_cast<double>(rgb & 0xFF)};
        for (int k = 0; k < 3; ++k) px[k] = static_cast<std::uint8_t>(std::lround(px[k] + (c[k] - px[k]) * amount));
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float a = alpha[y * w + x];
            if (a <= 0) continue;
            // Towards the light the shape ends sooner: that edge is lit.
            float toward = sample(x - dx, y - dy);
            float away = sample(x + dx, y + dy);
            double diff = (away - toward) * f.strength;
            std::uint8_t* px = &b.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            if (diff > 0) blend(px, f.highlight_rgb, diff * f.highlight_alpha);
            if (diff < 0) blend(px, f.shadow_rgb, -diff * f.shadow_alpha);
        }
    }
    b.id = Bitmap::next_id();
}

}  // namespace popjoy
