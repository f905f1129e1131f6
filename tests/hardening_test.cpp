// What a planted link, a huge file, an endless stream and a full disk get: one
// row per attack, each run against the real game (the binary, or the Game on
// the headless platform in a child process) and each ending as its row says.
// A run that hangs is killed by a watchdog and fails its row.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <thread>

#include "game.hpp"
#include "platform/file_storage.hpp"
#include "platform/quote.hpp"
#include "platform/svg_raster.hpp"
#include "progress/progress_store.hpp"
#include "test_util.hpp"

using namespace popjoy;
using test::Game;
using test::read_file;
namespace fs = std::filesystem;

namespace {

constexpr auto watchdog = std::chrono::seconds(120);  // far beyond any healthy run under the sanitizers
constexpr int skipped_code = 77;

// ---- running things apart -------------------------------------------------

// Set up inside the child before it runs; a reason when the machine lacks the means.
using Prepare = std::function<std::optional<std::string>()>;

struct Ran {
    bool hung = false;
    std::optional<std::string> skipped;
    int code = -1;
    std::string out, err;
    std::string report;  // what a child's checks found wrong, one line each
};

void write_text(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

constexpr int report_fd = 3;

// Forks; the child prepares and runs `body`, which returns its exit code. Its
// output, error and report (fd 3) come back through pipes, so a file-size limit
// in the child cannot silence them. Bytes in `feed` go to its standard input,
// which is then kept open: a child that waits for more hangs.
Ran run_apart(const Prepare& prepare, const std::function<int()>& body, const std::string* feed = nullptr) {
    int pipes[4][2];
    for (auto& p : pipes)
        if (::pipe(p) != 0) return {};
    // A child that stops reading must not take the test with it.
    auto old_sigpipe = ::signal(SIGPIPE, SIG_IGN);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGPIPE, SIG_DFL);
        if (feed) ::dup2(pipes[0][0], 0);
        else ::dup2(::open("/dev/null", O_RDONLY), 0);
        ::dup2(pipes[1][1], 1);
        ::dup2(pipes[2][1], 2);
        ::dup2(pipes[3][1], report_fd);
        for (auto& p : pipes) {
            for (int fd : p)
                if (fd > report_fd) ::close(fd);
        }
        if (prepare) {
            if (auto lacking = prepare()) {
                (void)!::write(report_fd, lacking->data(), lacking->size());
                ::_exit(skipped_code);
            }
        }
        ::_exit(body());
    }
    ::close(pipes[0][0]);
    for (int i = 1; i < 4; ++i) ::close(pipes[i][1]);
    for (int fd : {pipes[0][1], pipes[1][0], pipes[2][0], pipes[3][0]}) ::fcntl(fd, F_SETFL, O_NONBLOCK);
    Ran ran;
    std::string* into[] = {&ran.out, &ran.err, &ran.report};
    auto drain = [&] {
        char buffer[65536];
        for (int i = 1; i < 4; ++i)
            for (ssize_t n; (n = ::read(pipes[i][0], buffer, sizeof buffer)) > 0;) into[i - 1]->append(buffer, n);
    };
    std::string left = feed ? *feed : "";
    auto deadline = std::chrono::steady_clock::now() + watchdog;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ran.hung = true;
            break;
        }
        if (!left.empty()) {
            ssize_t n = ::write(pipes[0][1], left.data(), left.size());
            if (n > 0) left.erase(0, static_cast<std::size_t>(n));
            if (n < 0 && errno != EAGAIN) left.clear();
        }
        drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    drain();
    for (int fd : {pipes[0][1], pipes[1][0], pipes[2][0], pipes[3][0]}) ::close(fd);
    ::signal(SIGPIPE, old_sigpipe);
    ran.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (ran.code == skipped_code) ran.skipped = ran.report;
    return ran;
}

// The game binary, as a shell would start it.
Ran run_game(std::vector<std::string> args, const Prepare& prepare = {}, const std::string* feed = nullptr) {
    return run_apart(prepare, [&args] {
        std::vector<char*> argv{const_cast<char*>(POPJOY_BINARY)};
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::close(report_fd);
        ::execv(POPJOY_BINARY, argv.data());
        return 127;
    }, feed);
}

