#include "jigsaw/jigsaw_board.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace popjoy {

int shape_frame(int row, int column, int rows, int columns) {
    int band = row == 0 ? 0 : row == rows - 1 ? 2 : 1;
    int side = column == 0 ? 0 : column == columns - 1 ? 2 : 1;
    return band * 3 + side + 1;
}

BevelFilter piece_bevel() {
    BevelFilter f;
    f.distance = 0.5;
    f.highlight_rgb = 0xFFFFFF;
    f.shadow_rgb = 0x000000;
    f.blur_x = 6;
    f.blur_y = 6;
    return f;
}

namespace {

// The art of a picture, or of a clip's first frame.
std::shared_ptr<const Bitmap> art_of(DisplayObject& object) {
    if (auto* picture = dynamic_cast<Picture*>(&object)) return picture->bitmap();
    if (auto* clip = dynamic_cast<Clip*>(&object))
        if (const Clip::Frame* frame = clip->frame_content()) return frame->picture;
    return nullptr;
}

// A thin ink line just inside the cut, so a piece reads as a piece at any density.
void cut_line(Bitmap& b, double units, double alpha) {
    int w = b.width, h = b.height;
    int r = std::max(1, static_cast<int>(std::lround(units * b.scale)));
    std::vector<std::uint8_t> a(static_cast<std::size_t>(w) * h), eroded(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = b.rgba[i * 4 + 3];
    // Separable erosion: the least alpha within r pixels; outside the bitmap is empty.
    auto erode = [&](const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out, bool rows) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint8_t least = 255;
                for (int k = -r; k <= r && least; ++k) {
                    int sx = rows ? x + k : x, sy = rows ? y : y + k;
                    least = sx < 0 || sy < 0 || sx >= w || sy >= h ? 0 : std::min(least, in[sy * w + sx]);
                }
                out[y * w + x] = least;
            }
    };
    std::vector<std::uint8_t> tmp(a.size());
    erode(a, tmp, true);
    erode(tmp, eroded, false);
    constexpr std::uint8_t ink[3] = {0x3B, 0x33, 0x55};
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!a[i]) continue;
        double amount = alpha * (1.0 - eroded[i] / 255.0);
        for (int k = 0; k < 3; ++k)
            b.rgba[i * 4 + k] = static_cast<std::uint8_t>(b.rgba[i * 4 + k] + (ink[k] - b.rgba[i * 4 + k]) * amount + 0.5);
    }
}

// The piece's alpha, softened and darkened, in a box wide enough for the blur.
Bitmap shadow_of(const Bitmap& piece) {
    int r = std::max(1, static_cast<int>(std::lround(1.5 * piece.scale)));
    int pad = 2 * r;
    int w = piece.width + 2 * pad, h = piece.height + 2 * pad;
    std::vector<float> a(static_cast<std::size_t>(w) * h, 0), tmp(a.size());
    for (int y = 0; y < piece.height; ++y)
        for (int x = 0; x < piece.width; ++x) a[(y + pad) * w + x + pad] = piece.alpha_at(x, y) / 255.0f;
    // Two box passes each way: soft enough, and cheap.
    // Running sums: the cost does not grow with the blur.
    float n = static_cast<float>(2 * r + 1);
    for (int pass = 0; pass < 4; ++pass) {
        bool rows = pass % 2 == 0;
        int lines = rows ? h : w, length = rows ? w : h;
        for (int line = 0; line < lines; ++line) {
            auto at = [&](int i) -> float {
                if (i < 0 || i >= length) return 0;
                return rows ? a[line * w + i] : a[i * w + line];
            };
            float sum = 0;
            for (int k = -r; k <= r; ++k) sum += at(k);
            for (int i = 0; i < length; ++i) {
                (rows ? tmp[line * w + i] : tmp[i * w + line]) = sum / n;
                sum += at(i + r + 1) - at(i - r);
            }
        }
        a.swap(tmp);
    }
    Bitmap out;
    out.width = w;
    out.height = h;
    out.scale = piece.scale;
    out.origin_x = piece.origin_x - pad / piece.scale;
    out.origin_y = piece.origin_y - pad / piece.scale;
    out.rgba.assign(static_cast<std::size_t>(w) * h * 4, 0);
    for (std::size_t i = 0; i < a.size(); ++i) {
        out.rgba[i * 4] = 0x3B;
        out.rgba[i * 4 + 1] = 0x33;
        out.rgba[i * 4 + 2] = 0x55;
        out.rgba[i * 4 + 3] = static_cast<std::uint8_t>(std::clamp(a[i], 0.0f, 1.0f) * 255 * 0.35f + 0.5f);
    }
    out.id = Bitmap::next_id();
    return out;
}

