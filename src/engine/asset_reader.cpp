// The readers of the asset files: every SVG picture checked, the sounds, the
// clip definitions and the scene layout, each fault named with its file and place.

#include "engine/assets.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <thread>

#include "platform/media/svg_raster.hpp"

namespace popjoy {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Words the "got ..." half of the readers' messages, so each name carries its own article.
std::string kind_of(const json& v) {
    switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "a list";
    case json::value_t::object: return "an object";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "an integer";
    case json::value_t::number_float: return "a number";
    default: return "something else";
    }
}

// Reads one JSON object and names the exact place of any fault.
class At {
public:
    // Checks on construction that the value is an object, so the readers below can look fields up
    // without asking again.
    At(std::string file, const json& value, std::string pointer = "")
        : m_file(std::move(file)), m_value(value), m_pointer(std::move(pointer)) {
        if (!m_value.is_object()) fail("expected an object, got " + kind_of(m_value));
    }
    // The place is a path from the top of the file: pointer "/stretches/2" with key "from" ends in
    // "/stretches/2/from", and with neither pointer nor key a lone "/" stands for the whole
    // document.
    std::string where(const std::string& key = "") const {
        return m_file + ": " + (m_pointer.empty() && key.empty() ? "/" : m_pointer + (key.empty() ? "" : "/" + key));
    }
    [[noreturn]] void fail(const std::string& what, const std::string& key = "") const {
        throw AssetError(where(key) + ": " + what);
    }
    bool has(const std::string& key) const { return m_value.contains(key); }
    // Asks before it looks up, so a missing field is an AssetError with its place and not an
    // exception of the JSON library. The typed readers below go through here.
    const json& raw(const std::string& key) const {
        if (!has(key)) fail("missing", key);
        return m_value.at(key);
    }
    // Integers pass as well, since is_number covers both kinds.
    double number(const std::string& key) const {
        const json& v = raw(key);
        if (!v.is_number()) fail("expected a number, got " + kind_of(v), key);
        double d = v.get<double>();
        if (!std::isfinite(d)) fail("expected a finite number", key);
        return d;
    }
    // The fallback is for an absent field alone, here and in the overloads below: one that is
    // there with the wrong type, null included, still fails.
    double number(const std::string& key, double fallback) const { return has(key) ? number(key) : fallback; }
    // Goes by how the number is written: 3 is an integer, 3.0 is a float to the parser and fails.
    int integer(const std::string& key) const {
        const json& v = raw(key);
        if (!v.is_number_integer()) fail("expected an integer, got " + kind_of(v), key);
        return v.get<int>();
    }
    int integer(const std::string& key, int fallback) const { return has(key) ? integer(key) : fallback; }
    std::string string(const std::string& key) const {
        const json& v = raw(key);
        if (!v.is_string()) fail("expected a string, got " + kind_of(v), key);
        return v.get<std::string>();
    }
    std::string string(const std::string& key, const std::string& fallback) const {
        return has(key) ? string(key) : fallback;
    }
    bool boolean(const std::string& key, bool fallback) const {
        if (!has(key)) return fallback;
        const json& v = raw(key);
        if (!v.is_boolean()) fail("expected true or false, got " + kind_of(v), key);
        return v.get<bool>();
    }
    const json& list(const std::string& key) const {
        const json& v = raw(key);
        if (!v.is_array()) fail("expected a list, got " + kind_of(v), key);
        return v;
    }
    const json& object(const std::string& key) const {
        const json& v = raw(key);
        if (!v.is_object()) fail("expected an object, got " + kind_of(v), key);
        return v;
    }
    // Looks up without a check of its own: the caller has already read `key` as a list and keeps
    // `index` below its size. The pointer grows by both parts, "/clips/a" becoming
    // "/clips/a/children/1", so a fault deep down still names its full place.
    At child(const std::string& key, std::size_t index) const {
        return At(m_file, m_value.at(key).at(index), m_pointer + "/" + key + "/" + std::to_string(index));
    }
    At member(const std::string& key, const std::string& name) const {
        return At(m_file, m_value.at(key).at(name), m_pointer + "/" + key + "/" + name);
    }
    // Fails on the first field not in `keys`. Without it a misspelt optional field would go
    // unnoticed and its fallback be used.
    void only(std::initializer_list<const char*> keys) const {
        for (auto& item : m_value.items()) {
            const std::string& key = item.key();  // a named local: clang 14 cannot capture a binding
            if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return key == k; }))
                fail("unknown field", key);
        }
    }