// A child's checks, reported to the parent, which shows each failed one.
class Checks {
public:
    ~Checks() {
        if (!m_failed.empty()) (void)!::write(report_fd, m_failed.data(), m_failed.size());
    }
    void operator()(bool ok, const std::string& what) {
        if (!ok) m_failed += what + "\n";
    }

private:
    std::string m_failed;
};

// Skipped where the machine lacks the means, else every line of the child's report is a failure.
#define EXPECT_HELD(ran)                                                                       \
    do {                                                                                       \
        const Ran& r_ = (ran);                                                                 \
        if (r_.skipped) GTEST_SKIP() << *r_.skipped;                                           \
        EXPECT_FALSE(r_.hung) << "hung: killed after " << watchdog.count() << " s";            \
        EXPECT_EQ(r_.report, "") << "stderr: " << r_.err;                                      \
    } while (0)

std::size_t lines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

// One line, ending in a line end, with no other control byte: nothing for a terminal to obey.
::testing::AssertionResult one_clean_line(const std::string& err) {
    if (lines(err) != 1 || err.back() != '\n') return ::testing::AssertionFailure() << lines(err) << " lines: " << err;
    for (std::size_t i = 0; i + 1 < err.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(err[i]);
        if (c < 0x20 || c == 0x7F)
            return ::testing::AssertionFailure() << "raw control byte " << int(c) << " at " << i << ": " << printable(err, 400);
    }
    if (err.size() > 400) return ::testing::AssertionFailure() << err.size() << " bytes";
    return ::testing::AssertionSuccess();
}

// ---- what the machine may lend -------------------------------------------

// Root obeys file permissions only without these: then a 0555 folder refuses new files to root too.
std::optional<std::string> obey_file_permissions() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return "cannot read this process's capabilities";
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        data[CAP_TO_INDEX(cap)].effective &= ~CAP_TO_MASK(cap);
        data[CAP_TO_INDEX(cap)].permitted &= ~CAP_TO_MASK(cap);
    }
    if (::syscall(SYS_capset, &header, data) != 0) return "cannot drop capabilities";
    return std::nullopt;
}

