#pragma once
// The SDL platform inside a browser page. A page is not an app: its progress
// lives in the browser's persistent storage, the browser's back navigation is
// the back key, and quitting has nothing to close, so it asks for the title.

#include "platform/sdl/sdl_platform.hpp"
#include "platform/web/web_storage.hpp"

namespace popjoy {

class WebPlatform final : public Platform {
public:
    // The page's storage must have been opened first (see open_page_storage).
    explicit WebPlatform(SdlOptions options);
    ~WebPlatform() override;

    void poll(std::vector<PlatformEvent>& out) override;
    // The page never sleeps on the event queue: the browser calls each step.
    bool take_redraw() override { return m_sdl.take_redraw(); }
    bool background_work() const override { return m_sdl.background_work(); }
    void draw(const DrawList& stage) override { m_sdl.draw(stage); }
    bool screenshot(const std::string& png_file, std::string* error) override { return m_sdl.screenshot(png_file, error); }
    double pixel_ratio() const override { return m_sdl.pixel_ratio(); }
    std::optional<Bitmap> rasterize_svg(const std::string& svg, double scale, std::string* error) override {
        return m_sdl.rasterize_svg(svg, scale, error);
    }
    // The page's sounds come after the rest (sounds.data): one still on its way is
    // an empty file, loaded once the page says they are in.
    bool load_sound(const std::string& asset, const std::string& wav_file, std::string* error) override;
    void play_sound(const std::string& asset, float volume) override { m_sdl.play_sound(asset, volume); }
    void stop_sounds() override { m_sdl.stop_sounds(); }
    void vibrate(int milliseconds) override;
    Storage& storage() override { return m_storage; }
    void open_url(const std::string& url, const std::string& target) override { m_sdl.open_url(url, target); }
    void quit() override;
    bool quit_requested() const override { return false; }
    void trace(const std::string& text) override { m_sdl.trace(text); }
    double random() override { return m_sdl.random(); }
    AdExtension& ads() override { return m_sdl.ads(); }
    void set_tick(std::uint64_t tick) override { m_sdl.set_tick(tick); }
    EventLog& log() override { return m_sdl.log(); }
    std::string build() const override;

    // True once after the game asked to quit: the page shows the title instead.
    bool take_title_request();

private:
    void load_later_sounds();

    SdlPlatform m_sdl;
    WebStorage m_storage;
    bool m_title_wanted = false;
    std::vector<std::pair<std::string, std::string>> m_later_sounds;  // asset, file
};

// Waits until the page has read what the browser kept, then calls `ready`
// (from the browser's event loop, later).
void open_page_storage(void (*ready)());

}  // namespace popjoy
