#pragma once
// Every observable effect as one JSON object a line: screens, sounds, traces,
// ad calls, URLs, saves, quit. `--events` streams it to a file as it happens;
// memory keeps only what a caller asked to keep, so an endless run stays flat.

#include <cstdint>
#include <cstdio>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace popjoy {

class EventLog {
public:
    static constexpr std::size_t everything = std::numeric_limits<std::size_t>::max();

    EventLog() = default;
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    void set_tick(std::uint64_t tick) { m_tick = tick; }
    std::uint64_t tick() const { return m_tick; }

    // Streams every entry to FILE from now on; false with `error` and `failure()`
    // ("FILE: why") when it cannot be created.
    bool open(const std::string& file, std::string* error = nullptr);
    void record(std::string type, nlohmann::json fields = nlohmann::json::object());
    // Why the file could not be opened or written ("FILE: why"); the file is given up then.
    const std::optional<std::string>& failure() const { return m_failure; }

    // How many of the latest entries memory keeps: none unless asked (a test
    // keeps `everything`, a long run may keep a window for its last moments).
    void keep(std::size_t latest);
    const std::deque<nlohmann::json>& entries() const { return m_entries; }
    std::size_t held() const { return m_entries.size(); }
    std::vector<nlohmann::json> of_type(std::string_view type) const;
    void clear() { m_entries.clear(); }

private:
    std::uint64_t m_tick = 0;
    std::deque<nlohmann::json> m_entries;
    std::size_t m_keep = 0;
    std::string m_file_name;
    std::FILE* m_file = nullptr;
    std::optional<std::string> m_failure;
};

}  // namespace popjoy