// Mounts of the child's own, through a user namespace where it is not root.
std::optional<std::string> private_mounts() {
    if (::geteuid() != 0) {
        uid_t uid = ::getuid();
        gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return "no user namespaces here: cannot mount a file system";
        write_text("/proc/self/setgroups", "deny");
        write_text("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
        write_text("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    } else if (::unshare(CLONE_NEWNS) != 0) {
        return "cannot make a mount namespace";
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return "cannot make mounts private";
    return std::nullopt;
}

std::optional<std::string> mount_tmpfs(const fs::path& at, unsigned long flags, const std::string& options) {
    if (auto lacking = private_mounts()) return lacking;
    if (::mount("tmpfs", at.c_str(), "tmpfs", flags, options.c_str()) != 0) return "cannot mount a tmpfs";
    return std::nullopt;
}

// ---- the game -------------------------------------------------------------

void fill_slots(const fs::path& dir) {
    for (int n = 1; n <= ProgressStore::slot_count; ++n) write_text(dir / ProgressStore::file_name(n), "0");
}

std::string point(double x, double y) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4f %.4f", x, y);
    return text;
}

// A point of loose piece i of jigsaw 5 that no loose piece above it covers: its centre when it can.
std::pair<double, double> spot_on_top(Game& game, int i) {
    Container* board = nullptr;
    for (const auto& child : game.app().stage().root().children())
        if (child->name == "game_5") board = child->as_container();
    Stage& stage = game.app().stage();
    nlohmann::json all = game.dump()["state"]["pieces"];
    auto piece = [&](int k) { return board->child("keping_" + std::to_string(k)); };
    auto on_top = [&](double x, double y) {
        if (!stage.shape_contains(piece(i)->as_container()->child("gambar_mc2_5"), x, y)) return false;
        for (int k = 0; k < 9; ++k)
            if (k != i && !all[static_cast<std::size_t>(k)]["snapped"] &&
                board->index_of(piece(k)) > board->index_of(piece(i)) &&
                stage.shape_contains(piece(k)->as_container()->child("gambar_mc2_5"), x, y))
                return false;
        return true;
    };
    double cx = 300 + all[static_cast<std::size_t>(i)]["x"].get<double>();
    double cy = 150 + all[static_cast<std::size_t>(i)]["y"].get<double>();
    for (double r = 0; r < 60; r += 4)
        for (int a = 0; a < 16; ++a) {
            double x = cx + r * std::cos(a * 0.3927), y = cy + r * std::sin(a * 0.3927);
            if (on_top(x, y)) return {x, y};
        }
    return {cx, cy};
}

// Jigsaw 5 played through as a child does: play, then each piece carried home.
void win_jigsaw_5(Game& game) {
    game.app().scene().show_screen("js5");
    game.wait(30).tap("btn_play_5").wait(15);
    for (int i = 0; i < 9; ++i) {
        auto [x, y] = spot_on_top(game, i);
        game.run("press " + point(x, y)).wait(1).run("move " + point(300.0 + i % 3 * 100, 150.0 + i / 3 * 100));
        game.wait(1).run("release").wait(1);
    }
}

// After a relaunch on the same storage: does the game know jigsaw 5 is done?
bool relaunch_knows_the_win(const fs::path& storage) {
    Game again(Game::in(storage));
    again.to_title();
    return again.root().progress().value(5) == 1;
}

std::string says(const std::string& err) { return "stderr says: " + printable(err, 400); }

// ---- the table ------------------------------------------------------------

struct Attack {
    const char* name;      // the test's name
    const char* attack;    // what was done
    const char* expected;  // what must come of it
    void (*run)();
};

// A link to a file outside the folder planted at `name` after start-up, which would
// clear it, and before jigsaw 5 is won; `next` makes it the name the save tries next.
Ran win_past_a_planted_link(const fs::path& storage, const fs::path& outside, const std::string& name, bool next) {
    fs::create_directory(storage);
    write_text(outside, "keep me");
    return run_apart({}, [&] {
        Checks check;
        Game game(Game::in(storage));
        game.to_title();
        if (next) game.platform().file_storage().name_temporaries(name);
        fs::create_symlink(outside, storage / name);
        win_jigsaw_5(game);
        check(game.root().progress().value(5) == 1, "the win is in memory");
        return 0;
    });
}

void link_at_the_old_temporary_name() {
    test::ScratchDir dir;
    fs::path storage = dir.path() / "storage", outside = dir.path() / "outside.txt";
    Ran ran = win_past_a_planted_link(storage, outside, "p5.txt.tmp", false);
    EXPECT_HELD(ran);
    EXPECT_EQ(read_file(outside), "keep me") << "nothing outside the folder is written";
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(storage / "p5.txt")));
    EXPECT_EQ(read_file(storage / "p5.txt"), "1");
    EXPECT_TRUE(relaunch_knows_the_win(storage));
}

// The name a save will try next, planted first: O_EXCL and O_NOFOLLOW refuse it.
void link_by_the_name_of_the_next_temporary_file() {
    test::ScratchDir dir;
    fs::path storage = dir.path() / "storage", outside = dir.path() / "outside.txt";
    Ran ran = win_past_a_planted_link(storage, outside, "p5.txt.tmp.AAAAAA", true);
    EXPECT_HELD(ran);
    EXPECT_EQ(read_file(outside), "keep me") << "nothing outside the folder is written";
    EXPECT_EQ(read_file(storage / "p5.txt"), "1") << "written in place instead";
    EXPECT_EQ(ran.err, "");
}

void link_at_the_progress_file() {
    test::ScratchDir dir;
    fs::path storage = dir.path() / "storage", outside = dir.path() / "outside.txt";
    fs::create_directory(storage);
    fill_slots(storage);
    write_text(outside, "0");
    fs::remove(storage / "p5.txt");
    fs::create_symlink(outside, storage / "p5.txt");
    Ran ran = run_apart({}, [&] {
        Game game(Game::in(storage));
        game.to_title();
        win_jigsaw_5(game);
        return 0;
    });
    EXPECT_HELD(ran);
    EXPECT_EQ(read_file(outside), "0") << "the link is replaced, never written through";
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(storage / "p5.txt")));
    EXPECT_EQ(read_file(storage / "p5.txt"), "1");
}

