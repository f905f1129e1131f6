#include "platform/damage.hpp"

#include <algorithm>
#include <cstddef>

namespace popjoy {

bool PixelRect::intersects(const PixelRect& o) const {
    return !empty() && !o.empty() && x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
}

bool PixelRect::contains(const PixelRect& o) const {
    return o.empty() || (x <= o.x && y <= o.y && o.x + o.w <= x + w && o.y + o.h <= y + h);
}

PixelRect PixelRect::united(const PixelRect& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    int left = std::min(x, o.x), top = std::min(y, o.y);
    return {left, top, std::max(x + w, o.x + o.w) - left, std::max(y + h, o.y + o.h) - top};
}

PixelRect PixelRect::intersected(const PixelRect& o) const {
    int left = std::max(x, o.x), top = std::max(y, o.y);
    int right = std::min(x + w, o.x + o.w), bottom = std::min(y + h, o.y + o.h);
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
}

namespace {

// Beyond these the whole target is quicker painted once than in pieces.
constexpr std::size_t most_rects = 24;
constexpr double most_share = 0.6;
// Middles longer than this (a screen changed whole) are not matched picture by picture.
constexpr std::size_t most_matched = 512;

// Which pictures of the two middles stand in both, in the same order (the
// longest such run): a pixel only they and the shared ends cover is the same
// in both frames. Unmatched pictures are marked.
void mark_unmatched(const Painted* a, std::size_t n, const Painted* b, std::size_t m, std::vector<bool>& a_changed,
                    std::vector<bool>& b_changed) {
    a_changed.assign(n, true);
    b_changed.assign(m, true);
    if (n == 0 || m == 0 || n > most_matched || m > most_matched) return;
    // Longest common run from the back: at[i][j] for a[i..], b[j..].
    std::vector<std::uint16_t> at((n + 1) * (m + 1), 0);
    auto cell = [&](std::size_t i, std::size_t j) -> std::uint16_t& { return at[i * (m + 1) + j]; };
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            cell(i, j) = a[i].same(b[j]) ? static_cast<std::uint16_t>(cell(i + 1, j + 1) + 1)
                                         : std::max(cell(i + 1, j), cell(i, j + 1));
    for (std::size_t i = 0, j = 0; i < n && j < m;) {
        if (a[i].same(b[j])) {
            a_changed[i++] = false;
            b_changed[j++] = false;
        } else if (cell(i + 1, j) >= cell(i, j + 1)) {
            ++i;
        } else {
            ++j;
        }
    }
}

// Rectangles that touch or overlap become one; a rectangle that touches a scaled
// picture grows to hold it whole. Repeated until neither changes anything.
void settle(std::vector<PixelRect>& rects, const std::vector<Painted>& after) {
    for (bool changed = true; changed;) {
        changed = false;
        for (PixelRect& r : rects)
            for (const Painted& p : after)
                if (!p.exact && r.intersects(p.bounds) && !r.contains(p.bounds)) {
                    r = r.united(p.bounds);
                    changed = true;
                }
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size();) {
                PixelRect u = rects[i].united(rects[j]);
                if (rects[i].intersects(rects[j]) || u.area() <= rects[i].area() + rects[j].area()) {
                    rects[i] = u;
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    changed = true;
                    j = i + 1;
                } else {
                    ++j;
                }
            }
    }
}

}  // namespace

std::vector<PixelRect> repaint_rects(const std::vector<Painted>& before, const std::vector<Painted>& after,
                                     const PixelRect& target) {
    // The shared beginning and end of the two lists paint alike; only what lies
    // between needs matching.
    std::size_t head = 0;
    while (head < before.size() && head < after.size() && before[head].same(after[head])) ++head;
    std::size_t tail = 0;
    while (tail < before.size() - head && tail < after.size() - head &&
           before[before.size() - 1 - tail].same(after[after.size() - 1 - tail]))
        ++tail;
    std::size_t n = before.size() - head - tail, m = after.size() - head - tail;
    std::vector<bool> before_changed, after_changed;
    mark_unmatched(before.data() + head, n, after.data() + head, m, before_changed, after_changed);

    std::vector<PixelRect> rects;
    auto add = [&](const Painted& p) {
        PixelRect r = p.bounds.intersected(target);
        if (!r.empty()) rects.push_back(r);
    };
    for (std::size_t i = 0; i < n; ++i)
        if (before_changed[i]) add(before[head + i]);
    for (std::size_t j = 0; j < m; ++j)
        if (after_changed[j]) add(after[head + j]);
    if (rects.empty()) return rects;
    settle(rects, after);
    long long area = 0;
    for (PixelRect& r : rects) {
        r = r.intersected(target);
        area += r.area();
    }
    if (rects.size() > most_rects || static_cast<double>(area) > most_share * static_cast<double>(target.area()))
        return {target};
    return rects;
}

}  // namespace popjoy
