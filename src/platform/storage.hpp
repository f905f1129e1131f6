#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace popjoy {

// The app's private storage. Paths are bare file names inside one directory:
// anything with a separator or a dot-dot is refused, never resolved.
class Storage {
public:
    virtual ~Storage() = default;
    virtual bool exists(std::string_view file) = 0;
    // nullopt with `error` set when the file cannot be read.
    virtual std::optional<std::string> read(std::string_view file, std::string* error = nullptr) = 0;
    // Replaces the file whole, durably: the old content survives a crash mid-write.
    virtual bool write(std::string_view file, std::string_view content, std::string* error = nullptr) = 0;
    // Removes what interrupted writes of these files left behind, and nothing else.
    virtual void remove_leftovers(const std::vector<std::string>& files) { (void)files; }
    // Whether what is written here outlives the run (a failed write says so itself).
    virtual bool keeps() { return true; }
};

}  // namespace popjoy
