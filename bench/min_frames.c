/* The floor a frame of the game is held against: a minimal SDL program that
 * copies one window-sized texture onto the window and presents it, frame after
 * frame, each timed from its events to the end of its present as
 * popjoy_window_frames times the game's.
 *
 * usage: popjoy_min_frames gl|software [WIDTH HEIGHT [FRAMES]]   (needs a display) */
#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int by_value(const void* a, const void* b) {
    double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

int main(int argc, char** argv) {
    const char* renderer = argc > 1 ? argv[1] : "gl";
    int software = strcmp(renderer, "software") == 0;
    if (!software && strcmp(renderer, "gl") != 0) {
        fprintf(stderr, "usage: popjoy_min_frames gl|software [WIDTH HEIGHT [FRAMES]]\n");
        return 2;
    }
    int width = argc > 3 ? atoi(argv[2]) : 1920, height = argc > 3 ? atoi(argv[3]) : 1080;
    int frames = argc > 4 ? atoi(argv[4]) : 300;
    /* As the game draws with the software renderer: no GL framebuffer behind it. */
    if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("popjoy_min_frames", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                          height, SDL_WINDOW_HIDDEN);
    SDL_Renderer* r = window ? SDL_CreateRenderer(window, -1, software ? SDL_RENDERER_SOFTWARE
                                                                       : SDL_RENDERER_ACCELERATED)
                             : NULL;
    if (!r) return 1;
    SDL_GetRendererOutputSize(r, &width, &height);
    SDL_Texture* picture = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width, height);
    Uint32* pixels = malloc((size_t)width * height * 4);
    if (!picture || !pixels) return 1;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) pixels[(size_t)y * width + x] = 0xff000000u | (Uint32)(x * 255 / width) << 16 | (Uint32)(y * 255 / height) << 8 | 0x80;
    SDL_UpdateTexture(picture, NULL, pixels, width * 4);
    SDL_ShowWindow(window);
    double* ms = malloc(sizeof(double) * (size_t)frames);
    Uint64 tick = SDL_GetPerformanceFrequency();
    for (int frame = 0; frame < frames + 10; frame++) {
        Uint64 t0 = SDL_GetPerformanceCounter();
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) return 0;
        SDL_RenderCopy(r, picture, NULL, NULL);
        SDL_RenderPresent(r);
        if (frame >= 10) ms[frame - 10] = (double)(SDL_GetPerformanceCounter() - t0) * 1000.0 / (double)tick;
    }
    qsort(ms, (size_t)frames, sizeof(double), by_value);
    int p99 = frames * 99 / 100;
    if (p99 >= frames) p99 = frames - 1;
    printf("%-9s %-22s frames %4d  median %6.2f ms  p99 %6.2f ms  max %6.2f ms\n", renderer, "full-window copy",
           frames, ms[frames / 2], ms[p99], ms[frames - 1]);
    return 0;
}