void link_at_the_progress_file_where_no_new_file_can_be_made() {
    test::ScratchDir dir;
    fs::path storage = dir.path() / "storage", outside = dir.path() / "outside.txt";
    fs::create_directory(storage);
    fill_slots(storage);
    write_text(outside, "0");
    fs::remove(storage / "p5.txt");
    fs::create_symlink(outside, storage / "p5.txt");
    fs::permissions(storage, fs::perms::owner_read | fs::perms::owner_exec);
    Ran ran = run_apart(obey_file_permissions, [&] {
        Checks check;
        Game game(Game::in(storage));
        game.to_title();
        win_jigsaw_5(game);
        game.app().scene().show_screen("awal");
        game.wait(5);
        check(game.root().progress().value(5) == 1, "the win is kept in memory past a title reload");
        return 0;
    });
    fs::permissions(storage, fs::perms::owner_all);
    EXPECT_HELD(ran);
    EXPECT_EQ(read_file(outside), "0") << "a write in place never follows a link";
    EXPECT_EQ(lines(ran.err), 1u) << says(ran.err);
    EXPECT_NE(ran.err.find("progress will not be kept: p5.txt"), std::string::npos) << says(ran.err);
}

// A win saved where the temporary file cannot be made: written in place, kept at relaunch.
void win_where_only_a_write_in_place_works(const fs::path& storage, Checks& check) {
    {
        Game game(Game::in(storage));
        game.to_title();
        win_jigsaw_5(game);
    }
    check(read_file(storage / "p5.txt") == "1", "p5.txt holds \"1\", it holds '" + read_file(storage / "p5.txt") + "'");
    check(relaunch_knows_the_win(storage), "the relaunched game knows the win");
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(storage)) names.insert(e.path().filename().string());
    for (const std::string& name : names)
        check(name == "filler" || (name.starts_with("p") && name.ends_with(".txt")), "a stray file " + name);
}

void full_disk() {
    test::ScratchDir dir;
    fs::path storage = dir.path() / "storage";
    fs::create_directory(storage);
    Ran ran = run_apart([&] { return mount_tmpfs(storage, 0, "size=256k"); }, [&] {
        Checks check;
        fill_slots(storage);
        std::ofstream filler(storage / "filler");
        std::string block(4096, 'x');
        while (filler << block && filler.flush()) {
        }
        int probe = ::open((storage / "probe").c_str(), O_WRONLY | O_CREAT, 0644);
        check(probe >= 0 && ::write(probe, "1", 1) < 0, "the disk is full");
        ::close(probe);
        fs::remove(storage / "probe");
        win_where_only_a_write_in_place_works(storage, check);
        return 0;
    });
    EXPECT_HELD(ran);
    EXPECT_EQ(ran.err, "") << "nothing was lost, nothing to say";
}

void read_only_folder_with_writable_files() {
    test::ScratchDir dir;
    fs::path storage = dir.path() / "storage";
    fs::create_directory(storage);
    fill_slots(storage);
    fs::permissions(storage, fs::perms::owner_read | fs::perms::owner_exec);
    Ran ran = run_apart(obey_file_permissions, [&] {
        Checks check;
        check(::access(storage.c_str(), W_OK) != 0, "the folder refuses new files");
        win_where_only_a_write_in_place_works(storage, check);
        return 0;
    });
    fs::permissions(storage, fs::perms::owner_all);
    EXPECT_HELD(ran);
    EXPECT_EQ(ran.err, "");
}

void nothing_can_be_written() {
    test::ScratchDir dir;
    fs::path storage = dir.path() / "storage";
    fs::create_directory(storage);
    fill_slots(storage);
    for (int n : {20, 21, 22}) fs::remove(storage / ProgressStore::file_name(n));  // start-up's creations fail too
    Ran ran = run_apart(
        [] {
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit none{0, 0};
            ::setrlimit(RLIMIT_FSIZE, &none);
            return std::optional<std::string>();
        },
        [&] {
            Checks check;
            Game game(Game::in(storage));
            game.to_title();
            win_jigsaw_5(game);
            game.root().progress().mark(7);
            game.app().scene().show_screen("awal");
            game.wait(5);
            check(game.root().progress().value(5) == 1 && game.root().progress().value(7) == 1,
                  "the wins are kept in memory past a title reload");
            return 0;
        });
    EXPECT_HELD(ran);
    EXPECT_EQ(lines(ran.err), 1u) << "said once, " << says(ran.err);
    EXPECT_EQ(ran.err.rfind("popjoy: progress will not be kept: p20.txt: ", 0), 0u) << says(ran.err);
    EXPECT_EQ(read_file(storage / "p5.txt"), "0");
}

