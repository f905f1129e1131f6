#pragma once
// Every observable effect as one JSON object a line: screens, sounds, traces,
// ad calls, URLs, saves, quit. Tests read it in memory; `--events` writes it out.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace popjoy {

class EventLog {
public:
    void set_tick(std::uint64_t tick) { m_tick = tick; }
    std::uint64_t tick() const { return m_tick; }

    // Opens FILE for writing; false when it cannot be created.
    bool open(const std::string& file);
    void record(std::string type, nlohmann::json fields = nlohmann::json::object());

    const std::vector<nlohmann::json>& entries() const { return m_entries; }
    std::vector<nlohmann::json> of_type(std::string_view type) const;
    void clear() { m_entries.clear(); }
    // The window app runs for hours: it keeps nothing in memory.
    void keep_in_memory(bool keep) { m_keep = keep; }

private:
    std::uint64_t m_tick = 0;
    std::vector<nlohmann::json> m_entries;
    std::ofstream m_file;
    bool m_keep = true;
};

}  // namespace popjoy
