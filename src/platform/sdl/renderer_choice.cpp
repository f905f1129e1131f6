/*
 * Reads, judges and replaces a small text file holding a GL driver's name, and gathers the facts
 * that decide whether that name can be relied on. SdlPlatform::create_renderer drives it:
 * leftovers go first, then has_gpu_device may settle the matter alone, then the fingerprint is
 * matched against the kept verdict. Only when that does not settle it is a GL renderer made, and a
 * new answer is written back. Nothing is held between calls but the file itself, and a cache that
 * is not open counts as an empty one.
 */
#include "platform/sdl/renderer_choice.hpp"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <SDL.h>

namespace popjoy {

namespace fs = std::filesystem;

namespace {
constexpr const char* verdict_file = "renderer-verdict.txt";
constexpr std::string_view temporary_mark = ".tmp.";
constexpr std::string_view verdict_header = "popjoy renderer verdict 1";
// A verdict is a few lines; anything longer by its name is not one.
constexpr std::size_t verdict_limit = 16384;
constexpr std::int64_t verdict_life_s = 7 * 24 * 3600;
}  // namespace

bool is_software_gl(std::string_view gl_renderer) {
    // Mesa's llvmpipe, softpipe and swrast, Windows' GDI fallback, Apple's and Google's CPU renderers.
    constexpr std::string_view cpu_drivers[] = {"llvmpipe", "softpipe", "swrast", "Software Rasterizer",
                                                "GDI Generic", "Apple Software Renderer", "SwiftShader"};
    // Found anywhere in the name, case and all: "llvmpipe (LLVM 15.0.7, 256 bits)" counts. An
    // empty name matches nothing, so a verdict without a GL renderer does not stop create_renderer
    // from trying again.
    return std::any_of(std::begin(cpu_drivers), std::end(cpu_drivers),
                       [&](std::string_view name) { return gl_renderer.find(name) != std::string_view::npos; });
}

std::optional<RendererVerdict> read_verdict(const OwnFolder& cache) {
    if (!cache.is_open()) return std::nullopt;
    struct stat st {};
    int fd = open_regular(cache.fd(), verdict_file, false, st, nullptr);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> text;
    // An oversized file leaves `text` empty and still passes through the close below.
    if (st.st_size <= static_cast<off_t>(verdict_limit)) text = read_up_to(fd, verdict_limit, nullptr);
    ::close(fd);
    if (!text) return std::nullopt;
    std::istringstream in(*text);
    std::string header, asked, end;
    RendererVerdict v;
    // Five lines in the order write_verdict puts them. The driver's line may be empty; the closing
    // "end" shows that the text was not cut short.
    if (!std::getline(in, header) || header != verdict_header || !std::getline(in, v.machine) ||
        !std::getline(in, asked) || !std::getline(in, v.gl_renderer) || !std::getline(in, end) || end != "end")
        return std::nullopt;
    // Eighteen digits always fit in 64 bits, so stoll below can neither overflow nor throw.
    if (asked.empty() || asked.size() > 18 || asked.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    v.asked_at = std::stoll(asked);
    return v;
}

bool write_verdict(const OwnFolder& cache, const RendererVerdict& verdict, std::string_view temporary_name) {
    if (!cache.is_open()) return false;
    // A line break inside a value would shift every line after it when read back.
    auto clean = [](std::string s) {
        std::replace(s.begin(), s.end(), '\n', ' ');
        std::replace(s.begin(), s.end(), '\r', ' ');
        return s;
    };
    std::ostringstream text;
    text << verdict_header << "\n"
         << clean(verdict.machine) << "\n"
         << verdict.asked_at << "\n"
         << clean(verdict.gl_renderer) << "\nend\n";
    // A fresh name: another game may be writing its own, and nothing planted by a name is opened.
    int dir = cache.fd();
    std::string temporary;
    int fd = create_temporary(dir, std::string(verdict_file) + std::string(temporary_mark), temporary, temporary_name);
    if (fd < 0) return false;
    // The rename swaps the old verdict for the new in one step. The descriptor stays open until
    // after it, since closing would drop the lock that keeps remove_leftovers off the file.
    bool ok = write_all(fd, text.str()) && ::renameat(dir, temporary.c_str(), dir, verdict_file) == 0;
    if (!ok) ::unlinkat(dir, temporary.c_str(), 0);
    ::close(fd);
    return ok;
}

void remove_verdict_leftovers(const OwnFolder& cache) {
    if (!cache.is_open()) return;
    // "renderer-verdict.txt.tmp.XXXXXX", and "renderer-verdict.txt.PID.new" of older versions.
    remove_leftovers(cache.fd(), [](std::string_view name) {
        // The verdict itself has nothing after this prefix, so it fails both tests below and
        // stays.
        if (!name.starts_with(verdict_file)) return false;
        name.remove_prefix(std::string_view(verdict_file).size());
        if (name.starts_with(temporary_mark)) return is_temporary_suffix(name.substr(temporary_mark.size()));
        if (name.size() < 6 || !name.starts_with(".") || !name.ends_with(".new")) return false;
        // Drops the leading dot and ".new": ".1234.new" has 9 characters, and the 4 from position
        // 1 are "1234".
        std::string_view pid = name.substr(1, name.size() - 5);
        return !pid.empty() && pid.size() <= 10 && pid.find_first_not_of("0123456789") == std::string_view::npos;
    });
}

bool verdict_holds(const RendererVerdict& verdict, const std::string& machine, std::int64_t now) {
    // A clock set back before `asked_at` voids the verdict. Asked at 1000, it holds up to 605799
    // and is stale at 605800.
    return verdict.machine == machine && now >= verdict.asked_at && now - verdict.asked_at < verdict_life_s;
}

bool has_gpu_device(const fs::path& dev) {
#if defined(__linux__) && !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
    // GL sent to another X server may draw on that machine's GPU.
    if (const char* indirect = std::getenv("LIBGL_ALWAYS_INDIRECT"); indirect && *indirect) return true;
    auto any_named = [](const fs::path& dir, std::initializer_list<std::string_view> prefixes) {
        std::error_code ec;
        // With `ec` a missing or unreadable folder ends the loop instead of throwing, and counts
        // as holding no device.
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            std::string name = it->path().filename().string();
            for (std::string_view prefix : prefixes)
                if (name.rfind(prefix, 0) == 0) return true;
        }
        return false;
    };
    return any_named(dev / "dri", {"card", "renderD"}) ||
           any_named(dev, {"nvidia", "dxg", "mali", "galcore", "pvr", "kgsl"});
#else
    (void)dev;
    return true;
#endif
}

std::string machine_fingerprint() {
    std::ostringstream f;
    SDL_version v;
    SDL_GetVersion(&v);
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* display = SDL_GetDisplayName(0);
    // The version parts are bytes, which a stream would print as characters without int().
    f << "sdl " << int(v.major) << "." << int(v.minor) << "." << int(v.patch) << "; video " << (driver ? driver : "")
      << "; display " << (display ? display : "");
    // A GPU that comes or goes shows as its device nodes.
    std::vector<std::string> nodes;
    std::error_code ec;
    for (fs::directory_iterator it("/dev/dri", ec), end; !ec && it != end; it.increment(ec))
        nodes.push_back(it->path().filename().string());
    // A folder is listed in no set order, and verdict_holds compares the whole string.
    std::sort(nodes.begin(), nodes.end());
    f << "; dri";
    for (const std::string& n : nodes) f << " " << n;
    for (const char* name : {"LIBGL_ALWAYS_SOFTWARE", "GALLIUM_DRIVER", "MESA_LOADER_DRIVER_OVERRIDE",
                             "__GLX_VENDOR_LIBRARY_NAME", "__EGL_VENDOR_LIBRARY_FILENAMES", "LIBGL_DRIVERS_PATH",
                             "SDL_VIDEO_X11_FORCE_EGL", "SDL_RENDER_DRIVER"})
        if (const char* value = std::getenv(name)) f << "; " << name << "=" << value;
    return f.str();
}

}  // namespace popjoy