// A private copy with every pixel: the shared art stays packed, so a board's
// bake holds no picture's RGBA once done.
std::shared_ptr<const Bitmap> unpacked_copy(const Bitmap& art) {
    Bitmap copy;
    {
        std::lock_guard lock(Bitmap::pixel_mutex());
        copy = art;
    }
    copy.pixels();
    copy.packed = {};
    return std::make_shared<const Bitmap>(std::move(copy));
}

// Held packed, with a hit mask as fine as the art's: the canvas unpacks it for its upload.
std::shared_ptr<const Bitmap> packed(Bitmap bitmap, int mask_step) {
    bitmap.make_mask(mask_step);
    bitmap.release_pixels = true;
    bitmap.pack();
    return std::make_shared<const Bitmap>(std::move(bitmap));
}

BakedPiece bake_one(const Bitmap& picture, const Bitmap& mask, int index, const BevelFilter& bevel) {
    int row = index / 3, column = index % 3;
    // The picture stands shifted by its cell plus half a cell; the mask at the piece's origin.
    double px = -column * cell - cell / 2, py = -row * cell - cell / 2;
    Bitmap out = mask_bitmap(picture, px, py, mask, 0, 0);
    inner_bevel(out, bevel);
    cut_line(out, 1.2, 0.55);
    out.origin_x -= px;  // into the picture's own space
    out.origin_y -= py;
    Bitmap shadow = shadow_of(out);  // from the piece's RGBA, before it is packed
    return {packed(std::move(out), picture.mask_step), packed(std::move(shadow), picture.mask_step)};
}

}  // namespace

BakedPieces bake_pieces(AssetLibrary& assets, const std::string& picture, const std::string& shapes,
                        const BevelFilter& bevel, bool parallel) {
    auto art = assets.create(picture, 1);
    std::shared_ptr<const Bitmap> pic = art_of(*art);
    if (pic) pic = unpacked_copy(*pic);
    auto shape_object = assets.create(shapes, 1);
    auto* shape = dynamic_cast<Clip*>(shape_object.get());
    BakedPieces out{};
    if (!pic || !shape) return out;  // the layout check names what is missing
    std::array<std::shared_ptr<const Bitmap>, pieces_per_board> masks;
    for (int i = 0; i < pieces_per_board; ++i) {
        shape->goto_and_stop(shape_frame(i / 3, i % 3, 3, 3));
        auto mask = art_of(*shape);
        if (!mask) return out;
        masks[static_cast<std::size_t>(i)] = unpacked_copy(*mask);
    }
    if (!parallel) {
        for (int i = 0; i < pieces_per_board; ++i)
            out[static_cast<std::size_t>(i)] = bake_one(*pic, *masks[static_cast<std::size_t>(i)], i, bevel);
        return out;
    }
    std::vector<std::future<BakedPiece>> jobs;
    for (int i = 0; i < pieces_per_board; ++i)
        jobs.push_back(std::async(std::launch::async, bake_one, std::cref(*pic),
                                  std::cref(*masks[static_cast<std::size_t>(i)]), i, std::cref(bevel)));
    for (int i = 0; i < pieces_per_board; ++i) out[static_cast<std::size_t>(i)] = jobs[static_cast<std::size_t>(i)].get();
    return out;
}

PieceBakery::~PieceBakery() {
    std::lock_guard lock(m_mutex);
    for (auto& [key, baked] : m_baked) baked.wait();
}

void PieceBakery::request(const std::string& picture, double density) {
    std::lock_guard lock(m_mutex);
    auto key = std::pair{picture, density};
    if (m_baked.count(key)) return;
    m_baked[key] = std::async(std::launch::async, [this, picture] {
                       return bake_pieces(m_assets, picture, shapes_symbol, piece_bevel(), false);
                   }).share();
}

BakedPieces PieceBakery::get(const std::string& picture, double density) {
    std::shared_future<BakedPieces> baked;
    {
        std::lock_guard lock(m_mutex);
        auto key = std::pair{picture, density};
        auto it = m_baked.find(key);
        if (it == m_baked.end()) {
            std::promise<BakedPieces> now;
            now.set_value(bake_pieces(m_assets, picture, shapes_symbol, piece_bevel(), true));
            it = m_baked.emplace(key, now.get_future().share()).first;
        }
        baked = it->second;
    }
    return baked.get();
}

void PieceBakery::keep_only(const std::vector<std::string>& pictures) {
    std::lock_guard lock(m_mutex);
    // A bake under way is not dropped here: its future would wait for it.
    std::erase_if(m_baked, [&](const auto& entry) {
        return std::find(pictures.begin(), pictures.end(), entry.first.first) == pictures.end() &&
               entry.second.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
}

void PieceBakery::forget() {
    std::lock_guard lock(m_mutex);
    for (auto& [key, baked] : m_baked) baked.wait();
    m_baked.clear();
}

}  // namespace popjoy
