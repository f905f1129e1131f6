#pragma once
// Small helpers for tests: bitmaps drawn in code, and a scratch folder.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/platform.hpp"

namespace popjoy::test {

// Ring of outer radius `outer` with a hole of radius `inner`, centred on its origin, 1 px a unit.
inline std::shared_ptr<const Bitmap> ring_bitmap(int outer, int inner) {
    Bitmap b;
    b.width = b.height = outer * 2;
    b.origin_x = b.origin_y = -outer;
    b.rgba.assign(static_cast<std::size_t>(b.width) * b.height * 4, 0);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            double d = std::hypot(x + 0.5 - outer, y + 0.5 - outer);
            if (d <= outer && d >= inner) {
                std::uint8_t* p = &b.rgba[(static_cast<std::size_t>(y) * b.width + x) * 4];
                p[0] = 0xA6;
                p[1] = 0x6B;
                p[2] = 0xFF;
                p[3] = 255;
            }
        }
    b.id = Bitmap::next_id();
    return std::make_shared<const Bitmap>(std::move(b));
}

inline std::shared_ptr<const Bitmap> disc_bitmap(int radius) { return ring_bitmap(radius, 0); }

inline Bitmap solid_bitmap(int w, int h, std::uint32_t rgb) {
    Bitmap b;
    b.width = w;
    b.height = h;
    b.origin_x = -w / 2.0;
    b.origin_y = -h / 2.0;
    b.rgba.resize(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < b.rgba.size(); i += 4) {
        b.rgba[i] = (rgb >> 16) & 0xFF;
        b.rgba[i + 1] = (rgb >> 8) & 0xFF;
        b.rgba[i + 2] = rgb & 0xFF;
        b.rgba[i + 3] = 255;
    }
    b.opaque = true;
    b.id = Bitmap::next_id();
    return b;
}

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A fresh folder under the system's temporary directory, removed with the object.
class ScratchDir {
public:
    ScratchDir() {
        std::string templ = (std::filesystem::temp_directory_path() / "popjoy-test-XXXXXX").string();
        m_path = ::mkdtemp(templ.data());
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}  // namespace popjoy::test
