/*
 * Each recorded effect becomes one JSON entry, which goes to an open file as a line and into a
 * bounded queue in memory. Either output can be off, and with both off nothing is built. A failed
 * write closes the file and leaves its reason in m_failure, while memory goes on.
 */
#include "platform/event_log.hpp"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "platform/file_storage.hpp"
#include "platform/quote.hpp"

namespace popjoy {

EventLog::~EventLog() {
    if (m_file) std::fclose(m_file);
}

bool EventLog::open(const std::string& file, std::string* error) {
    if (m_file) std::fclose(m_file);
    m_file_name = file;
    m_failure.reset();
    std::string why;
    int fd = open_output(file, true, &why);
    if (fd >= 0 && !(m_file = ::fdopen(fd, "w"))) {
        // Taken before close, which may change errno; fdopen owns the descriptor only when it
        // succeeds.
        why = std::strerror(errno);
        ::close(fd);
    }
    if (!m_file) {
        m_failure = printable(file) + ": cannot write the events: " + why;
        if (error) *error = *m_failure;
        return false;
    }
    return true;
}

void EventLog::record(std::string type, nlohmann::json fields) {
    if (!m_file && m_keep == 0) return;
    nlohmann::json entry = {{"tick", m_tick}, {"type", std::move(type)}};
    // A field named tick or type replaces the stamped value.
    for (auto& [key, value] : fields.items()) entry[key] = value;
    if (m_file) {
        std::string line = entry.dump();
        line += '\n';
        // Flushed at once: a crash or a quit must not lose the tail of the log.
        if (std::fwrite(line.data(), 1, line.size(), m_file) != line.size() || std::fflush(m_file) != 0) {
            m_failure = printable(m_file_name) + ": cannot write the events: " + std::strerror(errno);
            std::fclose(m_file);
            m_file = nullptr;
        }
    }
    if (m_keep == 0) return;
    // Equality is enough, since keep has already trimmed the queue to m_keep.
    if (m_entries.size() == m_keep) m_entries.pop_front();
    m_entries.push_back(std::move(entry));
}

void EventLog::keep(std::size_t latest) {
    m_keep = latest;
    while (m_entries.size() > m_keep) m_entries.pop_front();
}

std::vector<nlohmann::json> EventLog::of_type(std::string_view type) const {
    std::vector<nlohmann::json> out;
    // The const lookup needs the key to exist; record puts a type in each entry.
    for (const auto& entry : m_entries)
        if (entry["type"] == type) out.push_back(entry);
    return out;
}

}  // namespace popjoy