void huge_progress_files() {
    test::ScratchDir dir;
    fs::path storage = dir.path() / "storage";
    fs::create_directory(storage);
    fill_slots(storage);
    // Sparse: they take no disk, but a reader of the whole file would take it all into memory.
    auto huge = [&](int n, const std::string& head, off_t size) {
        fs::path file = storage / ProgressStore::file_name(n);
        write_text(file, head);
        ASSERT_EQ(::truncate(file.c_str(), size), 0);
    };
    huge(1, "1", off_t{64} << 20);
    huge(5, "2", off_t{48} << 20);
    huge(6, std::string(4095, ' ') + "1", off_t{32} << 20);
    huge(7, std::string(4096, ' ') + "1", off_t{32} << 20);
    Game game(Game::in(storage));
    game.to_title();
    ProgressStore& progress = game.root().progress();
    EXPECT_EQ(progress.value(1), 1);
    EXPECT_EQ(progress.value(5), 2);
    EXPECT_EQ(progress.value(6), 1) << "a number within the first 4 KiB reads as ever";
    EXPECT_EQ(progress.value(7), 0) << "the one corner: a number behind 4 KiB of white space";
    for (int n : {1, 5, 6, 7}) EXPECT_LE(progress.text(n).size(), 4096u) << n;
    EXPECT_EQ(fs::file_size(storage / "p1.txt"), std::uintmax_t{64} << 20) << "left as it was";
}

void script_from_an_endless_device() {
    Ran ran = run_game({"--headless", "--script", "/dev/zero"});
    EXPECT_FALSE(ran.hung);
    EXPECT_EQ(ran.code, 2);
    EXPECT_TRUE(one_clean_line(ran.err));
    EXPECT_NE(ran.err.find("/dev/zero: line 1: longer than 65536 bytes"), std::string::npos) << ran.err;
}

void endless_standard_input_without_a_line_end() {
    std::string bytes(1 << 20, 'x');
    Ran ran = run_game({"--headless", "--script", "-"}, {}, &bytes);
    EXPECT_FALSE(ran.hung) << "it answers without waiting for a line end";
    EXPECT_EQ(ran.code, 2);
    EXPECT_TRUE(one_clean_line(ran.err));
    EXPECT_NE(ran.err.find("script: line 1: longer than 65536 bytes"), std::string::npos) << ran.err;
}

void a_script_file_with_a_huge_line() {
    test::ScratchDir dir;
    fs::path script = dir.path() / "s.txt", dump = dir.path() / "d.json";
    write_text(script, "dump " + dump.string() + "\nwait " + std::string(1 << 20, '7') + "\n");
    Ran ran = run_game({"--headless", "--script", script.string()});
    EXPECT_EQ(ran.code, 2);
    EXPECT_TRUE(one_clean_line(ran.err));
    EXPECT_NE(ran.err.find("line 2: longer than 65536 bytes"), std::string::npos) << ran.err;
    EXPECT_FALSE(fs::exists(dump)) << "nothing ran";
}

void a_huge_bad_token() {
    test::ScratchDir dir;
    fs::path script = dir.path() / "s.txt";
    write_text(script, "wait 1\ntap " + std::string(60000, 'A') + "\n");
    Ran in_script = run_game({"--headless", "--script", script.string()});
    EXPECT_EQ(in_script.code, 1);
    EXPECT_TRUE(one_clean_line(in_script.err));
    EXPECT_NE(in_script.err.find("no visible object '" + std::string(80, 'A') + "...'"), std::string::npos)
        << in_script.err;
    Ran on_command_line = run_game({"--seed", std::string(100000, '9') + "x"});
    EXPECT_EQ(on_command_line.code, 2);
    EXPECT_EQ(lines(on_command_line.err), 2u) << "the fault and the usage line";
    EXPECT_TRUE(one_clean_line(on_command_line.err.substr(0, on_command_line.err.find('\n') + 1)));
}

