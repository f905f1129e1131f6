#pragma once
// The ad state of the root scene: the set-up under the child-directed request
// configuration, the set-up-complete flag, and the one banner.

#include <functional>
#include <string>

#include "platform/ad_network/ad_network.hpp"

namespace popjoy {

struct AdSettings {
    std::string banner_unit;
    std::string interstitial_unit;
    static AdSettings built_in();  // the publisher's settings given at configure time
};

class AdService {
public:
    using Trace = std::function<void(const std::string&)>;

    AdService(AdExtension& extension, Trace trace, AdSettings settings);

    // The start-up's ad set-up: clears the flag, builds the child-directed
    // configuration, and starts the service's set-up with it.
    void setup_action();
    void setup();
    // The title's banner: a new one is asked for, shown once handed over.
    void create_banner();
    void hide_banner();
    void show_banner();

    bool setup_complete() const { return m_setup_complete; }
    bool supported() { return m_extension.is_supported(); }
    AdExtension& extension() { return m_extension; }
    const RequestConfiguration& config() const { return m_config; }
    AdId banner() const { return m_banner; }
    const AdSettings& settings() const { return m_settings; }
    void trace(const std::string& text) { m_trace(text); }

    std::string banner_unit_id;  // assigned at each title entry

private:
    void on_initialised();
    void on_banner_loaded();
    void on_banner_error(int code);
    void view_handed_over(AdId view);
    bool banner_reachable();

    AdExtension& m_extension;
    Trace m_trace;
    AdSettings m_settings;
    bool m_setup_complete = false;
    RequestConfiguration m_config;
    AdId m_banner = 0;
    // What the screen now shown asked of the banner, with or without one to take
    // it: a view handed over late must not show on a screen that wants none.
    bool m_wish_shown = false;
};

}  // namespace popjoy
