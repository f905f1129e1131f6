#pragma once
// The game's storage in a browser page: each file one record of the browser's
// IndexedDB (storage.js in the page), read from the copy the page loaded before
// the game started and written on its own at every save. A save is on its way
// to the disk when write() returns and confirmed moments later; one the browser
// refuses makes keeps() false until it is written after all.

#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace popjoy {

class WebStorage final : public Storage {
public:
    bool exists(std::string_view file) override;
    // At most FileStorage::read_limit bytes, as on the desktop.
    std::optional<std::string> read(std::string_view file, std::string* error = nullptr) override;
    bool write(std::string_view file, std::string_view content, std::string* error = nullptr) override;
    bool keeps() override;

    // Files another tab of the game wrote since the last call.
    std::vector<std::string> take_outside_changes();
    // True once each time keeps() has changed.
    bool take_keeps_change();
};

}  // namespace popjoy
