/*
 * Plays the part of an ad network without one: calls are logged, change a little state, and put
 * their answers on a timeline counted in ticks. deliver() takes the notes that are due, lets
 * arrive() update the ad or drop the note, and passes the rest to the base queue, whose listeners
 * then run. overlay() draws the loaded banners and the interstitial named by m_covering, and
 * pointer() closes that interstitial through its button. Pictures are made on first use and kept
 * in m_art, because draw items point at them.
 */
#include "platform/ad_network/simulated_ads.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <utility>

#include "platform/media/svg_raster.hpp"

namespace popjoy {

namespace {

constexpr double banner_width = 320, banner_height = 50;
constexpr double page_width = 800, page_height = 480;
// Indexed by HAlign, so the order must follow that enum: 0, 240 and 480 stage units.
constexpr std::array<double, 3> banner_left = {0, (page_width - banner_width) / 2, page_width - banner_width};
// Indexed by VAlign in the same way: 0, 215 and 430.
constexpr std::array<double, 3> banner_top = {0, (page_height - banner_height) / 2, page_height - banner_height};
constexpr std::array<const char*, 3> h_names = {"left", "centre", "right"};
constexpr std::array<const char*, 3> v_names = {"top", "middle", "bottom"};

// These names go into the event log, so a test that reads the log depends on their spelling.
const char* note_name(AdNote note) {
    switch (note) {
        case AdNote::initialised: return "initialised";
        case AdNote::view_created: return "view_created";
        case AdNote::banner_loaded: return "banner_loaded";
        case AdNote::banner_error: return "banner_error";
        case AdNote::interstitial_loaded: return "interstitial_loaded";
        case AdNote::interstitial_error: return "interstitial_error";
        case AdNote::interstitial_shown: return "interstitial_shown";
        case AdNote::interstitial_failed_to_show: return "interstitial_failed_to_show";
        case AdNote::interstitial_dismissed: return "interstitial_dismissed";
    }
    return "unknown";
}

// Gives nullopt only when the file can't be opened; an empty file gives an empty string, which is
// left to the rasteriser to judge.
std::optional<std::string> read_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The pictures, by SimulatedAds::Art. A stand-in is drawn in code when the art is
// missing or broken: a test ad must never stop the app.
struct ArtRow {
    const char* file;
    double x, y, width, height;  // its viewBox, in stage units
    // Called with its own row, so one painter can read the size it has to fill.
    Bitmap (*stand_in)(const ArtRow& row, double scale);
};
Bitmap plain_banner(const ArtRow& row, double scale);
Bitmap plain_page(const ArtRow& row, double scale);
Bitmap plain_close(const ArtRow& row, double scale);

// Rows are found by the number of the Art value, so both must keep the same order. The close
// button's box starts at -28, which puts its origin at the centre of the button.
constexpr std::array<ArtRow, 3> art_rows = {{
    {"test_banner.svg", 0, 0, banner_width, banner_height, plain_banner},
    {"test_interstitial.svg", 0, 0, page_width, page_height, plain_page},
    {"test_close.svg", -28, -28, 56, 56, plain_close},
}};

// A plain picture painted in code; `colour(u, v)` gives 0xRRGGBBAA at a point in
// units from the picture's top-left.
template <class Colour>
Bitmap paint(const ArtRow& row, double scale, Colour colour) {
    Bitmap b;
    // Rounded up and never below 1, so a tiny scale still gives a picture with a pixel in it.
    b.width = std::max(1, static_cast<int>(std::ceil(row.width * scale)));
    b.height = std::max(1, static_cast<int>(std::ceil(row.height * scale)));
    b.origin_x = row.x;
    b.origin_y = row.y;
    // Taken again from the rounded width, so the samples span the whole picture: 56 units at 1.3
    // give 73 pixels and a scale of about 1.304.
    b.scale = b.width / row.width;
    b.rgba.resize(static_cast<std::size_t>(b.width) * b.height * 4);
    bool opaque = true;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            // Sampled at the pixel's centre, hence the half.
            std::uint32_t c = colour((x + 0.5) / b.scale, (y + 0.5) / b.scale);
            std::uint8_t* p = &b.rgba[(static_cast<std::size_t>(y) * b.width + x) * 4];
            // Shifts of 24, 16, 8 and 0 put the bytes in the order red, green, blue, alpha,
            // whatever the machine's byte order.
            for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(c >> (24 - 8 * i));
            opaque = opaque && p[3] == 255;
        }
    b.opaque = opaque;
    b.id = Bitmap::next_id();
    return b;
}

Bitmap plain_banner(const ArtRow& row, double scale) {
    // A darker frame 1.5 units wide around a flat fill; on the banner the right edge begins at u =
    // 318.5.
    return paint(row, scale, [&row](double u, double v) -> std::uint32_t {
        bool edge = u < 1.5 || v < 1.5 || u > row.width - 1.5 || v > row.height - 1.5;
        return edge ? 0x3A3D44FF : 0xC8CCD2FF;
    });
}

// Stretched over the window, so a coarse one will do.
Bitmap plain_page(const ArtRow& row, double) {
    // The scale asked for is ignored: 800 x 480 units become 50 x 30 pixels of a single colour.
    return paint(row, 1.0 / 16, [](double, double) -> std::uint32_t { return 0x24262CFF; });
}

Bitmap plain_close(const ArtRow& row, double scale) {
    // A disc of radius 26 around (28, 28), transparent outside. The cross is two diagonal bands,
    // kept within 10 units of the centre on both axes.
    return paint(row, scale, [](double u, double v) -> std::uint32_t {
        double dx = u - 28, dy = v - 28;
        if (std::hypot(dx, dy) > 26) return 0;
        bool arm = std::abs(dx) <= 10 && std::abs(dy) <= 10 && (std::abs(dx - dy) <= 4 || std::abs(dx + dy) <= 4);
        return arm ? 0xFFFFFFFF : 0x50545EFF;
    });
}

// An item covering the stage rectangle (x, y, w, h), whatever the bitmap's resolution.
DrawItem placed(const Bitmap& b, double x, double y, double w, double h) {
    // The factors turn bitmap pixels into stage units: a page 50 pixels wide placed 800 wide is
    // scaled by 16. The item holds a pointer to the bitmap, which must outlive it.
    return DrawItem{&b, x, y, w / b.width, h / b.height};
}

}  // namespace

