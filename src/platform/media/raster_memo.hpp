#pragma once
// Prepared pictures kept by their SVG text, scale and form, for runs that start
// the same game many times in one process (a test suite launches hundreds): a
// later launch prepares nothing an earlier one has. A picture is immutable once
// prepared, so the launches share it.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

#include "platform/bitmap.hpp"

namespace popjoy {

class RasterMemo {
public:
    using Make = std::function<std::shared_ptr<const Bitmap>()>;

    // The picture `make` prepares for these inputs, made at most once.
    std::shared_ptr<const Bitmap> get(const std::string& svg, double scale, int mask_step, bool packed, const Make& make) {
        Key key{svg, scale, mask_step, packed};
        {
            std::lock_guard lock(m_mutex);
            if (auto it = m_made.find(key); it != m_made.end()) return it->second;
        }
        auto made = make();
        std::lock_guard lock(m_mutex);
        return m_made.emplace(std::move(key), std::move(made)).first->second;
    }

private:
    using Key = std::tuple<std::string, double, int, bool>;
    std::mutex m_mutex;
    std::map<Key, std::shared_ptr<const Bitmap>> m_made;
};

}  // namespace popjoy
