// Faults a child's tablet can throw at the game: killed while saving, storage
// that is missing, read-only, full or damaged, no sound device, no display.
// Nothing is lost and the game plays on.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <cstdlib>
#include <random>
#include <set>
#include <thread>

#include "game.hpp"
#include "platform/file_storage.hpp"
#include "platform/sdl/sdl_platform.hpp"
#include "progress/progress_store.hpp"
#include "test_util.hpp"

using namespace popjoy;
using test::Game;
namespace fs = std::filesystem;

namespace {

std::set<std::string> listing(const fs::path& dir) {
    std::set<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) out.insert(e.path().filename().string());
    return out;
}

// Every progress file that exists holds exactly "0" or "1".
::testing::AssertionResult zero_or_one(const fs::path& dir) {
    for (int n = 1; n <= ProgressStore::slot_count; ++n) {
        fs::path file = dir / ProgressStore::file_name(n);
        if (!fs::exists(file)) continue;
        std::string text = test::read_file(file);
        if (text != "0" && text != "1") return ::testing::AssertionFailure() << file << " holds '" << text << "'";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

// A child process saves completed jigsaws (and re-creates deleted files) in a
// loop through the real storage, and names each slot whose save has completed
// through a pipe. Once it has saved at least once it is killed at a random
// point of the saves that follow: after a random number of further reports,
// then a random moment more. The kill's moment is never a matter of speed: a
// slow disk only means fewer saves between the reports.
TEST(Kill, sigkill_while_saving_leaves_every_file_zero_or_one_and_wins_kept) {
    test::ScratchDir dir;
    std::mt19937 rng(12);
    std::set<int> won;  // slots seen holding "1": they must stay so
    constexpr int kills = 150;
    int interrupted = 0;
    for (int round = 0; round < kills; ++round) {
        int saved[2];
        ASSERT_EQ(::pipe(saved), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(saved[0]);
            FileStorage storage(dir.path());
            ProgressStore store(storage, [](const std::string&) {}, [](int) { return nullptr; });
            for (unsigned i = static_cast<unsigned>(round);; ++i) {
                store.create_missing();
                auto slot = static_cast<unsigned char>(i % 12 + 1);
                store.mark(slot);
                if (::write(saved[1], &slot, 1) != 1) ::_exit(1);
                // A deleted slot beyond the jigsaws is created again at the next pass.
                ::unlink((dir.path() / ProgressStore::file_name(13 + static_cast<int>(i % 18))).c_str());
            }
        }
        ::close(saved[1]);
        // The first save, then a few more, then a moment into the next.
        int reports = std::uniform_int_distribution<int>(1, 4)(rng);
        std::set<int> reported;
        for (int k = 0; k < reports; ++k) {
            unsigned char slot = 0;
            ASSERT_EQ(::read(saved[0], &slot, 1), 1) << "the child stopped saving in round " << round;
            reported.insert(slot);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(saved[0]);
        interrupted += WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        ASSERT_TRUE(zero_or_one(dir.path())) << "after kill " << round;
        for (int n : won) ASSERT_EQ(test::read_file(dir.path() / ProgressStore::file_name(n)), "1") << "slot " << n;
        for (int n : reported)
            ASSERT_EQ(test::read_file(dir.path() / ProgressStore::file_name(n)), "1") << "slot " << n << ", said saved";
        for (int n = 1; n <= 12; ++n)
            if (test::read_file(dir.path() / ProgressStore::file_name(n)) == "1") won.insert(n);
    }
    EXPECT_EQ(interrupted, kills);
    EXPECT_EQ(won.size(), 12u) << "every jigsaw slot was saved in some round";
    // What a kill leaves behind is at most a sibling temporary file, never a stray elsewhere.
    for (const std::string& name : listing(dir.path())) {
        std::size_t tmp = name.find(".txt.tmp.");
        EXPECT_TRUE(name.rfind("p", 0) == 0 && (name.ends_with(".txt") || tmp == name.size() - 15)) << name;
    }
}

namespace {

// The game's own events, read line by line from a pipe as it writes them.
class EventPipe {
public:
    explicit EventPipe(const fs::path& fifo) : m_fifo(fifo) {
        ::mkfifo(fifo.c_str(), 0600);
        // Opened before the game starts: the game refuses a pipe that nothing reads.
        m_fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    ~EventPipe() {
        if (m_fd >= 0) ::close(m_fd);
        fs::remove(m_fifo);
    }
    bool is_open() const { return m_fd >= 0; }
    // The next line; none when the writer has gone or nothing came for a long
    // while (a safety net only: a healthy game writes within moments).
    std::optional<std::string> line() {
        for (;;) {
            if (std::size_t end = m_text.find('\n'); end != std::string::npos) {
                std::string out = m_text.substr(0, end);
                m_text.erase(0, end + 1);
                return out;
            }
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 300'000) <= 0) return std::nullopt;
            char buffer[4096];
            ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n == 0 && (p.revents & POLLHUP)) return std::nullopt;
            if (n > 0) m_text.append(buffer, static_cast<std::size_t>(n));
        }
    }

private:
    fs::path m_fifo;
    int m_fd = -1;
    std::string m_text;
};

}  // namespace

// The real binary killed during a launch, while it creates the missing files:
// it reports each file made in its events, and is killed after a random number
// of them and a moment more.
TEST(Kill, sigkill_of_the_game_at_start_up_leaves_every_file_zero_or_one) {
    test::ScratchDir dir;
    fs::path storage = dir.path() / "storage";
    fs::create_directory(storage);  // the first launch finds every file missing
    std::mt19937 rng(7);
    for (int round = 0; round < 12; ++round) {
        // Some files gone, as if never made: the next launch makes them.
        std::set<std::string> missing;
        for (int n = 1; n <= ProgressStore::slot_count; ++n)
            if (!fs::exists(storage / ProgressStore::file_name(n)) || rng() % 3 == 0) missing.insert(ProgressStore::file_name(n));
        if (missing.empty()) missing.insert(ProgressStore::file_name(static_cast<int>(rng() % 30) + 1));
        for (const std::string& file : missing) fs::remove(storage / file);
        EventPipe events(dir.path() / "events");
        ASSERT_TRUE(events.is_open());
        int commands[2];
        ASSERT_EQ(::pipe(commands), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Its script stays open and empty: the game waits for commands once started.
            ::dup2(commands[0], 0);
            ::close(commands[1]);
            int devnull = ::open("/dev/null", O_RDWR);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
            std::string log = (dir.path() / "events").string();
            ::execl(POPJOY_BINARY, POPJOY_BINARY, "--headless", "--storage", storage.c_str(), "--events", log.c_str(),
                    "--script", "-", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(commands[0]);
        int kill_after = std::uniform_int_distribution<int>(1, static_cast<int>(missing.size()))(rng);
        std::set<std::string> made;
        while (static_cast<int>(made.size()) < kill_after) {
            auto line = events.line();
            ASSERT_TRUE(line) << "the game stopped after making " << made.size() << " files in round " << round;
            nlohmann::json e = nlohmann::json::parse(*line);
            if (e["type"] == "save") made.insert(e["file"].get<std::string>());
        }
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 2000)(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(commands[1]);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "it was still running in round " << round;
        ASSERT_TRUE(zero_or_one(storage)) << "after kill " << round;
        for (const std::string& file : made) EXPECT_TRUE(fs::exists(storage / file)) << file << ", said made";
    }
}

namespace {

struct Played {
    bool on_menu = false, memory_held = false, trace_named = false, nothing_elsewhere = false;
    int bits() const { return on_menu | memory_held << 1 | trace_named << 2 | nothing_elsewhere << 3; }
    static Played of(int bits) { return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0}; }
};

// A jigsaw win on damaged storage, then the title again (which reloads every slot).
Played play_on(const fs::path& storage, const fs::path& parent) {
    std::set<std::string> before = listing(parent), cwd_before = listing(fs::current_path());
    Played p;
    {
        Game game(Game::in(storage));
        game.to_title();
        game.root().progress().mark(5);
        // Back on the title after the quick tap on play has had its half second.
        game.tap("btn_playmain").wait(5).touch("btn_kembalimenudepan").wait(int(RootScene::series_gap_ticks));
        auto* field = game.object("txtp_5");
        p.memory_held = game.screen() == "awal" && game.root().progress().value(5) == 1 &&
                        (!field || dynamic_cast<TextField*>(field)->text == "1");
        game.tap("btn_playmain");
        p.on_menu = game.screen() == "menu";
        for (const std::string& t : game.traces()) p.trace_named |= t.rfind("p5.txt: cannot", 0) == 0;
    }
    p.nothing_elsewhere = listing(parent) == before && listing(fs::current_path()) == cwd_before;
    return p;
}

bool mount_tmpfs(const fs::path& at, const std::string& options) {
    fs::create_directories(at);
    return ::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

void fill_slots(const fs::path& dir) {
    for (int n = 1; n <= ProgressStore::slot_count; ++n) std::ofstream(dir / ProgressStore::file_name(n)) << "0";
}

}  // namespace

TEST(Storage, damaged_storage_never_stops_the_game_and_memory_holds) {
    struct Case {
        std::string what;
        std::function<void(const fs::path&)> damage;
    };
    std::vector<Case> cases = {
        {"missing", [](const fs::path& d) { fs::remove_all(d); }},
        {"a progress file replaced by a folder", [](const fs::path& d) {
             fill_slots(d);
             fs::remove(d / "p5.txt");
             fs::create_directory(d / "p5.txt");
             std::ofstream(d / "p5.txt" / "x") << "1";  // a full folder: rename cannot replace it
         }},
        {"a progress file replaced by a pipe", [](const fs::path& d) {
             fill_slots(d);
             fs::remove(d / "p5.txt");
             ::mkfifo((d / "p5.txt").c_str(), 0644);
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScratchDir parent;
        fs::path storage = parent.path() / "storage";
        fs::create_directory(storage);
        c.damage(storage);
        Played p = play_on(storage, parent.path());
        EXPECT_TRUE(p.on_menu);
        EXPECT_TRUE(p.memory_held);
        EXPECT_TRUE(p.nothing_elsewhere);
        EXPECT_TRUE(p.trace_named);
    }
}

// A full disk without privileges: a file-size limit of zero bytes in a child.
TEST(Storage, a_full_disk_never_stops_the_game) {
    test::ScratchDir parent;
    fs::path storage = parent.path() / "storage";
    fs::create_directory(storage);
    fill_slots(storage);  // readable but not writable: the title must not reload the old "0"
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit fails with EFBIG instead
        rlimit limit{0, 0};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(play_on(storage, parent.path()).bits());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    Played p = Played::of(WEXITSTATUS(status));
    EXPECT_TRUE(p.on_menu);
    EXPECT_TRUE(p.memory_held);
    EXPECT_TRUE(p.trace_named);
    EXPECT_TRUE(p.nothing_elsewhere);
}

// Real file systems where the machine lets us mount them: a full one and a read-only one.
TEST(Storage, full_and_read_only_file_systems_never_stop_the_game) {
    struct Case {
        std::string what;
        bool read_only;
    };
    for (auto [what, read_only] : {Case{"full tmpfs", false}, Case{"read-only tmpfs", true}}) {
        SCOPED_TRACE(what);
        test::ScratchDir parent;
        fs::path storage = parent.path() / "storage";
        if (!mount_tmpfs(storage, "size=64k")) GTEST_SKIP() << "mounting is not allowed here";
        fill_slots(storage);
        if (read_only) {
            ASSERT_EQ(::mount(nullptr, storage.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
        } else {
            std::ofstream filler(storage / "filler");
            std::string block(4096, 'x');
            while (filler << block && filler.flush()) {
            }
        }
        Played p = play_on(storage, parent.path());
        std::string won = test::read_file(storage / "p5.txt");
        ::umount(storage.c_str());
        EXPECT_TRUE(p.on_menu);
        EXPECT_TRUE(p.memory_held);
        EXPECT_TRUE(p.nothing_elsewhere);
        // A full disk still takes the one byte in place; a read-only one takes nothing.
        if (read_only) {
            EXPECT_TRUE(p.trace_named);
        } else {
            EXPECT_EQ(won, "1");
        }
    }
}

// No sound device: the window backend runs silent, the cues are no-ops.
TEST(Devices, no_audio_device_runs_silent) {
    std::string old_video = std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "";
    std::string old_audio = std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "";
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "no-such-device", 1);
    test::ScratchDir dir;
    {
        PlatformOptions o;
        o.storage_dir = dir.path().string();
        o.window.software_renderer = true;
        SdlPlatform platform(o);
        App app(platform, default_assets_dir());
        app.start();
        ScriptRunner runner(app);
        std::ostringstream out;
        std::string error;
        for (std::string line : {"wait 70", "tap btn_playmain", "wait 30", "touch btn_mulaipop", "wait 30",
                                 "touch btn_kembalimenupop1", "wait 30", "touch btn_kembalimenudepan", "wait 30"}) {
            auto c = parse_command(line, 0, &error);
            ASSERT_TRUE(c);
            EXPECT_TRUE(runner.execute(*c, out, &error)) << line << ": " << error;
        }
        app.game()->play(SoundCue::pop);
        app.game()->stop_all_sounds();
        EXPECT_EQ(app.scene().label(), "awal");
    }
    auto restore = [](const char* name, const std::string& value) {
        value.empty() ? ::unsetenv(name) : ::setenv(name, value.c_str(), 1);
    };
    restore("SDL_VIDEODRIVER", old_video);
    restore("SDL_AUDIODRIVER", old_audio);
}

// No display at all: one clear line and exit 2, not a game running unseen.
TEST(Devices, no_display_stops_with_one_line_and_exit_2) {
    test::ScratchDir dir;
    std::string err = (dir.path() / "err").string();
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 300 " + std::string(POPJOY_BINARY) +
                      " --storage " + (dir.path() / "s").string() + " </dev/null >/dev/null 2>" + err;
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    std::string text = test::read_file(err);
    EXPECT_NE(text.find("popjoy: no display"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

namespace {

struct Outcome {
    int code;
    std::string err;
};

Outcome start_on(const fs::path& assets) {
    test::ScratchDir tmp;
    std::string err = (tmp.path() / "err").string();
    std::string cmd = std::string(POPJOY_BINARY) + " --headless --storage " + (tmp.path() / "s").string() +
                      " --assets " + assets.string() + " --script - </dev/null >/dev/null 2>" + err;
    int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test::read_file(err)};
}

}  // namespace

// Damaged art as a broken download or a bad merge leaves it: start-up stops
// before anything shows, with one line naming the file.
TEST(DamagedAssets, start_up_stops_with_exit_2_and_one_line_naming_the_file) {
    struct Case {
        std::string what, file;
        std::function<void(const fs::path&)> damage;
        std::string message;
    };
    auto cut = [](std::size_t keep) {
        return [keep](const fs::path& f) {
            std::string text = test::read_file(f);
            std::ofstream(f, std::ios::binary | std::ios::trunc) << text.substr(0, keep);
        };
    };
    auto replace = [](std::string find, std::string with) {
        return [find, with](const fs::path& f) {
            std::string text = test::read_file(f);
            text.replace(text.find(find), find.size(), with);
            std::ofstream(f, std::ios::binary | std::ios::trunc) << text;
        };
    };
    auto remove = [](const fs::path& f) { fs::remove(f); };
    std::vector<Case> cases = {
        {"missing picture", "art/btn_play.svg", remove, "unknown symbol 'btn_play'"},
        {"truncated picture", "art/bg_title.svg", cut(300), "assets/art/bg_title.svg: truncated"},
        {"picture cut to nothing", "art/btn_home.svg", cut(0), "assets/art/btn_home.svg: truncated"},
        {"viewBox that is not numbers", "art/btn_back.svg", replace("-40 -40 80 80", "e . e e"), "assets/art/btn_back.svg: "},
        {"viewBox beyond a double", "art/btn_back.svg", replace("-40 -40 80 80", "0 0 1e999 80"), "assets/art/btn_back.svg: "},
        {"huge viewBox", "art/btn_quit.svg", replace("-60 -60 120 120", "0 0 1e9 1e9"), "assets/art/btn_quit.svg: "},
        {"malformed layout", "scene.json", cut(1000), "assets/scene.json: not valid JSON"},
        {"number beyond a double in the layout", "scene.json", replace("\"x\": 400", "\"x\": 1e999"),
         "assets/scene.json: not valid JSON"},
        {"malformed symbols", "symbols/effects.json", cut(40), "assets/symbols/effects.json: not valid JSON"},
        {"layout naming an unknown symbol", "scene.json", replace("\"btn_play\"", "\"btn_plya\""), "unknown symbol 'btn_plya'"},
        {"missing sound", "sounds/s_popit.wav", remove, "assets/sounds/s_popit.wav: missing"},
        {"sound that is not a WAV", "sounds/s_balon.wav", cut(20), "assets/sounds/s_balon.wav: "},
        // A mode's clips file gone: its clip classes would load with no art, a win with no celebration.
        {"slot puzzle clips gone", "symbols/puzzle.json", remove, "assets/symbols/puzzle.json: missing"},
        {"win effect clips gone", "symbols/effects.json", remove, "assets/symbols/effects.json: missing"},
        {"jigsaw clips gone", "symbols/jigsaw.json", remove, "assets/symbols/jigsaw.json: missing"},
        {"pop-it clips gone", "symbols/popit.json", remove, "assets/symbols/popit.json: missing"},
        {"celebration clip gone from its file", "symbols/puzzle.json", replace("\"cp_efek_menang\"", "\"cp_efek_menang_old\""),
         "assets/symbols/puzzle.json: /clips: no clip 'cp_efek_menang'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScratchDir dir;
        fs::copy(default_assets_dir(), dir.path() / "assets", fs::copy_options::recursive);
        c.damage(dir.path() / "assets" / c.file);
        Outcome r = start_on(dir.path() / "assets");
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}
