/*
 * Turns the ad mode text into an ad backend: "none" gives NoAds, and "simulated", alone or with
 * variants, gives SimulatedAds. The text is parsed strictly into a SimulatedAdsOptions, and one
 * bad or repeated variant rejects the whole mode. The yes-or-no check and the factory run the same
 * parser, so they accept the same texts.
 */
#include "platform/ad_network/ad_backends.hpp"

#include <charconv>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "platform/ad_network/none_ads.hpp"
#include "platform/ad_network/simulated_ads.hpp"

namespace popjoy {

namespace {

constexpr std::uint64_t slow_init_ticks = 600;
constexpr std::uint64_t max_ticks = 100000;

// N in "NAME=N", a whole number of ticks.
std::optional<std::uint64_t> ticks_of(std::string_view variant, std::string_view name) {
    // When the variant is just the name, the one-character substr is empty rather than "=", so
    // this returns before the next line could cut past the end.
    if (!variant.starts_with(name) || variant.substr(name.size(), 1) != "=") return std::nullopt;
    std::string_view digits = variant.substr(name.size() + 1);
    std::uint64_t ticks = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), ticks);
    // from_chars stops at the first non-digit, so "12x" is caught by the end check; a sign, a
    // space or an overflow fails too. 0 and max_ticks itself are accepted.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || ticks > max_ticks)
        return std::nullopt;
    return ticks;
}

// Each variant may be given once, and only one may say how initialisation goes.
struct Given {
    bool init = false, view = false;
};
bool apply(std::string_view variant, SimulatedAdsOptions& options, Given& given) {
    // exchange yields the old value, so the first use returns true and a repeat returns false.
    if (variant == "fail-load") return !std::exchange(options.fail_load, true);
    if (variant == "no-banner") return !std::exchange(options.no_banner, true);
    if (variant == "no-network") return !std::exchange(options.no_network, true);
    if (auto ticks = ticks_of(variant, "view")) {
        options.view_ticks = *ticks;
        return !std::exchange(given.view, true);
    }
    // Unknown names and malformed counts such as "view=x" also get this far; they take the init
    // slot, then fail in the last branch.
    if (std::exchange(given.init, true)) return false;
    if (variant == "slow-init")
        options.init_ticks = slow_init_ticks;
    else if (variant == "never-init")
        options.init_ticks = std::nullopt;
    else if (auto ticks = ticks_of(variant, "init"))
        options.init_ticks = *ticks;
    else
        return false;
    return true;
}

// "simulated", or "simulated:" and variants separated by commas.
std::optional<SimulatedAdsOptions> simulated_options(const std::string& mode) {
    constexpr std::string_view name = "simulated";
    std::string_view text = mode;
    if (!text.starts_with(name)) return std::nullopt;
    text.remove_prefix(name.size());
    SimulatedAdsOptions options;
    options.mode = mode;
    if (text.empty()) return options;
    if (text.front() != ':') return std::nullopt;
    text.remove_prefix(1);
    Given given;
    for (;;) {
        std::string_view variant = text.substr(0, text.find(','));
        if (!apply(variant, options, given)) return std::nullopt;
        // The last variant fills the remaining text. In "view=5,no-banner" the first pass cuts 7
        // characters and the second returns. A trailing comma leaves an empty variant, which apply
        // refuses.
        if (variant.size() == text.size()) return options;
        text.remove_prefix(variant.size() + 1);
    }
}

}  // namespace

bool is_ad_mode(const std::string& mode) { return mode == "none" || simulated_options(mode).has_value(); }

std::unique_ptr<AdExtension> make_ad_backend(const std::string& mode, EventLog& log, Platform& platform,
                                             const std::string& art_dir) {
    if (mode == "none") return std::make_unique<NoAds>();
    if (auto options = simulated_options(mode)) return std::make_unique<SimulatedAds>(log, platform, *options, art_dir);
    // The command line checks with is_ad_mode first: reaching here is a caller's bug.
    throw std::invalid_argument("unknown ad mode '" + mode + "'");
}

}  // namespace popjoy
