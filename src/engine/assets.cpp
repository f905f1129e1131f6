/*
 * Loads pictures, clips, sounds and the scene layout from an assets folder, then hands picture
 * names and scales to the art cache, which makes the bitmaps. Loading comes first, because the
 * require checks, the stretch lookup and the queueing of layout art all work on what it filled in.
 * Layout placements go through a recursive walk that multiplies scales on the way down to the
 * pictures, so art is queued at the size it will stand. Refreshing goes the other way, from live
 * display objects back to the cache.
 */
#include "engine/assets.hpp"

#include <algorithm>
#include <cmath>

namespace popjoy {

namespace fs = std::filesystem;

AssetLibrary::AssetLibrary(Platform& platform, std::filesystem::path dir)
    : m_platform(platform), m_dir(std::move(dir)), m_art(platform, m_svg, m_svg_hash) {
    if (std::string cache = platform.cache_dir(); !cache.empty()) m_art.keep_on_disk(cache);
}

double Placement::largest_scale() const {
    // Absolute values, since a mirrored instance has a negative scale: a base of 1 with a key at
    // -1.4 gives 1.4.
    double s = std::max(std::abs(scale_x), std::abs(scale_y));
    for (const PlacementKey& k : keys) s = std::max({s, std::abs(k.scale_x), std::abs(k.scale_y)});
    return s;
}

void AssetLibrary::load(const std::string& scene_file) {
    if (!fs::is_directory(m_dir)) throw AssetError(m_dir.string() + ": the assets folder is missing");
    auto scene = parse_scene(scene_file);
    load_pictures();
    load_sounds();
    load_symbols();
    load_scene(scene_file, std::move(scene));
}

void AssetLibrary::require_instances(const std::string& label, const std::vector<std::string>& names) const {
    auto it = m_layout.labels.find(label);
    if (it == m_layout.labels.end()) throw AssetError("assets/scene.json: /labels: no screen '" + label + "'");
    // The lookup above must come first: for an unknown label stretch would throw
    // std::out_of_range, not an AssetError.
    const auto [first, last] = stretch(label);
    const int from = first, to = last;  // plain locals, so the lambda below can capture them
    for (const std::string& name : names) {
        bool found = std::any_of(m_layout.placements.begin(), m_layout.placements.end(), [&](const Placement& p) {
            // Overlap is enough, so an instance at 5..9 satisfies a screen at 8..12 although it is
            // gone by 10.
            return p.name == name && p.from <= to && p.to >= from;
        });
        if (!found) throw AssetError("assets/scene.json: screen '" + label + "' has no instance '" + name + "'");
    }
}

void AssetLibrary::require_label_at(const std::string& label, int position) const {
    auto it = m_layout.labels.find(label);
    if (it == m_layout.labels.end() || it->second != position)
        throw AssetError("assets/scene.json: /labels/" + label + ": expected position " + std::to_string(position));
}

void AssetLibrary::require_label_up_to(const std::string& label, int position) const {
    auto it = m_layout.labels.find(label);
    if (it == m_layout.labels.end() || it->second > position)
        throw AssetError("assets/scene.json: /labels/" + label + ": expected a position up to " +
                         std::to_string(position));
}

void AssetLibrary::require_sounds(const std::vector<std::string>& names) const {
    for (const std::string& name : names)
        if (!m_sounds.count(name)) throw AssetError("assets/sounds/" + name + ".wav: missing");
}

// Both ends are inclusive. With labels at 1, 10 and 25 and 40 positions, the label at 10 gives
// 10..24 and the one at 25 gives 25..40. Labels sharing a position get the same stretch, as only
// later ones can end it.
std::pair<int, int> AssetLibrary::stretch(const std::string& label) const {
    int from = m_layout.labels.at(label);
    int to = m_layout.positions;
    for (auto& [other, p] : m_layout.labels)
        if (p > from && p - 1 < to) to = p - 1;
    return {from, to};
}

std::shared_ptr<const Bitmap> AssetLibrary::bitmap(const std::string& picture, double scale) {
    auto made = m_art.get(picture, scale);
    if (made) made->pixels();
    return made;
}

void AssetLibrary::want(const std::string& symbol, double scale, bool first) {
    if (is_picture(symbol)) {
        m_art.queue(symbol, scale, first);
        return;
    }
    auto it = m_clips.find(symbol);
    // A symbol known only by its class has no frames or children listed here, so nothing is queued
    // for it.
    if (it == m_clips.end()) return;
    for (const std::string& f : it->second.frames)
        if (!f.empty()) m_art.queue(f, scale, first);
    // Scales multiply down the tree: a clip wanted at 2 with a child scaled 0.5 by -1.5 asks for
    // the child at 3.
    for (const ClipChild& c : it->second.children)
        want(c.symbol, scale * std::max(std::abs(c.scale_x), std::abs(c.scale_y)), first);
}

void AssetLibrary::prepare_layout_art(bool background) {
    // The first screen is what stands before the first label after position 1.
    int first_end = m_layout.positions;
    // Labels at 1, 12 and 30 make the first screen end at 11; with no label past 1 it spans the
    // whole layout.
    for (auto& [label, position] : m_layout.labels)
        if (position > 1) first_end = std::min(first_end, position - 1);
    std::vector<const Placement*> order;
    for (const Placement& p : m_layout.placements) order.push_back(&p);
    // Screens in the order they are reached: the title and the menu follow the
    // intro, the rest follow in layout order.
    std::stable_sort(order.begin(), order.end(), [](const Placement* a, const Placement* b) { return a->from < b->from; });
    for (const Placement* p : order)
        if (p->from <= first_end) want(p->symbol, p->largest_scale(), false);
    // Drained before the later screens are queued, so this call does not wait for their art.
    m_art.drain(false);
    for (const Placement* p : order)
        if (p->from > first_end) want(p->symbol, p->largest_scale(), false);
    if (background)
        m_art.run_in_background();
    else
        m_art.drain(true);
}

void AssetLibrary::prepare(const std::vector<std::string>& pictures, double scale) {
    // Pushed to the front in reverse, so they are made in the order asked.
    for (auto it = pictures.rbegin(); it != pictures.rend(); ++it)
        if (is_picture(*it)) m_art.queue(*it, scale, true);
    if (m_art.in_background())
        m_art.run_in_background();
    else
        m_art.drain(true);
}

void AssetLibrary::refresh(DisplayObject& object) {
    // The object carries its own art name and scale, so the same request can be repeated; one with
    // no art name keeps its bitmap.
    if (auto* picture = dynamic_cast<Picture*>(&object); picture && !picture->art.empty())
        picture->set_bitmap(m_art.get(picture->art, picture->art_scale));
    // Every frame is renewed, not just the one showing, so a later frame change does not bring
    // back old art. The checks are not exclusive: a clip can also have children to visit below.
    if (auto* clip = dynamic_cast<Clip*>(&object))
        for (Clip::Frame& frame : clip->frames())
            if (!frame.art.empty()) frame.picture = m_art.get(frame.art, clip->art_scale);
    if (auto* container = object.as_container())
        for (const auto& child : container->children()) refresh(*child);
}

}  // namespace popjoy