void control_bytes_in_bad_input() {
    const std::string nasty = "\x1b]0;pwned\x07\x1b[2J\x9b" "6n";
    test::ScratchDir dir;
    fs::path script = dir.path() / "s.txt";
    write_text(script, "wait " + nasty + "\n");
    for (const auto& args : {std::vector<std::string>{"--headless", "--script", script.string()},
                             std::vector<std::string>{"--ads", nasty}, std::vector<std::string>{nasty}}) {
        SCOPED_TRACE(args.back());
        Ran ran = run_game(args);
        EXPECT_EQ(ran.code, 2);
        std::string first = ran.err.substr(0, ran.err.find('\n') + 1);
        EXPECT_TRUE(one_clean_line(first));
        EXPECT_NE(first.find("\\x1b]0;pwned\\x07\\x1b[2J\\x9b6n"), std::string::npos) << first;
    }
}

void a_line_end_in_a_view_box() {
    test::ScratchDir dir;
    fs::copy(default_assets_dir(), dir.path() / "assets", fs::copy_options::recursive);
    fs::path svg = dir.path() / "assets/art/btn_back.svg";
    std::string text = read_file(svg);
    text.replace(text.find("-40 -40 80 80"), 13, "-40 -40 8\n0 80");
    write_text(svg, text);
    Ran ran = run_game({"--headless", "--assets", (dir.path() / "assets").string(), "--storage",
                        (dir.path() / "s").string(), "--script", "-"});
    EXPECT_EQ(ran.code, 2);
    EXPECT_TRUE(one_clean_line(ran.err));
    EXPECT_NE(ran.err.find("viewBox=\"-40 -40 8\\x0a0 80\": expected four numbers"), std::string::npos) << ran.err;
    // The reader's own message, before the last line of defence at exit.
    std::string why;
    EXPECT_FALSE(rasterize_svg_sdl(text, 1, &why));
    EXPECT_EQ(why.find('\n'), std::string::npos) << why;
}

void a_pipe_that_nothing_reads_as_an_output() {
    test::ScratchDir dir;
    fs::path pipe = dir.path() / "pipe", script = dir.path() / "s.txt";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    write_text(script, "wait 1\n");
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string says;
    };
    auto scripted = [&](const std::string& line) {
        fs::path file = dir.path() / (line + ".txt");
        write_text(file, "wait 1\n" + line + " " + pipe.string() + "\n");
        return file.string();
    };
    for (const Case& c : {Case{{"--events", pipe.string()}, 2, "cannot write the events: a pipe that nothing reads"},
                          Case{{"--audio-out", pipe.string()}, 2, "cannot write the audio: a pipe that nothing reads"},
                          Case{{"--script", scripted("dump")}, 1, "cannot write the dump: cannot create: a pipe"},
                          Case{{"--script", scripted("screenshot")}, 1, "cannot write the screenshot: cannot create"}}) {
        SCOPED_TRACE(c.args[0]);
        std::vector<std::string> args = {"--headless", "--storage", (dir.path() / "s").string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        if (c.args[0] != "--script") args.insert(args.end(), {"--script", script.string()});
        Ran ran = run_game(args);
        EXPECT_FALSE(ran.hung);
        EXPECT_EQ(ran.code, c.code);
        EXPECT_TRUE(one_clean_line(ran.err));
        EXPECT_NE(ran.err.find(c.says), std::string::npos) << ran.err;
    }
}

// The game starts, plays to the title and quits cleanly; stderr holds the one warning.
void storage_that_cannot_be_made_is_said_once(const std::string& storage, const Prepare& prepare) {
    test::ScratchDir dir;
    fs::path script = dir.path() / "s.txt";
    write_text(script, "wait 68\nexpect screen awal\ntap btn_playmain\nwait 5\nexpect screen menu\n");
    Ran ran = run_game({"--headless", "--storage", storage, "--script", script.string()}, prepare);
    if (ran.skipped) GTEST_SKIP() << *ran.skipped;
    EXPECT_EQ(ran.code, 0) << ran.err;
    EXPECT_TRUE(one_clean_line(ran.err));
    EXPECT_EQ(ran.err.rfind("popjoy: progress will not be kept: " + storage + ": cannot make the folder: ", 0), 0u)
        << ran.err;
}

