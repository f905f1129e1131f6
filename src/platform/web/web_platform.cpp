#include "platform/web/web_platform.hpp"

#include <emscripten.h>

namespace popjoy {

namespace {

// Every save is written through to the browser's storage at once (page.js),
// so a completed jigsaw survives a reload.
class SyncedStorage final : public Storage {
public:
    explicit SyncedStorage(Storage& inner) : m_inner(inner) {}
    bool exists(std::string_view file) override { return m_inner.exists(file); }
    std::optional<std::string> read(std::string_view file, std::string* error) override {
        return m_inner.read(file, error);
    }
    bool write(std::string_view file, std::string_view content, std::string* error) override {
        bool ok = m_inner.write(file, content, error);
        if (ok) EM_ASM({ Module.popjoySync(); });
        return ok;
    }

private:
    Storage& m_inner;
};

void (*storage_ready)() = nullptr;

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void popjoy_storage_ready() {
    if (storage_ready) storage_ready();
}

void mount_persistent_storage(const char* dir, void (*ready)()) {
    storage_ready = ready;
    EM_ASM({ Module.popjoyMount(UTF8ToString($0)); }, dir);
}

WebPlatform::WebPlatform(SdlOptions options)
    : m_sdl(std::move(options)), m_storage(std::make_unique<SyncedStorage>(m_sdl.storage())) {
    EM_ASM({ Module.popjoyTrapBack(); });
}

WebPlatform::~WebPlatform() = default;

void WebPlatform::poll(std::vector<PlatformEvent>& out) {
    m_sdl.poll(out);
    int backs = EM_ASM_INT({ return Module.popjoyTakeBacks(); });
    for (int i = 0; i < backs; ++i) {
        PlatformEvent e{PlatformEvent::Type::key};
        e.key.key = Key::back;
        out.push_back(e);
    }
}

void WebPlatform::vibrate(int milliseconds) {
    m_sdl.log().record("vibrate", {{"ms", milliseconds}});
    EM_ASM({ Module.popjoyVibrate($0); }, milliseconds);
}

void WebPlatform::quit() {
    m_sdl.log().record("quit");
    m_title_wanted = true;
}

bool WebPlatform::take_title_request() {
    bool wanted = m_title_wanted;
    m_title_wanted = false;
    return wanted;
}

}  // namespace popjoy
