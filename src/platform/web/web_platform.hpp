#pragma once
// The SDL platform inside a browser page. A page is not an app: its progress
// lives in the browser's persistent storage, the browser's back navigation is
// the back key, quitting has nothing to close, so it asks for the title, and its
// ads are the network's web game ads, where the page's build names a publisher.

#include <memory>

#include "platform/sdl/sdl_platform.hpp"
#include "platform/web/web_storage.hpp"

namespace popjoy {

class WebPlatform final : public SdlPlatform {
public:
    // The page's storage must have been opened first (see open_page_storage).
    explicit WebPlatform(PlatformOptions options);
    ~WebPlatform() override;

    // The window's events, and the browser's back navigation as back keys. (The
    // page never sleeps on the event queue: the browser calls each step.)
    void poll(std::vector<PlatformEvent>& out) override;
    // The page's sounds come after the rest (sounds.data): one still on its way is
    // an empty file, loaded once the page says they are in.
    bool load_sound(const std::string& asset, const std::string& wav_file, std::string* error) override;
    void vibrate(int milliseconds) override;
    Storage& storage() override { return m_storage; }
    void quit() override;
    AdExtension& ads() override { return m_ads ? *m_ads : SdlPlatform::ads(); }
    std::string build() const override;

    // True once after the game asked to quit: the page shows the title instead.
    bool take_title_request();

private:
    void load_later_sounds();

    WebStorage m_storage;
    std::unique_ptr<AdExtension> m_ads;  // the network's web ads, where the page was built with them
    bool m_sound_held = false;
    bool m_title_wanted = false;
    std::vector<std::pair<std::string, std::string>> m_later_sounds;  // asset, file
};

// Waits until the page has read what the browser kept, then calls `ready`
// (from the browser's event loop, later).
void open_page_storage(void (*ready)());

}  // namespace popjoy