void storage_under_a_file() {
    test::ScratchDir dir;
    write_text(dir.path() / "file", "");
    storage_that_cannot_be_made_is_said_once((dir.path() / "file" / "storage").string(), {});
    EXPECT_EQ(read_file(dir.path() / "file"), "");
}

void storage_inside_a_read_only_mount() {
    test::ScratchDir dir;
    fs::path mount = dir.path() / "ro";
    fs::create_directory(mount);
    storage_that_cannot_be_made_is_said_once((mount / "storage").string(),
                                             [mount] { return mount_tmpfs(mount, MS_RDONLY, "size=64k"); });
}

void leftovers_of_interrupted_saves() {
    test::ScratchDir dir;
    fs::path storage = dir.path() / "storage", outside = dir.path() / "outside.txt";
    fs::create_directory(storage);
    fill_slots(storage);
    write_text(outside, "keep me");
    std::vector<std::string> own = {"p5.txt.tmp", "p7.txt.tmp.Ab12Cd", "p30.txt.tmp.zzzzzz", "p8.txt.tmp.Zz99Yy"};
    std::vector<std::string> foreign = {"notes.tmp",          "p5.txt.tmp.abc",   "p5.txt.tmp.toolong", "p31.txt.tmp",
                                        "p5.txt.tmpx",        "p5.txt.bak",       "p5.txt.tmp.ab-cd_", "xp5.txt.tmp",
                                        "p5.txt.tmp.abcdef.1"};
    for (const std::string& name : own) write_text(storage / name, "1");
    fs::remove(storage / "p8.txt.tmp.Zz99Yy");
    fs::create_symlink(outside, storage / "p8.txt.tmp.Zz99Yy");
    for (const std::string& name : foreign) write_text(storage / name, "mine");
    fs::create_directory(storage / "p6.txt.tmp.folder");
    {
        Game game(Game::in(storage));
        game.to_title();
    }
    for (const std::string& name : own) EXPECT_FALSE(fs::exists(fs::symlink_status(storage / name))) << name;
    for (const std::string& name : foreign) EXPECT_EQ(read_file(storage / name), "mine") << name;
    EXPECT_TRUE(fs::is_directory(storage / "p6.txt.tmp.folder"));
    EXPECT_EQ(read_file(outside), "keep me") << "a link is removed, not what it points to";
}

