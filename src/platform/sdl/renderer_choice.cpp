#include "platform/sdl/renderer_choice.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include <unistd.h>

#include <SDL.h>

namespace popjoy {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view verdict_header = "popjoy renderer verdict 1";
constexpr std::int64_t verdict_life_s = 7 * 24 * 3600;
}  // namespace

bool is_software_gl(std::string_view gl_renderer) {
    // Mesa's llvmpipe, softpipe and swrast, Windows' GDI fallback, Apple's and Google's CPU renderers.
    constexpr std::string_view cpu_drivers[] = {"llvmpipe", "softpipe", "swrast", "Software Rasterizer",
                                                "GDI Generic", "Apple Software Renderer", "SwiftShader"};
    return std::any_of(std::begin(cpu_drivers), std::end(cpu_drivers),
                       [&](std::string_view name) { return gl_renderer.find(name) != std::string_view::npos; });
}

std::optional<RendererVerdict> read_verdict(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string header, asked, end;
    RendererVerdict v;
    if (!std::getline(in, header) || header != verdict_header || !std::getline(in, v.machine) ||
        !std::getline(in, asked) || !std::getline(in, v.gl_renderer) || !std::getline(in, end) || end != "end")
        return std::nullopt;
    if (asked.empty() || asked.size() > 18 || asked.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    v.asked_at = std::stoll(asked);
    return v;
}

bool write_verdict(const fs::path& file, const RendererVerdict& verdict) {
    auto clean = [](std::string s) {
        std::replace(s.begin(), s.end(), '\n', ' ');
        std::replace(s.begin(), s.end(), '\r', ' ');
        return s;
    };
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    fs::path temporary = file;
    temporary += "." + std::to_string(::getpid()) + ".new";  // another game may be writing its own
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << verdict_header << "\n"
            << clean(verdict.machine) << "\n"
            << verdict.asked_at << "\n"
            << clean(verdict.gl_renderer) << "\nend\n";
        if (!out.flush()) return false;
    }
    fs::rename(temporary, file, ec);
    return !ec;
}

bool verdict_holds(const RendererVerdict& verdict, const std::string& machine, std::int64_t now) {
    return verdict.machine == machine && now >= verdict.asked_at && now - verdict.asked_at < verdict_life_s;
}

std::string machine_fingerprint() {
    std::ostringstream f;
    SDL_version v;
    SDL_GetVersion(&v);
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* display = SDL_GetDisplayName(0);
    f << "sdl " << int(v.major) << "." << int(v.minor) << "." << int(v.patch) << "; video " << (driver ? driver : "")
      << "; display " << (display ? display : "");
    // A GPU that comes or goes shows as its device nodes.
    std::vector<std::string> nodes;
    std::error_code ec;
    for (fs::directory_iterator it("/dev/dri", ec), end; !ec && it != end; it.increment(ec))
        nodes.push_back(it->path().filename().string());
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
