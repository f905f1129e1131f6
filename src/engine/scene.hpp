#pragma once
// The scene's timeline: numbered positions with labels, the layout placed over
// stretches of them, set-up actions registered by position, and playback.

#include <functional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/assets.hpp"
#include "engine/stage.hpp"

namespace popjoy {

class EventLog;

class Scene {
public:
    using Action = std::function<void()>;

    Scene(Stage& stage, AssetLibrary& assets, EventLog& log);

    void on_position(int position, Action action) { m_actions[position] = std::move(action); }

    // Launch: stand on position 1 and play, running its action.
    void start();
    // Jump to the label and stop there, running that position's action.
    void show_screen(const std::string& label);
    // Jump to the label and play on until an action stops playback.
    void play_screen(const std::string& label);
    void stop() { m_playing = false; }
    void play() { m_playing = true; }
    bool playing() const { return m_playing; }
    // Screen changes so far (show_screen and play_screen), so a caller can tell one happened.
    std::uint64_t entries() const { return m_entries; }
    int position() const { return m_position; }
    // The label at or before the current position.
    std::string label() const;
    int label_position(const std::string& label) const;

    // One playback step, when playing.
    void tick();

    // A placed instance of the current position, by instance name; null when
    // the screen has none.
    DisplayObject* placed(const std::string& name) const;
    template <class T>
    T* placed_as(const std::string& name) const {
        return dynamic_cast<T*>(placed(name));
    }
    // Every named object on the stage, placed or built by code, depth-first.
    void each_named(const std::function<void(DisplayObject&)>& visit) const;

    // The per-level fields of the current screen, for dumps.
    void set_state_reader(std::function<nlohmann::json()> reader) { m_state_reader = std::move(reader); }
    nlohmann::json state() const { return m_state_reader ? m_state_reader() : nlohmann::json::object(); }

private:
    void enter(const std::string& label, bool play, const char* via);
    void arrive(int position, bool rebuild);
    void place(const Placement& p);
    void apply_keys(DisplayObject& object, const Placement& p) const;
    bool run_action(int position);

    Stage& m_stage;
    AssetLibrary& m_assets;
    EventLog& m_log;
    std::map<int, Action> m_actions;
    std::map<int, std::string> m_label_at;
    int m_position = 0;
    bool m_playing = false;
    std::uint64_t m_entries = 0;
    std::map<int, Handle<>> m_placed;  // placement index -> its live instance
    std::function<nlohmann::json()> m_state_reader;
};

// Runs the first-frame actions of every clip in a freshly placed subtree.
void start_clips(DisplayObject& object);

}  // namespace popjoy
