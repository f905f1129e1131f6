// Starts many fresh processes that rasterise on several threads at once before
// anything else touches SDL, as the game's start-up does, and fails if any of
// them lost SDL's CPU features or its audio converters on the way.
// usage: sdl_race_probe RUNS [--unfilled]   (--unfilled skips the fill, to show the race)

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>

#include "platform/media/sdl_caches.hpp"
#include "platform/media/svg_raster.hpp"

namespace {

constexpr int workers = 4;  // as many as the start-up's art check runs

int child(bool fill) {
    if (fill) popjoy::fill_sdl_caches();
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < workers; ++i)
        threads.emplace_back([&] {
            ++ready;
            while (ready.load() < workers) {
            }
            std::string error;
            popjoy::rasterize_svg("<svg viewBox='0 0 4 4'><rect width='4' height='4' fill='#f00'/></svg>", 1, &error);
        });
    for (std::thread& t : threads) t.join();
    // What failed at start-up: a mono sound converted for the stereo mixer.
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, 48000, AUDIO_S16SYS, 2, 48000) < 0) return 3;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 200;
    bool fill = !(argc > 2 && std::strcmp(argv[2], "--unfilled") == 0);
    int failed = 0;
    // Forked before this process touches SDL: every child starts with SDL's caches empty.
    for (int r = 0; r < runs; ++r) {
        pid_t pid = ::fork();
        if (pid == 0) ::_exit(child(fill));
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
    }
    std::printf("%d of %d starts lost the audio converters\n", failed, runs);
    return failed == 0 ? 0 : 1;
}
