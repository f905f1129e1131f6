#include "app/options.hpp"

#include <charconv>

#include "platform/ads/ad_backends.hpp"

namespace popjoy {

const char* const usage_line =
    "usage: popjoy [--headless --script FILE|-] [--script FILE|-] [--events FILE] [--storage DIR] [--seed N] "
    "[--ads MODE] [--audio-out FILE.wav] [--assets DIR] [--demo] [--software] [--texture-budget MB]";

namespace {

// The options that take a plain text value, by flag.
std::string* text_option(Options& o, const std::string& flag) {
    if (flag == "--script") return &o.script;
    if (flag == "--events") return &o.events;
    if (flag == "--storage") return &o.storage;
    if (flag == "--audio-out") return &o.audio_out;
    if (flag == "--assets") return &o.assets;
    return nullptr;
}

}  // namespace

ParseResult parse_options(const std::vector<std::string>& args) {
    ParseResult result;
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                result.error = "'" + a + "' needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            result.help = true;
            return result;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--demo") {
            o.demo = true;
        } else if (a == "--software") {
            o.software = true;
        } else if (std::string* field = text_option(o, a)) {
            if (!value(*field)) return result;
        } else if (a == "--ads") {
            if (!value(o.ads)) return result;
            if (!is_ad_mode(o.ads)) {
                result.error = "unknown ad mode '" + o.ads + "'";
                return result;
            }
        } else if (a == "--texture-budget") {
            std::string text;
            if (!value(text)) return result;
            std::uint64_t mb = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), mb);
            if (ec != std::errc() || end != text.data() + text.size() || mb > 65536) {
                result.error = "'" + text + "' is not a texture budget (megabytes, a whole number)";
                return result;
            }
            o.texture_budget_mb = mb;
        } else if (a == "--seed") {
            std::string text;
            if (!value(text)) return result;
            std::uint64_t seed = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seed);
            if (ec != std::errc() || end != text.data() + text.size()) {
                result.error = "'" + text + "' is not a seed (a whole number)";
                return result;
            }
            o.seed = seed;
        } else {
            result.error = "unknown argument '" + a + "'";
            return result;
        }
    }
    if (o.headless && o.script.empty()) {
        result.error = "'--headless' needs '--script'";
        return result;
    }
    if (!o.audio_out.empty() && !o.headless) {
        result.error = "'--audio-out' works with '--headless' only";
        return result;
    }
    result.options = o;
    return result;
}

}  // namespace popjoy