// The log and the platform are kept by reference, so both must outlive this object.
SimulatedAds::SimulatedAds(EventLog& log, Platform& platform, SimulatedAdsOptions options, std::string art_dir)
    : m_log(log), m_platform(platform), m_options(std::move(options)), m_art_dir(std::move(art_dir)) {}

void SimulatedAds::record(const std::string& call, nlohmann::json fields) {
    fields["call"] = call;
    m_log.record("ad", std::move(fields));
}

// The delay counts from the last delivered tick and is at least 1, so an answer never falls in the
// tick that asked: at tick 100 a delay of 0 gives 101. Notes due in the same tick keep the order
// in which they were scheduled.
void SimulatedAds::schedule(std::uint64_t delay, AdNotification note) {
    m_timeline.emplace(m_now + std::max<std::uint64_t>(delay, 1), note);
}

// Null until a configuration is set, so the log of a load shows whether the configuration came
// before it.
nlohmann::json SimulatedAds::config_in_force() const { return m_config ? m_config->to_json() : nlohmann::json(); }

void SimulatedAds::setup(AdPlatform) { record("setup", {{"platform", "admob"}}); }

void SimulatedAds::initialise() {
    record("initialise");
    if (m_options.init_ticks) schedule(*m_options.init_ticks, {AdNote::initialised});
}

void SimulatedAds::set_request_configuration(const RequestConfiguration& config) {
    m_config = config;
    record("setRequestConfiguration", {{"config", config.to_json()}});
}

void SimulatedAds::create_ad_view() {
    record("createAdView");
    AdId banner = 0;
    // Failure is reported through the same note, with id 0 in place of a banner; no banner is
    // stored then.
    if (!m_options.no_banner) {
        banner = m_next_id++;
        m_banners[banner] = {};
    }
    schedule(m_options.view_ticks, {AdNote::view_created, 0, banner});
}

// Only logged: the unit has no effect on the picture or on the outcome of a load.
void SimulatedAds::banner_set_ad_unit_id(AdId banner, const std::string& unit) {
    record("banner.setAdUnitId", {{"id", banner}, {"unit", unit}});
}

void SimulatedAds::banner_set_size(AdId banner, AdSize) {
    record("banner.setAdSize", {{"id", banner}, {"size", "BANNER"}});
}

void SimulatedAds::banner_set_placement(AdId banner, HAlign h, VAlign v) {
    record("banner.setViewParams",
           {{"id", banner}, {"halign", h_names[static_cast<int>(h)]}, {"valign", v_names[static_cast<int>(v)]}});
    // A call with an unknown or released id is still logged, but changes nothing.
    if (auto it = m_banners.find(banner); it != m_banners.end()) {
        it->second.h = h;
        it->second.v = v;
    }
}

