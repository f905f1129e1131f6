#pragma once
// The 800 x 480 stage fitted into a window of any shape: scaled to fit, centred,
// with bars on the sides that do not match.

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

}  // namespace popjoy
