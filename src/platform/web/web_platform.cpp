/*
 * Runs the SDL platform inside a browser page, trading flags, counts and text with the page's
 * script. Storage is opened first, and its callback tells the game it may construct the platform.
 * From then on poll() carries the traffic, adding back presses and storage changes after SDL's own
 * events. quit() only raises a flag, which take_title_request() hands over and lowers.
 */
#include "platform/web/web_platform.hpp"

#include <filesystem>

#include <emscripten.h>

#include "platform/web/web_ads.hpp"

namespace popjoy {

namespace {

void (*storage_ready)() = nullptr;

}  // namespace

// Only the page's script calls this, so EMSCRIPTEN_KEEPALIVE stops the linker from dropping it and
// C linkage keeps the name the script uses.
extern "C" EMSCRIPTEN_KEEPALIVE void popjoy_storage_ready() {
    if (storage_ready) storage_ready();
}

void open_page_storage(void (*ready)()) {
    storage_ready = ready;
    EM_ASM({ popjoyStorage.open().then(function() { Module._popjoy_storage_ready(); }); });
}

// Without a publisher id m_ads stays null, and ads() falls back to the SDL platform's.
WebPlatform::WebPlatform(PlatformOptions options) : SdlPlatform(std::move(options)) {
    EM_ASM({ Module.popjoyTrapBack(); });
    if (WebAds::page_has_ads()) m_ads = std::make_unique<WebAds>(log());
}

WebPlatform::~WebPlatform() = default;

bool WebPlatform::load_sound(const std::string& asset, const std::string& wav_file, std::string* error) {
    std::error_code ec;
    // A missing file sets ec, so it goes to the base loader instead of waiting as a late sound.
    if (std::filesystem::file_size(wav_file, ec) == 0 && !ec) {
        m_later_sounds.emplace_back(asset, wav_file);
        return true;
    }
    return SdlPlatform::load_sound(asset, wav_file, error);
}

void WebPlatform::load_later_sounds() {
    if (m_later_sounds.empty() || !EM_ASM_INT({ return Module.popjoySoundsIn ? 1 : 0; })) return;
    for (const auto& [asset, file] : m_later_sounds) {
        // The build checked every sound: one that fails here is damaged on its way.
        std::string error;
        // A failure is traced and the rest still load; the list is then cleared, so nothing is
        // tried twice.
        if (!SdlPlatform::load_sound(asset, file, &error)) trace(file + ": no sound: " + error);
    }
    m_later_sounds.clear();
}

void WebPlatform::poll(std::vector<PlatformEvent>& out) {
    load_later_sounds();
    // An ad break holds the game silent (the page has suspended its audio too).
    if (bool held = ads().holds_game(); held != m_sound_held) {
        m_sound_held = held;
        pause_sound(held);
    }
    SdlPlatform::poll(out);
    int backs = EM_ASM_INT({ return Module.popjoyTakeBacks(); });
    for (int i = 0; i < backs; ++i) {
        PlatformEvent e{PlatformEvent::Type::key};
        e.key.key = Key::back;
        out.push_back(e);
    }
    for (std::string& file : m_storage.take_outside_changes()) {
        PlatformEvent e{PlatformEvent::Type::storage_changed};
        e.file = std::move(file);
        out.push_back(std::move(e));
    }
    // This event carries no file name, unlike those above: it reports that keeps() changed.
    if (m_storage.take_keeps_change()) out.push_back({PlatformEvent::Type::storage_changed});
}

void WebPlatform::vibrate(int milliseconds) {
    Platform::vibrate(milliseconds);
    EM_ASM({ Module.popjoyVibrate($0); }, milliseconds);
}

void WebPlatform::quit() {
    // Never quit_requested(): the page goes on.
    log().record("quit");
    m_title_wanted = true;
}

std::string WebPlatform::build() const {
    int size = EM_ASM_INT({ return lengthBytesUTF8(Module.popjoyBuild || ""); });
    std::string id(static_cast<std::size_t>(size), '\0');
    // The limit counts the terminating null, which lands on the string's own.
    if (size > 0) EM_ASM({ stringToUTF8(Module.popjoyBuild, $0, $1 + 1); }, id.data(), size);
    return id;
}

bool WebPlatform::take_title_request() {
    bool wanted = m_title_wanted;
    m_title_wanted = false;
    return wanted;
}

}  // namespace popjoy