const Attack attacks[] = {
    {"link_at_the_old_temporary_name", "p5.txt.tmp planted as a link to a file outside the folder, then jigsaw 5 won",
     "the outside file untouched; p5.txt a regular file holding \"1\"; the win known at relaunch",
     link_at_the_old_temporary_name},
    {"link_by_the_next_temporary_name", "a link to an outside file planted by the very name the save tries",
     "the name refused (O_EXCL, O_NOFOLLOW), the outside file untouched; p5.txt written \"1\" in place",
     link_by_the_name_of_the_next_temporary_file},
    {"link_at_the_progress_file", "p5.txt planted as a link to a file outside the folder, then jigsaw 5 won",
     "the link replaced by a regular p5.txt holding \"1\"; the outside file untouched", link_at_the_progress_file},
    {"link_where_no_new_file_can_be_made",
     "p5.txt a link to an outside file, in a folder that takes no new files (0555, root's override dropped)",
     "the outside file untouched (no write in place through a link); the win in memory; one line on stderr",
     link_at_the_progress_file_where_no_new_file_can_be_made},
    {"full_disk", "a full tmpfs (own mount namespace; user namespace where not root), then jigsaw 5 won",
     "p5.txt written \"1\" in place; the win known at relaunch; no stray file; nothing on stderr", full_disk},
    {"read_only_folder_with_writable_files", "folder 0555, files 0644, root's override dropped; jigsaw 5 won",
     "p5.txt written \"1\" in place; the win known at relaunch; nothing on stderr",
     read_only_folder_with_writable_files},
    {"nothing_can_be_written", "a zero file-size limit (RLIMIT_FSIZE): three creations and two wins all fail",
     "the wins kept in memory past a title reload; \"progress will not be kept\" said once on stderr",
     nothing_can_be_written},
    {"huge_progress_files", "sparse p1.txt of 64 MiB, p5.txt of 48 MiB, two of 32 MiB behind 4095 and 4096 spaces",
     "each read costs 4 KiB; values 1, 2, 1 as the rule says, and 0 for the one behind 4 KiB of space",
     huge_progress_files},
    {"script_from_an_endless_device", "--script /dev/zero", "exit 2 with one line: line 1 is longer than 65536 bytes",
     script_from_an_endless_device},
    {"endless_standard_input", "--script - fed 1 MiB without a line end, the stream left open",
     "exit 2 with one line, without waiting for more", endless_standard_input_without_a_line_end},
    {"a_script_file_with_a_huge_line", "a script whose second line is 1 MiB long",
     "exit 2 with one line before anything runs", a_script_file_with_a_huge_line},
    {"a_huge_bad_token", "a 60,000-byte object name in a script; a 100,000-byte bad --seed",
     "one line quoting 80 characters and \"...\"", a_huge_bad_token},
    {"control_bytes_in_bad_input", "ESC, BEL, CSI (0x9B) and CR in a script token, an --ads value and an argument",
     "one line with every control byte written as \\xNN", control_bytes_in_bad_input},
    {"a_line_end_in_a_view_box", "a newline flipped into a picture's viewBox",
     "exit 2 with one line, the newline written as \\x0a", a_line_end_in_a_view_box},
    {"a_pipe_that_nothing_reads_as_an_output", "a FIFO without a reader as --events, --audio-out, dump and screenshot",
     "no hang: one line, exit 2 at start (1 for a script's output)", a_pipe_that_nothing_reads_as_an_output},
    {"storage_under_a_file", "--storage FILE/storage", "exit 0; one line \"progress will not be kept: ...\"",
     storage_under_a_file},
    {"storage_inside_a_read_only_mount", "--storage inside a read-only tmpfs",
     "exit 0; one line \"progress will not be kept: ...\"", storage_inside_a_read_only_mount},
    {"leftovers_of_interrupted_saves",
     "pN.txt.tmp and pN.txt.tmp.XXXXXX left behind (one a link outside), beside look-alike files of others",
     "a start removes the game's own four, keeps every other file and the link's target",
     leftovers_of_interrupted_saves},
};

void PrintTo(const Attack& a, std::ostream* out) { *out << a.name; }

class Hardening : public ::testing::TestWithParam<Attack> {};

TEST_P(Hardening, holds) {
    const Attack& a = GetParam();
    RecordProperty("attack", a.attack);
    RecordProperty("expected", a.expected);
    SCOPED_TRACE(std::string(a.attack) + " -> " + a.expected);
    a.run();
}

INSTANTIATE_TEST_SUITE_P(Attacks, Hardening, ::testing::ValuesIn(attacks),
                         [](const ::testing::TestParamInfo<Attack>& row) { return std::string(row.param.name); });

// The quoting itself, the one rule every message above leans on.
TEST(Quoting, shows_printable_text_and_escapes_the_rest) {
    struct Case {
        std::string text, shown;
    };
    for (const auto& [text, shown] :
         {Case{"btn_play", "btn_play"}, Case{"caf\xC3\xA9", "caf\xC3\xA9"}, Case{"a\x1b[2Jb", "a\\x1b[2Jb"},
          Case{"\x07\x7f", "\\x07\\x7f"}, Case{"x\n", "x\\x0a"}, Case{"\xC2\x9B", "\\xc2\\x9b"} /* C1 CSI */,
          Case{"\xff", "\\xff"}, Case{"\xC0\xAF", "\\xc0\\xaf"}, Case{std::string(80, 'a'), std::string(80, 'a')},
          Case{std::string(81, 'a'), std::string(80, 'a') + "..."}}) {
        SCOPED_TRACE(shown);
        EXPECT_EQ(printable(text), shown);
    }
}

}  // namespace