private:
    std::string m_file;
    // A reference, not a copy: the parsed document must outlive each At made from it, as the local
    // `doc` does in the loaders below.
    const json& m_value;
    std::string m_pointer;
};

// Read whole in as few calls as the file allows: in the web page every call
// crosses into the page's script, and there are hundreds of files.
std::string read_text(const fs::path& path, const std::string& shown) {
    // Closes the file on the throw below as well as on return.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!in) throw AssetError(shown + ": missing or unreadable");
    std::string text;
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    // The size only saves calls. When it cannot be had the text starts empty, and the loop further
    // down reads the whole file in pieces.
    text.resize(ec ? 0 : static_cast<std::size_t>(size));
    std::size_t got = text.empty() ? 0 : std::fread(text.data(), 1, text.size(), in.get());
    // Cut to what really came, or a file that shrank in between would end in zero bytes.
    text.resize(got);
    // A file that grew meanwhile, or whose size is not known, is read on to its end.
    char more[4096];
    for (std::size_t n; (n = std::fread(more, 1, sizeof more, in.get())) > 0;) text.append(more, n);
    // A short read looks the same at the end of the file and on a failure; only ferror tells them
    // apart. Asked once, after both ways of reading, as the error mark stays set.
    if (std::ferror(in.get())) throw AssetError(shown + ": missing or unreadable");
    return text;
}

// Turns the library's exceptions into AssetError. parse_error derives from json::exception, so it
// has to be caught first or its byte position would be lost.
json parse_json(const fs::path& path, const std::string& shown) {
    std::string text = read_text(path, shown);
    try {
        return json::parse(text);
    } catch (const json::parse_error& e) {
        throw AssetError(shown + ": not valid JSON at byte " + std::to_string(e.byte));
    } catch (const json::exception&) {
        // A number too large for a double is thrown as out_of_range, not as a parse error.
        throw AssetError(shown + ": not valid JSON: a number out of range");
    }
}

}  // namespace

// Fills m_svg and m_svg_hash, which load_symbol_file checks clip and frame names against, so this
// comes before load_symbols. The threads only note faults by file; the first in name order is
// thrown once all are done.
void AssetLibrary::load_pictures() {
    fs::path dir = m_dir / "art";
    if (!fs::is_directory(dir)) throw AssetError((dir).string() + ": missing");
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".svg") files.push_back(entry.path());
    // A folder is listed in no set order. Sorted, the same broken file is named on every run,
    // whichever thread came to it first.
    std::sort(files.begin(), files.end());
    // The three lists run parallel to `files` and get their full size here. Each index is handed
    // to one thread, which writes only its own elements, so no lock is needed; growing a list
    // while the threads run would break that.
    std::vector<std::string> texts(files.size()), errors(files.size());
    std::vector<std::uint64_t> hashes(files.size());
    // Every file is checked at start-up, so a broken picture stops the game here
    // and not on the screen that first shows it. A file the build checked (the
    // same content, by hash and length) is only read; any other is drawn once,
    // tiny. Read and checked on a few threads, as there are many.
    std::atomic<std::size_t> next{0};
    // Run by the pool and by the calling thread alike: each takes the next index from the counter
    // until none are left. Faults go into `errors` because an exception that leaves a thread's
    // function ends the program.
    auto check = [&] {
        for (std::size_t i = next++; i < files.size(); i = next++) {
            std::string shown = (fs::path("assets") / "art" / files[i].filename()).string();
            try {
                texts[i] = read_text(files[i], shown);
            } catch (const AssetError& e) {
                errors[i] = e.what();
                continue;
            }
            // Taken for each file that could be read, since it is kept in m_svg_hash even when the
            // drawing below is skipped.
            hashes[i] = content_hash(texts[i]);
            if (texts[i].find("<text") != std::string::npos) {
                errors[i] = shown + ": <text> cannot be drawn, use paths";
                continue;
            }
            // The <text> test above holds for files on the list too; only the trial drawing is
            // spared. m_checked_art is read here without a lock, so trust_checked_art has to be
            // done before the pictures load.
            if (m_checked_art.count({hashes[i], texts[i].size()})) continue;
            std::string error;
            if (!rasterize_svg(texts[i], 0.05, &error))
                errors[i] = shown + ": " + (error.empty() ? "cannot rasterise" : error);
        }
    };
    std::vector<std::thread> pool;
    // Counts from 1 because the calling thread is a worker too: ten files get three extra threads,
    // three files get two, one file or none gets none.
    for (unsigned w = 1; w < std::min<std::size_t>(4, files.size()); ++w) pool.emplace_back(check);
    check();
    // All must be joined before the results are read, and before the throw below: destroying a
    // thread that is still joinable ends the program.
    for (std::thread& t : pool) t.join();
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!errors[i].empty()) throw AssetError(errors[i]);
        // The file's name without its extension is the picture's name, as clips and scenes write
        // it.
        std::string name = files[i].stem().string();
        m_svg_hash[name] = hashes[i];
        m_svg[name] = std::move(texts[i]);
    }
}

