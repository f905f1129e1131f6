/*
 * Moves the stage along a numbered timeline, building and removing laid-out objects as positions
 * come and go. Jumps to a label go through enter() and rebuild every placement, while tick() steps
 * one position and keeps objects whose stretch continues. Both set m_position first, then call
 * arrive() to settle the objects, and run the position's action last, so that action finds its
 * screen in place. Placed objects are held through handles, because other code may remove them at
 * any time.
 */
#include "engine/scene.hpp"

#include <algorithm>

#include "platform/event_log.hpp"

namespace popjoy {

void start_clips(DisplayObject& object) {
    Stage* stage = object.stage();
    std::uint64_t id = object.id();
    if (auto* clip = dynamic_cast<Clip*>(&object)) clip->enter_first_frame();
    if (stage && !stage->lookup(id)) return;  // its own action removed it
    if (auto* c = object.as_container()) {
        // Ids are gathered first because a child's action may add or remove siblings; each is
        // looked up again just before its turn. Off the stage no lookup is possible, so only the
        // object's own action runs.
        std::vector<std::uint64_t> kids;
        for (const auto& child : c->children()) kids.push_back(child->id());
        for (std::uint64_t kid : kids) {
            if (!stage) break;
            if (DisplayObject* child = stage->lookup(kid)) start_clips(*child);
        }
    }
}

Scene::Scene(Stage& stage, AssetLibrary& assets, EventLog& log) : m_stage(stage), m_assets(assets), m_log(log) {
    for (auto& [label, position] : m_assets.layout().labels) m_label_at[position] = label;
}

// Finds the first label past the position and steps back one: with labels at 1 and 10, position 7
// gives the one at 1. Before the first label the result is empty.
std::string Scene::label() const {
    auto it = m_label_at.upper_bound(m_position);
    if (it == m_label_at.begin()) return "";
    return std::prev(it)->second;
}

// 0 means no such label, so labels must sit at position 1 or later.
int Scene::label_position(const std::string& label) const {
    auto it = m_assets.layout().labels.find(label);
    return it == m_assets.layout().labels.end() ? 0 : it->second;
}

void Scene::start() {
    m_position = 1;
    m_playing = true;
    arrive(1, true);
    run_action(1);
}

void Scene::show_screen(const std::string& label) { enter(label, false, "show"); }

void Scene::play_screen(const std::string& label) { enter(label, true, "play"); }

void Scene::enter(const std::string& label, bool play, const char* via) {
    int position = label_position(label);
    if (position == 0) {
        // Labels are checked at start-up; reaching this is a fault in the code.
        m_log.record("trace", {{"text", "no screen '" + label + "'"}});
        return;
    }
    // Set before arrive(), since apply_keys() reads m_position, and before the action, so that its
    // stop() or play() holds.
    m_position = position;
    m_playing = play;
    ++m_entries;
    // Entering always builds the screen afresh, also when it is the one shown.
    arrive(position, true);
    m_log.record("screen", {{"label", label}, {"position", position}, {"via", via}});
    run_action(position);
}

// The last position is held: the tick after reaching it only ends playback.
void Scene::tick() {
    if (!m_playing) return;
    if (m_position >= m_assets.layout().positions) {
        m_playing = false;
        return;
    }
    int next = m_position + 1;
    m_position = next;
    arrive(next, false);
    if (auto it = m_label_at.find(next); it != m_label_at.end())
        m_log.record("screen", {{"label", it->second}, {"position", next}, {"via", "playback"}});
    run_action(next);
}

bool Scene::run_action(int position) {
    auto it = m_actions.find(position);
    if (it == m_actions.end()) return false;
    // Copied because the action may register a new one for the same position, which would destroy
    // the function while it runs.
    Action action = it->second;
    action();
    m_stage.flush();
    return true;
}

// Drops what no longer belongs, then places what is missing. Stretches include both ends, so from
// 3 to 5 covers 3, 4 and 5. m_placed is keyed by p.index and that key also subscripts
// `placements`, so a placement's index must equal its place in the list.
void Scene::arrive(int position, bool rebuild) {
    const auto& placements = m_assets.layout().placements;
    for (auto it = m_placed.begin(); it != m_placed.end();) {
        const Placement& p = placements[static_cast<std::size_t>(it->first)];
        bool keep = !rebuild && p.from <= position && p.to >= position;
        DisplayObject* object = it->second.get();
        if (keep && object) {
            // Keyed objects are repositioned at each step, overwriting changes made by code; those
            // without keys keep them.
            apply_keys(*object, p);
            ++it;
            continue;
        }
        if (object && object->parent()) object->parent()->remove_child(object);
        // An entry whose object is already gone is erased too, so the loop below builds it again
        // if its stretch covers this position.
        it = m_placed.erase(it);
    }
    for (const Placement& p : placements)
        if (p.from <= position && p.to >= position && !m_placed.count(p.index)) place(p);
}

void Scene::place(const Placement& p) {
    std::unique_ptr<DisplayObject> object = m_assets.create(p.symbol, p.largest_scale());
    object->name = p.name;
    object->placement = p.index;
    object->x = p.x;
    object->y = p.y;
    object->scale_x = p.scale_x;
    object->scale_y = p.scale_y;
    object->alpha = p.alpha;
    object->visible = p.visible;
    if (auto* text = dynamic_cast<TextField*>(object.get())) text->text = p.text;
    apply_keys(*object, p);
    // Layout order below anything code has built on the scene.
    Container& root = m_stage.root();
    // Code-built objects carry -1 and end the search. With children 0, 2, -1, placement 1 goes in
    // at index 1, just below 2.
    std::size_t at = root.children().size();
    for (std::size_t i = 0; i < root.children().size(); ++i) {
        int other = root.children()[i]->placement;
        if (other < 0 || other > p.index) {
            at = i;
            break;
        }
    }
    DisplayObject* placed = root.add_child_at(std::move(object), at);
    // Recorded before the clips start, so their first actions can find this object through
    // placed().
    m_placed[p.index] = m_stage.handle(placed);
    start_clips(*placed);
}

// Keys must be in ascending order of `at`. Before the first key its values hold, and after the
// last key the last one's do.
void Scene::apply_keys(DisplayObject& object, const Placement& p) const {
    if (p.keys.empty()) return;
    const PlacementKey* before = &p.keys.front();
    const PlacementKey* after = nullptr;
    for (const PlacementKey& k : p.keys) {
        if (k.at <= m_position) before = &k;
        if (k.at > m_position) {
            after = &k;
            break;
        }
    }
    double t = 0;
    if (after && after->at > before->at && m_position >= before->at) {
        // With keys at 10 and 20, position 15 gives t = 0.5, so x from 0 to 100 stands at 50 when
        // not eased. The easing is the earlier key's; names other than these two stay linear.
        t = static_cast<double>(m_position - before->at) / (after->at - before->at);
        if (before->ease == "out") t = ease::out_quad(t);
        if (before->ease == "elastic") t = ease::elastic_out(t);
    }
    const PlacementKey& b = *before;
    const PlacementKey& a = after && m_position >= before->at ? *after : *before;
    auto mix = [t](double u, double v) { return u + (v - u) * t; };
    object.x = mix(b.x, a.x);
    object.y = mix(b.y, a.y);
    object.scale_x = mix(b.scale_x, a.scale_x);
    object.scale_y = mix(b.scale_y, a.scale_y);
    object.alpha = static_cast<float>(mix(b.alpha, a.alpha));
}

// When names repeat, the live object with the lowest placement index wins.
DisplayObject* Scene::placed(const std::string& name) const {
    for (auto& [index, handle] : m_placed)
        if (DisplayObject* object = handle.get(); object && object->name == name) return object;
    return nullptr;
}

// Unnamed objects are passed over but their children are still walked. The walk iterates the live
// child lists, so `visit` must not add, remove or reorder objects.
void Scene::each_named(const std::function<void(DisplayObject&)>& visit) const {
    std::function<void(DisplayObject&)> walk = [&](DisplayObject& o) {
        if (!o.name.empty() && &o != &m_stage.root()) visit(o);
        if (auto* c = o.as_container())
            for (const auto& child : c->children()) walk(*child);
    };
    walk(m_stage.root());
}

}  // namespace popjoy
