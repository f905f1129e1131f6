#pragma once

#include <memory>
#include <string>

#include "platform/ad_network/ad_network.hpp"
#include "platform/event_log.hpp"

namespace popjoy {

// The known backends: "none" and "simulated" (with its variants, see docs/ads.md).
bool is_ad_mode(const std::string& mode);
// `art_dir` holds the simulated backend's test-ad pictures (assets/ads).
std::unique_ptr<AdExtension> make_ad_backend(const std::string& mode, EventLog& log, Platform& platform,
                                             const std::string& art_dir);

}  // namespace popjoy