namespace {
constexpr std::string_view checked_art_header = "popjoy checked art 1";
}

// Reads what write_checked_art writes: a header line, a line for each picture with its hash and
// length, and a closing "end".
void AssetLibrary::trust_checked_art(const fs::path& file) {
    // A list that is damaged or of another version is no list: every file is checked.
    m_checked_art.clear();
    std::ifstream in(file, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line) || line != checked_art_header) return;
    // Gathered aside and taken over only at the "end" line, so a list cut short halfway leaves
    // m_checked_art empty and not half filled.
    std::set<std::pair<std::uint64_t, std::size_t>> checked;
    while (std::getline(in, line)) {
        if (line == "end") {
            m_checked_art = std::move(checked);
            return;
        }
        // The picture's name, third on the line, is not read: the match is by content alone, so a
        // renamed file still counts as checked.
        std::istringstream fields(line);
        std::string hash;
        std::size_t size = 0;
        // Exactly sixteen lower-case hex digits, as written below. That also keeps stoull from
        // throwing, since so many digits always fit 64 bits.
        if (!(fields >> hash >> size) || hash.size() != 16 || hash.find_first_not_of("0123456789abcdef") != std::string::npos)
            return;
        checked.emplace(std::stoull(hash, nullptr, 16), size);
    }
}

// Lists what load_pictures took in, each one checked by then, so it belongs after that call;
// before it the list would hold no pictures.
bool AssetLibrary::write_checked_art(const fs::path& file) const {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << checked_art_header << "\n";
    // Sixteen digits and the closing zero.
    char hash[17];
    for (auto& [name, text] : m_svg) {
        std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(m_svg_hash.at(name)));
        out << hash << " " << text.size() << " " << name << "\n";
    }
    out << "end\n";
    // A stream that failed stays failed, so this one test covers the opening and each write before
    // it. The flush brings out errors still waiting in the buffer, such as a full disk.
    return static_cast<bool>(out.flush());
}

void AssetLibrary::load_sounds() {
    fs::path dir = m_dir / "sounds";
    // A game without sounds is allowed, while load_pictures fails when its folder is missing.
    if (!fs::is_directory(dir)) return;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".wav") continue;
        std::string shown = (fs::path("assets") / "sounds" / entry.path().filename()).string();
        std::string error;
        if (!m_platform.load_sound(entry.path().stem().string(), entry.path().string(), &error))
            throw AssetError(shown + ": " + error);
        m_sounds.insert(entry.path().stem().string());
    }
}

