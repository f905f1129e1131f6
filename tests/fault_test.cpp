// Faults a child's tablet can throw at the game: killed while saving, storage
// that is missing, read-only, full or damaged, no sound device, no display.
// Nothing is lost and the game plays on.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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
// loop through the real storage; it is killed at random moments.
TEST(Kill, sigkill_while_saving_leaves_every_file_zero_or_one_and_wins_kept) {
    test::ScratchDir dir;
    std::mt19937 rng(12);
    std::set<int> won;  // slots seen holding "1": they must stay so
    constexpr int kills = 150;
    int interrupted = 0;
    for (int round = 0; round < kills; ++round) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            FileStorage storage(dir.path());
            ProgressStore store(storage, [](const std::string&) {}, [](int) { return nullptr; });
            for (unsigned i = static_cast<unsigned>(round);; ++i) {
                store.create_missing();
                store.mark(static_cast<int>(i % 12) + 1);
                // A deleted slot beyond the jigsaws is created again at the next pass.
                ::unlink((dir.path() / ProgressStore::file_name(13 + static_cast<int>(i % 18))).c_str());
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(200, 6000)(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        interrupted += WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        ASSERT_TRUE(zero_or_one(dir.path())) << "after kill " << round;
        for (int n : won) ASSERT_EQ(test::read_file(dir.path() / ProgressStore::file_name(n)), "1") << "slot " << n;
        for (int n = 1; n <= 12; ++n)
            if (test::read_file(dir.path() / ProgressStore::file_name(n)) == "1") won.insert(n);
    }
    EXPECT_EQ(interrupted, kills);
    EXPECT_FALSE(won.empty());
    // What a kill leaves behind is at most a sibling temporary file, never a stray elsewhere.
    for (const std::string& name : listing(dir.path())) {
        std::size_t tmp = name.find(".txt.tmp.");
        EXPECT_TRUE(name.rfind("p", 0) == 0 && (name.ends_with(".txt") || tmp == name.size() - 15)) << name;
    }
}

// The real binary killed during its first launch, while it creates the 30 files.
TEST(Kill, sigkill_of_the_game_at_start_up_leaves_every_file_zero_or_one) {
    test::ScratchDir dir;
    fs::path storage = dir.path() / "storage";
    std::mt19937 rng(7);
    for (int round = 0; round < 12; ++round) {
        // Some files gone, as if never made: the next launch makes them.
        for (int n = 1; n <= ProgressStore::slot_count; ++n)
            if (rng() % 3 == 0) fs::remove(storage / ProgressStore::file_name(n));
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int devnull = ::open("/dev/null", O_RDWR);
            ::dup2(devnull, 0);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
            ::execl(POPJOY_BINARY, POPJOY_BINARY, "--headless", "--storage", storage.c_str(), "--script", "-",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(50, 1500)(rng)));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        ASSERT_TRUE(zero_or_one(storage)) << "after kill " << round;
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
        game.tap("btn_playmain").wait(5).touch("btn_kembalimenudepan").wait(5);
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
        SdlOptions o;
        o.storage_dir = dir.path().string();
        o.software_renderer = true;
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
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 30 " + std::string(POPJOY_BINARY) +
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
