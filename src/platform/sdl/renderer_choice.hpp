#pragma once
// Which SDL renderer suits this machine. A GL driver that draws on the CPU
// (Mesa's llvmpipe, say) costs a compiler's start and a shader build before the
// first frame, and draws no faster than SDL's own software renderer: there the
// software renderer is used. Asking the driver means starting it, so its answer
// is kept in the cache folder, with what it depends on, and asked again when
// that changes or the answer is a week old.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/safe_files.hpp"

namespace popjoy {

// Whether GL_RENDERER names a driver that rasterises on the CPU.
bool is_software_gl(std::string_view gl_renderer);

struct RendererVerdict {
    std::string machine;      // machine_fingerprint() when the driver was asked
    std::int64_t asked_at = 0;  // seconds since the epoch
    std::string gl_renderer;  // what the driver said; empty: no GL renderer could be made
};

// The verdict kept in the game's own cache folder; nullopt when it is missing,
// damaged, of another version, or anything but a small regular file.
std::optional<RendererVerdict> read_verdict(const OwnFolder& cache);
// Written whole or not at all, through a fresh temporary file (`temporary_name`:
// tests try every temporary file by that name).
bool write_verdict(const OwnFolder& cache, const RendererVerdict& verdict, std::string_view temporary_name = {});
// What writes of the verdict cut short left in the folder.
void remove_verdict_leftovers(const OwnFolder& cache);
// Whether a kept verdict still stands for `machine` at `now`.
bool verdict_holds(const RendererVerdict& verdict, const std::string& machine, std::int64_t now);

// Whether `dev` (the device folder) holds a node a GPU driver draws through:
// DRM cards and render nodes, NVIDIA's, WSL's GPU, the ARM blobs' (Mali,
// Vivante, PowerVR, Adreno). Without one a Linux GL driver can only draw on
// the CPU, so it need not be started to be asked. Elsewhere always true.
bool has_gpu_device(const std::filesystem::path& dev = "/dev");

// What the GL driver choice depends on, as far as it shows without starting
// GL: SDL's video driver and first display, SDL's version, the GPU device nodes
// and the variables that steer Mesa and GLVND. Needs SDL's video started.
std::string machine_fingerprint();

}  // namespace popjoy