void AssetLibrary::load_symbols() {
    // assets/symbols.json and every assets/symbols/*.json, one name space: each
    // mode keeps its clips in a file of its own.
    std::vector<std::pair<fs::path, std::string>> files;
    if (fs::exists(m_dir / "symbols.json")) files.emplace_back(m_dir / "symbols.json", "assets/symbols.json");
    if (fs::is_directory(m_dir / "symbols")) {
        std::vector<fs::path> more;
        for (const auto& entry : fs::directory_iterator(m_dir / "symbols"))
            if (entry.path().extension() == ".json") more.push_back(entry.path());
        // In name order after symbols.json, so of two files defining the same clip it is the same
        // one each time that gets the blame.
        std::sort(more.begin(), more.end());
        for (const fs::path& f : more) files.emplace_back(f, "assets/symbols/" + f.filename().string());
    }
    // Which file defined each clip, by its shown name. It finds duplicates across files, settles
    // the expected clips below and lets check_clips name the right file.
    std::map<std::string, std::string> defined_in;
    for (auto& [file, shown] : files) load_symbol_file(file, shown, defined_in);
    // A clip class code defines loads even when its art is gone: the file is asked for by name.
    for (const auto& [file, clips] : m_expected_clips) {
        std::string shown = "assets/symbols/" + file;
        if (std::none_of(files.begin(), files.end(), [&](const auto& f) { return f.second == shown; }))
            throw AssetError(shown + ": missing");
        // Being defined somewhere is not enough: the clip has to be in the very file it is
        // expected in.
        for (const std::string& clip : clips)
            if (!defined_in.count(clip) || defined_in.at(clip) != shown)
                throw AssetError(shown + ": /clips: no clip '" + clip + "'");
    }
    // Only now are the clips of all files in m_clips.
    check_clips(defined_in);
}

// Reads one file into m_clips and notes its clips in `defined_in`. Frames are checked against
// m_svg at once, as the pictures are loaded by then; children are left to check_clips.
void AssetLibrary::load_symbol_file(const fs::path& file, const std::string& shown,
                                    std::map<std::string, std::string>& defined_in) {
    json doc = parse_json(file, shown);
    At root(shown, doc);
    root.only({"clips"});
    // A file without clips is no fault.
    if (!root.has("clips")) return;
    const json& clips = root.object("clips");
    for (auto& [name, value] : clips.items()) {
        if (m_svg.count(name)) root.fail("a clip cannot share its name with a picture", "clips/" + name);
        if (defined_in.count(name)) root.fail("already defined in " + defined_in[name], "clips/" + name);
        defined_in[name] = shown;
        At at = root.member("clips", name);
        at.only({"frames", "stops", "children"});
        ClipDef def;
        const json& frames = at.list("frames");
        if (frames.empty()) at.fail("a clip needs at least one frame", "frames");
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const json& f = frames[i];
            if (f.is_null()) {
                // Null is a frame that shows nothing. It is kept as an empty name, so that the
                // frames after it keep their numbers.
                def.frames.emplace_back();
            } else if (f.is_string()) {
                std::string picture = f.get<std::string>();
                if (!m_svg.count(picture))
                    at.fail("unknown picture '" + picture + "'", "frames/" + std::to_string(i));
                def.frames.push_back(picture);
            } else {
                at.fail("expected a picture name or null, got " + kind_of(f), "frames/" + std::to_string(i));
            }
        }
        if (at.has("stops")) {
            const json& stops = at.list("stops");
            for (std::size_t i = 0; i < stops.size(); ++i) {
                // Frame numbers start at 1, so a clip of three frames takes 1 to 3. The type is
                // asked first because get<int> throws the library's own exception on a string or a
                // list.
                if (!stops[i].is_number_integer() || stops[i].get<int>() < 1 ||
                    stops[i].get<int>() > static_cast<int>(def.frames.size()))
                    at.fail("expected a frame number from 1 to " + std::to_string(def.frames.size()),
                            "stops/" + std::to_string(i));
                def.stops.insert(stops[i].get<int>());
            }
        }
        if (at.has("children")) {
            const json& kids = at.list("children");
            for (std::size_t i = 0; i < kids.size(); ++i) {
                At c = at.child("children", i);
                c.only({"name", "symbol", "x", "y", "scale", "scaleX", "scaleY", "visible"});
                ClipChild child;
                child.name = c.string("name", "");
                child.symbol = c.string("symbol");
                child.x = c.number("x", 0);
                child.y = c.number("y", 0);
                // One number for both axes, which either axis may override: "scale" 2 with
                // "scaleX" 3 gives 3 by 2.
                double scale = c.number("scale", 1);
                child.scale_x = c.number("scaleX", scale);
                child.scale_y = c.number("scaleY", scale);
                child.visible = c.boolean("visible", true);
                def.children.push_back(child);
            }
        }
        // Stored only once the whole definition has passed.
        m_clips[name] = std::move(def);
    }
}

