#pragma once
// The grown-ups' corner "grownups", behind the grown-up's check from the
// title: sound and the pop's buzz on or off, the jigsaws started afresh (asked
// twice), the publisher's privacy policy, and the way back to the title.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "context/mode_context.hpp"

namespace popjoy {

class RootScene;

class GrownupsCorner final : public Mode {
public:
    static constexpr std::string_view label = screens::grownups;
    static constexpr int position = 710;

    explicit GrownupsCorner(RootScene& scene);
    void bind(Scene& scene) override;
    void check_assets() const override;
    void state(const std::string& label, nlohmann::json& out) const override;
    // The back key here leads to the title.
    void back_key();

private:
    void setup();
    void toggle_sound();
    void toggle_vibration();
    void ask_reset();
    void confirm_reset();
    void show_reset_confirm(bool shown);
    void show_switches();
    void show_finished();

    RootScene& m_scene;
    bool m_reset_asked = false;
    std::uint64_t m_reset_series = 0;  // the tap series that asked
};

}  // namespace popjoy