void SimulatedAds::banner_load(AdId banner, const AdRequest&) {
    record("banner.load", {{"id", banner}, {"config", config_in_force()}});
    if (!m_banners.count(banner)) return;
    // A failed load takes as long as a good one, and leaves the loaded flag as it was.
    if (m_options.fail_load)
        schedule(m_options.banner_load_ticks, {AdNote::banner_error, banner, 0, no_fill});
    else
        schedule(m_options.banner_load_ticks, {AdNote::banner_loaded, banner});
}

void SimulatedAds::banner_show(AdId banner) {
    record("banner.show", {{"id", banner}});
    if (auto it = m_banners.find(banner); it != m_banners.end()) it->second.shown = true;
}

void SimulatedAds::banner_hide(AdId banner) {
    record("banner.hide", {{"id", banner}});
    if (auto it = m_banners.find(banner); it != m_banners.end()) it->second.shown = false;
}

void SimulatedAds::banner_release(AdId banner) {
    record("banner.release", {{"id", banner}});
    // Notes of this banner may still be on the timeline; arrive() finds no banner for them and
    // drops them.
    m_banners.erase(banner);
}

AdId SimulatedAds::create_interstitial(const std::string& slot) {
    AdId ad = m_next_id++;
    m_interstitials[ad] = {false, slot};
    record("createInterstitialAd", {{"id", ad}, {"slot", slot}});
    return ad;
}

// An empty string for an unknown id, so that the call can be logged all the same.
std::string SimulatedAds::slot_of(AdId ad) const {
    auto it = m_interstitials.find(ad);
    return it == m_interstitials.end() ? "" : it->second.slot;
}

void SimulatedAds::interstitial_set_ad_unit_id(AdId ad, const std::string& unit) {
    record("interstitial.setAdUnitId", {{"id", ad}, {"slot", slot_of(ad)}, {"unit", unit}});
}

void SimulatedAds::interstitial_load(AdId ad, const AdRequest&) {
    record("interstitial.load", {{"id", ad}, {"slot", slot_of(ad)}, {"config", config_in_force()}});
    if (!m_interstitials.count(ad)) return;
    if (m_options.fail_load)
        schedule(m_options.interstitial_load_ticks, {AdNote::interstitial_error, ad, 0, no_fill});
    else
        schedule(m_options.interstitial_load_ticks, {AdNote::interstitial_loaded, ad});
}

bool SimulatedAds::interstitial_is_loaded(AdId ad) {
    auto it = m_interstitials.find(ad);
    return it != m_interstitials.end() && it->second.loaded;
}

void SimulatedAds::interstitial_show(AdId ad) {
    record("interstitial.show", {{"id", ad}, {"slot", slot_of(ad)}});
    auto it = m_interstitials.find(ad);
    if (it == m_interstitials.end()) return;
    // One full-screen ad at a time, and a loaded ad shows once.
    if (!it->second.loaded || m_covering) {
        // Refusal comes as a note in a later tick, like success; the ad on screen and this ad's
        // loaded flag stay untouched.
        schedule(1, {AdNote::interstitial_failed_to_show, ad});
        return;
    }
    it->second.loaded = false;
    // From here covers_app() is true, a tick or more before the app hears `interstitial_shown`.
    m_covering = ad;
    // Cleared for each new ad, since unlisten_all(0) with nothing on screen also sets it.
    m_covering_let_go = false;
    m_close_pressed = false;
    schedule(1, {AdNote::interstitial_shown, ad});
}

void SimulatedAds::unlisten_all(AdId source) {
    AdExtension::unlisten_all(source);
    // The ad on screen must stay known until its button is pressed, so it is only marked here and
    // pointer() erases it. Any other interstitial goes at once, and its waiting notes are dropped
    // on arrival.
    if (source == m_covering)
        m_covering_let_go = true;  // forgotten when it closes
    else
        m_interstitials.erase(source);
}

// Tells whether the note may go on to the app, and sets the loaded flag on the way. Source 0 is
// the service itself, which has no entry in either map.
bool SimulatedAds::arrive(const AdNotification& note) {
    if (note.source == 0) return true;
    if (auto it = m_banners.find(note.source); it != m_banners.end()) {
        if (note.note == AdNote::banner_loaded) it->second.loaded = true;
        return true;
    }
    if (auto it = m_interstitials.find(note.source); it != m_interstitials.end()) {
        if (note.note == AdNote::interstitial_loaded) it->second.loaded = true;
        return true;
    }
    return false;  // a released banner: the SDK drops a destroyed ad's callbacks
}

