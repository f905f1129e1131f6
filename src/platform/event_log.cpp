#include "platform/event_log.hpp"

namespace popjoy {

bool EventLog::open(const std::string& file) {
    m_file.open(file, std::ios::out | std::ios::trunc);
    return static_cast<bool>(m_file);
}

void EventLog::record(std::string type, nlohmann::json fields) {
    nlohmann::json entry = {{"tick", m_tick}, {"type", std::move(type)}};
    for (auto& [key, value] : fields.items()) entry[key] = value;
    if (m_file) {
        m_file << entry.dump() << '\n';
        m_file.flush();  // a crash or a quit must not lose the tail of the log
    }
    if (m_keep) m_entries.push_back(std::move(entry));
}

std::vector<nlohmann::json> EventLog::of_type(std::string_view type) const {
    std::vector<nlohmann::json> out;
    for (const auto& entry : m_entries)
        if (entry["type"] == type) out.push_back(entry);
    return out;
}

}  // namespace popjoy