void AssetLibrary::check_clips(const std::map<std::string, std::string>& defined_in) {
    // Children may name clips defined later, or in another file: check once all are known.
    for (auto& [name, def] : m_clips) {
        for (std::size_t i = 0; i < def.children.size(); ++i) {
            const std::string& symbol = def.children[i].symbol;
            if (!has_symbol(symbol))
                throw AssetError(defined_in.at(name) + ": /clips/" + name + "/children/" + std::to_string(i) +
                                 "/symbol: unknown symbol '" + symbol + "'");
        }
    }
    // A clip that contains itself would build forever.
    std::function<void(const std::string&, std::vector<std::string>&)> walk = [&](const std::string& n,
                                                                                 std::vector<std::string>& path) {
        // `path` is the chain of clips from the starting one down to here, not all those seen:
        // pop_back below takes a clip off again, so one used twice side by side is fine. If a
        // holds b and b holds a, the walk from a reaches a again with a and b on the path, and
        // throws.
        if (std::find(path.begin(), path.end(), n) != path.end())
            throw AssetError(defined_in.at(path.front()) + ": /clips/" + path.front() + ": contains itself through '" + n + "'");
        auto it = m_clips.find(n);
        // Pictures, text and classes without art have no children, so the walk ends at them.
        if (it == m_clips.end()) return;
        path.push_back(n);
        for (const ClipChild& c : it->second.children) walk(c.symbol, path);
        path.pop_back();
    };
    // Each clip is a starting point, so a loop is found even if no other clip leads to it.
    for (auto& [name, def] : m_clips) {
        std::vector<std::string> path;
        walk(name, path);
    }
}

// Parses on a thread of its own. The task holds copies of both names and touches nothing of the
// library, so it can run while the pictures and symbols load. What it throws waits in the future
// for get(). Dropping the future unread still waits for the thread to end.
std::future<json> AssetLibrary::parse_scene(const std::string& scene_file) const {
    return std::async(std::launch::async, [file = m_dir / scene_file, shown = (fs::path("assets") / scene_file).string()] {
        return parse_json(file, shown);
    });
}

