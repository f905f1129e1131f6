#include "platform/ad_network/ad_network.hpp"

namespace popjoy {

nlohmann::json RequestConfiguration::to_json() const {
    return {{"tagForChildDirectedTreatment", tag_for_child_directed_treatment},
            {"tagForUnderAgeOfConsent", tag_for_under_age_of_consent},
            {"maxAdContentRating", max_ad_content_rating},
            {"testDeviceIds", test_device_ids}};
}

void AdExtension::listen(AdId source, AdNote note, const std::string& key, Listener listener) {
    m_listeners[{source, note, key}] = std::move(listener);
}

void AdExtension::unlisten_all(AdId source) {
    std::erase_if(m_listeners, [source](const auto& entry) { return std::get<0>(entry.first) == source; });
}

void AdExtension::notify_at(std::uint64_t tick, AdNotification notification) {
    // Never due in the tick that caused it: a notification is an event, not a call-back.
    m_queue.emplace(std::max(tick, m_now + 1), notification);
}

void AdExtension::deliver(std::uint64_t tick) {
    m_now = tick;
    while (!m_queue.empty() && m_queue.begin()->first <= tick) {
        AdNotification note = m_queue.begin()->second;
        m_queue.erase(m_queue.begin());
        // Copy the matching listeners first: one may listen or unlisten while it runs.
        std::vector<Listener> due;
        for (const auto& [key, listener] : m_listeners)
            if (std::get<0>(key) == note.source && std::get<1>(key) == note.note) due.push_back(listener);
        for (auto& listener : due) listener(note);
    }
}

}  // namespace popjoy