void SimulatedAds::deliver(std::uint64_t tick) {
    // Loaded state changes as its note arrives, so the game never sees one without the other.
    while (!m_timeline.empty() && m_timeline.begin()->first <= tick) {
        // A copy, not a reference, because the entry is erased on the next line.
        auto [due, note] = *m_timeline.begin();
        m_timeline.erase(m_timeline.begin());
        if (!arrive(note)) continue;
        nlohmann::json fields = {{"note", note_name(note.note)}, {"source", note.source}};
        if (note.note == AdNote::view_created) fields["id"] = note.id;
        if (note.code) fields["code"] = note.code;
        record("notify", std::move(fields));
        // Must run before the base deliver() moves m_now on. With m_now at 9, a note due at 10 is
        // queued for 10 and heard in this same call; afterwards notify_at() would push it to 11.
        notify_at(due, note);
    }
    AdExtension::deliver(tick);
}

// Adds banners first, then the page, then its close button. The items point into m_art and own no
// pixels.
void SimulatedAds::overlay(DrawList& out) {
    // As on a device, a shown banner stays blank until its ad has loaded.
    for (const auto& [id, banner] : m_banners)
        if (banner.shown && banner.loaded)
            out.push_back(placed(art(Art::banner), banner_left[static_cast<int>(banner.h)],
                                 banner_top[static_cast<int>(banner.v)], banner_width, banner_height));
    if (!m_covering) return;
    DrawItem page = placed(art(Art::page), 0, 0, page_width, page_height);
    page.fill_window = true;
    out.push_back(page);
    const ArtRow& close = art_rows[static_cast<std::size_t>(Art::close)];
    // The box's -28 offset centres the button on (760, 40): it is drawn from (732, 12), 56 units
    // square.
    out.push_back(placed(art(Art::close), close_x + close.x, close_y + close.y, close.width, close.height));
}

// The close button hears finger 0 only; the ad swallows every other touch.
// down on the button, up on it      -> dismissed
// down on the button, up off it     -> stays
// down off the button, up on it     -> stays
void SimulatedAds::pointer(const PointerEvent& event) {
    if (!m_covering || event.finger != 0) return;
    // A square 36 units each way, so x from 724 to 796 and y from 4 to 76 count as the button.
    bool on_close = std::abs(event.x - close_x) <= close_reach && std::abs(event.y - close_y) <= close_reach;
    if (event.kind == PointerKind::down) {
        m_close_pressed = on_close;
    } else if (event.kind == PointerKind::up) {
        if (m_close_pressed && on_close) {
            // Scheduled while m_covering still holds the id, which is cleared below.
            schedule(1, {AdNote::interstitial_dismissed, m_covering});
            // If the app let go while the ad was up, the ad is erased now, and arrive() then drops
            // the note just scheduled. Otherwise the ad stays known until unlisten_all().
            if (std::exchange(m_covering_let_go, false)) m_interstitials.erase(m_covering);
            m_covering = 0;
        }
        // Every lift of finger 0 ends the press, so the next one has to start on the button again.
        m_close_pressed = false;
    }
}

// Fills the cache on first use only; a later change of pixel ratio doesn't redraw the picture.
const Bitmap& SimulatedAds::art(Art which) {
    auto index = static_cast<std::size_t>(which);
    std::optional<Bitmap>& slot = m_art[index];
    if (slot) return *slot;
    // Rasterised once at the device's resolution, so the test ads stay crisp.
    double ratio = m_platform.pixel_ratio();
    // Written as "not above 0" so that NaN is caught as well as zero and negative values;
    // isfinite() catches infinity.
    if (!(ratio > 0) || !std::isfinite(ratio)) ratio = 1;
    if (!m_art_dir.empty()) {
        std::filesystem::path file = std::filesystem::path(m_art_dir) / art_rows[index].file;
        // Stands as the message when the file can't be read, as the rasteriser isn't called then.
        std::string error = "cannot read the file";
        if (auto svg = read_text(file)) slot = rasterize_svg(*svg, ratio, &error);
        if (!slot) std::cerr << "popjoy: " << file.string() << ": " << error << "; drawing a plain test ad\n";
    }
    if (!slot) slot = art_rows[index].stand_in(art_rows[index], ratio);
    if (slot->id == 0) slot->id = Bitmap::next_id();
    return *slot;
}

}  // namespace popjoy
