/*
 * Offers a single ad backend: only "none" is a known mode, and the factory hands the caller a new
 * NoAds whatever mode it gets.
 */
#include "platform/ads/ad_backends.hpp"

#include "platform/ads/none_ads.hpp"

namespace popjoy {

bool is_ad_mode(const std::string& mode) { return mode == "none"; }

std::unique_ptr<AdExtension> make_ad_backend(const std::string& mode, EventLog& log, Platform& platform,
                                             const std::string& art_dir) {
    (void)mode;
    (void)platform;
    (void)art_dir;
    (void)log;
    return std::make_unique<NoAds>();
}

}  // namespace popjoy