// Call it after load_pictures and load_symbols, since each placement's symbol is looked up among
// what they loaded. The future is taken over because its result can be fetched only once.
void AssetLibrary::load_scene(const std::string& scene_file, std::future<json> parsed) {
    std::string shown = (fs::path("assets") / scene_file).string();
    json doc = parsed.get();  // a file that does not parse throws here, after the pictures' faults
    At root(shown, doc);
    root.only({"positions", "labels", "stretches"});
    // Built aside and moved into m_layout at the very end, so a fault on the way leaves the layout
    // as it was.
    Layout layout;
    layout.positions = root.integer("positions");
    if (layout.positions < 1) root.fail("expected at least 1", "positions");
    // Positions count from 1, and the last one is included.
    auto in_range = [&](int p) { return p >= 1 && p <= layout.positions; };
    for (auto& [label, value] : root.object("labels").items()) {
        if (!value.is_number_integer()) root.fail("expected a position, got " + kind_of(value), "labels/" + label);
        int p = value.get<int>();
        if (!in_range(p)) root.fail("position " + std::to_string(p) + " is outside 1.." + std::to_string(layout.positions), "labels/" + label);
        layout.labels[label] = p;
    }
    const json& stretches = root.list("stretches");
    // Runs on across all stretches: after a stretch with two instances the next one starts at 2,
    // so no two placements share an index.
    int index = 0;
    for (std::size_t s = 0; s < stretches.size(); ++s) {
        At st = root.child("stretches", s);
        st.only({"from", "to", "note", "instances"});
        int from = st.integer("from"), to = st.integer("to");
        if (!in_range(from) || !in_range(to) || from > to) st.fail("expected from <= to within 1.." + std::to_string(layout.positions), "to");
        const json& instances = st.list("instances");
        for (std::size_t i = 0; i < instances.size(); ++i) {
            At at = st.child("instances", i);
            at.only({"symbol", "name", "x", "y", "scale", "scaleX", "scaleY", "alpha", "visible", "text", "from", "to", "keys"});
            Placement p;
            p.index = index++;
            p.symbol = at.string("symbol");
            if (p.symbol != "text" && !has_symbol(p.symbol)) at.fail("unknown symbol '" + p.symbol + "'", "symbol");
            p.name = at.string("name", "");
            p.x = at.number("x", 0);
            p.y = at.number("y", 0);
            double scale = at.number("scale", 1);
            p.scale_x = at.number("scaleX", scale);
            p.scale_y = at.number("scaleY", scale);
            p.alpha = static_cast<float>(at.number("alpha", 1));
            p.visible = at.boolean("visible", true);
            p.text = at.string("text", "");
            // An instance covers its whole stretch unless it says otherwise: in a stretch 5 to 20,
            // one with only "from" 8 runs from 8 to 20.
            p.from = at.integer("from", from);
            p.to = at.integer("to", to);
            if (p.from < from || p.to > to || p.from > p.to) at.fail("expected a range inside its stretch " + std::to_string(from) + ".." + std::to_string(to), "from");
            if (at.has("keys")) {
                const json& keys = at.list("keys");
                // Below any valid position, so the first key passes the rising test. The test is
                // strict: after keys at 5 and 9, another at 9 fails.
                int last = 0;
                for (std::size_t k = 0; k < keys.size(); ++k) {
                    At key = at.child("keys", k);
                    key.only({"at", "x", "y", "scale", "scaleX", "scaleY", "alpha", "ease"});
                    PlacementKey pk;
                    pk.at = key.integer("at");
                    if (pk.at < p.from || pk.at > p.to || pk.at <= last) key.fail("expected a rising position inside the instance's range", "at");
                    last = pk.at;
                    // A key leaves out what it keeps from the one before.
                    const PlacementKey* prev = p.keys.empty() ? nullptr : &p.keys.back();
                    // The first key has none before it and falls back on the placement's own
                    // values.
                    pk.x = key.number("x", prev ? prev->x : p.x);
                    pk.y = key.number("y", prev ? prev->y : p.y);
                    double ks = key.number("scale", prev ? prev->scale_x : p.scale_x);
                    // "scale" counts for both axes only when this key gives it; otherwise each
                    // axis keeps its own earlier value. After 2 by 3, a key with "scale" 1 gives 1
                    // by 1, one with only "scaleX" 4 gives 4 by 3, and one with neither stays 2 by
                    // 3. Using `ks` as the plain fallback would turn that last one into 2 by 2.
                    pk.scale_x = key.number("scaleX", key.has("scale") ? ks : (prev ? prev->scale_x : p.scale_x));
                    pk.scale_y = key.number("scaleY", key.has("scale") ? ks : (prev ? prev->scale_y : p.scale_y));
                    pk.alpha = key.number("alpha", prev ? prev->alpha : p.alpha);
                    // Not carried over from the key before, unlike the values above: a key without
                    // it is linear.
                    pk.ease = key.string("ease", "linear");
                    if (pk.ease != "linear" && pk.ease != "out" && pk.ease != "elastic") key.fail("expected linear, out or elastic", "ease");
                    // Adding may move the list's storage, after which `prev` points nowhere; it is
                    // taken anew for each key.
                    p.keys.push_back(pk);
                }
            }
            layout.placements.push_back(std::move(p));
        }
    }
    m_layout = std::move(layout);
}

}  // namespace popjoy
