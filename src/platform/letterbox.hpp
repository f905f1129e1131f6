#pragma once
// The 800 x 480 stage fitted into a window of any shape: scaled to fit, centred,
// with bars on the sides that do not match; and the window a desktop opens.

#include <optional>

namespace popjoy {

constexpr double stage_width = 800;
constexpr double stage_height = 480;

struct Letterbox {
    double scale = 1, offset_x = 0, offset_y = 0;
    int width = 800, height = 480;  // the whole target in pixels

    static Letterbox fit(int width, int height);
    double to_stage_x(double px) const { return (px - offset_x) / scale; }
    double to_stage_y(double py) const { return (py - offset_y) / scale; }
};

// A rectangle of the desktop, in its screen coordinates.
struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ScreenRect&) const = default;
};

// What the window manager draws around a window: its title bar and edges.
struct WindowFrame {
    int left = 0, right = 0, top = 0, bottom = 0;
};

// The window to open: the largest of the stage's shape whose frame fits in the
// display's usable area (the desktop less its panels), centred there, so every
// way out is on the screen however the screen is turned. None when the area
// holds no window at all.
std::optional<ScreenRect> fit_window(const ScreenRect& usable, const WindowFrame& frame = {});

}  // namespace popjoy
