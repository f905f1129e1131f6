// What a planted link, a huge file, an endless stream and a full disk get: one
// row per attack, each run against the real game (the binary, or the Game on
// the headless platform in a child process) and each ending as its row says.
// A run that hangs is killed by a watchdog and fails its row.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>

#include "engine/art_store.hpp"
#include "game.hpp"
#include "platform/file_storage.hpp"
#include "platform/media/svg_raster.hpp"
#include "platform/quote.hpp"
#include "platform/media/raster_memo.hpp"
#include "platform/safe_files.hpp"
#include "platform/sdl/renderer_choice.hpp"
#include "progress/progress_store.hpp"
#include "test_util.hpp"

// Last: Xlib's macros (None, Status, True) would shadow names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace popjoy;
using test::Game;
using test::read_file;
namespace fs = std::filesystem;

namespace {

constexpr auto watchdog = std::chrono::seconds(300);  // far beyond any healthy run, on the busiest machine
// The child's exit code for "the machine lacks the means". run_apart turns it into Ran::skipped,
// so a body or program run through it must not use 77 for anything else.
constexpr int skipped_code = 77;

// ---- running things apart -------------------------------------------------

// Set up inside the child before it runs; a reason when the machine lacks the means.
using Prepare = std::function<std::optional<std::string>()>;

// What the parent knows of a child that has ended. The code stays -1 when a signal ended it, the
// watchdog's included.
struct Ran {
    bool hung = false;
    std::optional<std::string> skipped;
    int code = -1;
    std::string out, err;
    std::string report;  // what a child's checks found wrong, one line each
};

// Replaces the content. The stream is a temporary, so the text is flushed and the file closed when
// the call returns.
void write_text(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// The first descriptor after the standard three. It stays open in the child while the pipes' own
// descriptors are closed.
constexpr int report_fd = 3;

// Forks; the child prepares and runs `body`, which returns its exit code. Its
// output, error and report (fd 3) come back through pipes, so a file-size limit
// in the child cannot silence them. Bytes in `feed` go to its standard input,
// which is then kept open: a child that waits for more hangs.
Ran run_apart(const Prepare& prepare, const std::function<int()>& body, const std::string* feed = nullptr) {
    // One pipe each for standard input, output, error and the report, in that order. Index 0 of a
    // pair is the reading end.
    int pipes[4][2];
    for (auto& p : pipes)
        if (::pipe(p) != 0) return {};
    // A child that stops reading must not take the test with it.
    auto old_sigpipe = ::signal(SIGPIPE, SIG_IGN);
    // From here the child works on a copy of the memory. What its body changes in captured
    // variables is lost to the parent, so results must travel through the exit code, the pipes or
    // files.
    pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGPIPE, SIG_DFL);
        // Without a feed the child reads end of file at once instead of sharing the test's own
        // input.
        if (feed) ::dup2(pipes[0][0], 0);
        else ::dup2(::open("/dev/null", O_RDONLY), 0);
        ::dup2(pipes[1][1], 1);
        ::dup2(pipes[2][1], 2);
        ::dup2(pipes[3][1], report_fd);
        // Descriptors 0 to 3 now hold the copies and must stay. A pipe end may itself have been
        // number 3, in which case the copy of the report end has already replaced it.
        for (auto& p : pipes) {
            for (int fd : p)
                if (fd > report_fd) ::close(fd);
        }
        if (prepare) {
            // The reason for a skip goes down the report pipe, and the exit code tells the parent
            // to read it as a reason and not as failed checks.
            if (auto lacking = prepare()) {
                (void)!::write(report_fd, lacking->data(), lacking->size());
                ::_exit(skipped_code);
            }
        }
        ::_exit(body());
    }
    ::close(pipes[0][0]);
    // The parent's copies of the writing ends have to go, or its reads would never see end of file
    // after the child is gone.
    for (int i = 1; i < 4; ++i) ::close(pipes[i][1]);
    int input = pipes[0][1];
    std::array<int, 3> outputs = {pipes[1][0], pipes[2][0], pipes[3][0]};
    // Reads and writes must return at once: drain reads until nothing is left, and a feed larger
    // than the pipe goes in by portions.
    for (int fd : {input, outputs[0], outputs[1], outputs[2]}) ::fcntl(fd, F_SETFL, O_NONBLOCK);
    Ran ran;
    // Runs parallel to outputs: what is read from outputs[i] is appended to into[i].
    std::string* into[] = {&ran.out, &ran.err, &ran.report};
    // Takes what each output holds; one that has ended is closed and watched no more.
    auto drain = [&] {
        char buffer[65536];
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            // Starting at -1 keeps an output closed in an earlier round from looking like one that
            // has just ended, since the read is then skipped.
            ssize_t n = -1;
            while (outputs[i] >= 0 && (n = ::read(outputs[i], buffer, sizeof buffer)) > 0) into[i]->append(buffer, n);
            // A read of 0 means that the writing ends are closed. A negative result, such as
            // EAGAIN, leaves the output open for the next round.
            if (outputs[i] >= 0 && n == 0) {
                ::close(outputs[i]);
                // A closed pipe left in the poll list would wake it again and again without any
                // data, so it is marked here and passed over from now on.
                outputs[i] = -1;
            }
        }
    };
    // The part of the feed not yet taken. It shrinks with each write, and an empty string also
    // means that input is no longer polled.
    std::string left = feed ? *feed : "";
    // Woken by the child's end, its output or room for its input, never by the clock;
    // the watchdog is only the safety net.
    int ended = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    auto deadline = std::chrono::steady_clock::now() + watchdog;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        // Rounded down to whole milliseconds, so with less than one left the count is 0 and the
        // child is killed.
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (wait.count() <= 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ran.hung = true;
            break;
        }
        // Built anew each round, because outputs close and the feed runs out along the way.
        std::vector<pollfd> watch;
        if (ended >= 0) watch.push_back({ended, POLLIN, 0});
        for (int fd : outputs)
            if (fd >= 0) watch.push_back({fd, POLLIN, 0});
        // Watched only while there is something to send: an input with room is ready at once and
        // would turn the loop into a busy one.
        if (!left.empty()) watch.push_back({input, POLLOUT, 0});
        // Without a pidfd (an old kernel) the child's end is looked for now and then.
        ::poll(watch.data(), watch.size(), ended >= 0 ? static_cast<int>(wait.count()) : 20);
        if (!left.empty()) {
            ssize_t n = ::write(input, left.data(), left.size());
            // A pipe may take just part of the text; the rest waits for the next round.
            if (n > 0) left.erase(0, static_cast<std::size_t>(n));
            // A full pipe (EAGAIN) is tried again. Another error, such as EPIPE from a child that
            // has stopped reading, drops the rest so that the loop can wait for its end.
            if (n < 0 && errno != EAGAIN) left.clear();
        }
        drain();
    }
    // The child may have written between the last round and its end, and those bytes still lie in
    // the pipes.
    drain();
    if (ended >= 0) ::close(ended);
    ::close(input);
    for (int fd : outputs)
        if (fd >= 0) ::close(fd);
    ::signal(SIGPIPE, old_sigpipe);
    ran.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // For a skipped child the report holds the reason and not a list of failed checks.
    if (ran.code == skipped_code) ran.skipped = ran.report;
    return ran;
}

// The game binary, as a shell would start it.
Ran run_game(std::vector<std::string> args, const Prepare& prepare = {}, const std::string* feed = nullptr) {
    // The report descriptor is closed before the exec, so the binary does not inherit it. Such a
    // run is judged by its exit code and its two streams, not by a report.
    return run_apart(prepare, [&args] {
        // execv wants an array of mutable pointers that ends in a null one. The strings they point
        // into belong to args, which outlives the call.
        std::vector<char*> argv{const_cast<char*>(POPJOY_BINARY)};
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::close(report_fd);
        ::execv(POPJOY_BINARY, argv.data());
        // Reached when the exec fails; 127 is what a shell returns for a command it cannot run.
        return 127;
    }, feed);
}

// A child's checks, reported to the parent, which shows each failed one.
class Checks {
public:
    // Sends the collected lines when the body returns, before the child's _exit, which runs no
    // destructors. A Checks therefore has to be a local of the body.
    ~Checks() {
        if (!m_failed.empty()) (void)!::write(report_fd, m_failed.data(), m_failed.size());
    }
    // Takes the place of gtest's expectations inside a child: those would be recorded in the
    // child's copy of the memory and never reach the test's result.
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
    // The count is tested first: one line end means the text is not empty, so back() may be asked.
    if (lines(err) != 1 || err.back() != '\n') return ::testing::AssertionFailure() << lines(err) << " lines: " << err;
    // Stops before the last byte, the line end that was just required.
    for (std::size_t i = 0; i + 1 < err.size(); ++i) {
        // Compared as unsigned, or bytes from 0x80 up would count as negative and so as control
        // bytes. They pass here; the row about control bytes checks its 0x9B by the exact text.
        unsigned char c = static_cast<unsigned char>(err[i]);
        if (c < 0x20 || c == 0x7F)
            return ::testing::AssertionFailure() << "raw control byte " << int(c) << " at " << i << ": " << printable(err, 400);
    }
    // Keeps a long input from being echoed whole: a name of 60,000 bytes has to come out
    // shortened.
    if (err.size() > 400) return ::testing::AssertionFailure() << err.size() << " bytes";
    return ::testing::AssertionSuccess();
}

// ---- what the machine may lend -------------------------------------------

// Root obeys file permissions only without these: then a 0555 folder refuses new files to root too.
std::optional<std::string> obey_file_permissions() {
    // Process 0 in the header means the caller. Version 3 splits the capabilities over two 32-bit
    // words, hence an array for the data.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return "cannot read this process's capabilities";
    // The first two let root pass over file permissions for writing, reading and searching;
    // CAP_FOWNER passes over checks on who owns a file.
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        // The index picks the word and the mask the bit. Clearing the permitted set as well keeps
        // the process from raising the capability again; for a plain user the bits are clear
        // already and nothing changes.
        data[CAP_TO_INDEX(cap)].effective &= ~CAP_TO_MASK(cap);
        data[CAP_TO_INDEX(cap)].permitted &= ~CAP_TO_MASK(cap);
    }
    if (::syscall(SYS_capset, &header, data) != 0) return "cannot drop capabilities";
    return std::nullopt;
}

// Mounts of the child's own, through a user namespace where it is not root.
std::optional<std::string> private_mounts() {
    if (::geteuid() != 0) {
        // Both ids are read before unshare: inside a new user namespace they show as the overflow
        // id until a mapping is written.
        uid_t uid = ::getuid();
        gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return "no user namespaces here: cannot mount a file system";
        // The kernel lets an unprivileged process write its gid_map only after setgroups has been
        // denied, so this comes first.
        write_text("/proc/self/setgroups", "deny");
        // Inside id, outside id and count: for user 1000 the line is "0 1000 1", which makes the
        // child root in its own namespace and still user 1000 on the files outside.
        write_text("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
        write_text("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    } else if (::unshare(CLONE_NEWNS) != 0) {
        return "cannot make a mount namespace";
    }
    // A new mount namespace may still share its mounts with the old one. Made private, what the
    // child mounts does not show up on the machine.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return "cannot make mounts private";
    return std::nullopt;
}

// Has to run in a forked child, for it changes the process's namespaces. The mount is visible to
// that child alone and goes away with it, so whatever lies in it must be checked before the child
// ends.
std::optional<std::string> mount_tmpfs(const fs::path& at, unsigned long flags, const std::string& options) {
    if (auto lacking = private_mounts()) return lacking;
    if (::mount("tmpfs", at.c_str(), "tmpfs", flags, options.c_str()) != 0) return "cannot mount a tmpfs";
    return std::nullopt;
}

// ---- the game -------------------------------------------------------------

void fill_slots(const fs::path& dir) {
    // With each slot's file in place a start has none to create, so what a row sees written comes
    // from the win it plays.
    for (int n = 1; n <= ProgressStore::slot_count; ++n) write_text(dir / ProgressStore::file_name(n), "0");
}

std::string point(double x, double y) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4f %.4f", x, y);
    return text;
}

// A point of loose piece i of jigsaw 5 that no loose piece above it covers: its centre when it can.
std::pair<double, double> spot_on_top(Game& game, int i) {
    // Stays null unless jigsaw 5 is the screen on show, so this is called only once win_jigsaw_5
    // has brought it up.
    Container* board = nullptr;
    for (const auto& child : game.app().stage().root().children())
        if (child->name == "game_5") board = child->as_container();
    Stage& stage = game.app().stage();
    nlohmann::json all = game.dump()["state"]["pieces"];
    auto piece = [&](int k) { return board->child("keping_" + std::to_string(k)); };
    auto on_top = [&](double x, double y) {
        // A point that misses the piece's own shape is refused first, since a press there would
        // not pick it up.
        if (!stage.shape_contains(piece(i)->as_container()->child("gambar_mc2_5"), x, y)) return false;
        // A piece can hide the point if it is still loose, comes later among the board's children
        // and has the point inside its shape. Snapped pieces are left out.
        for (int k = 0; k < 9; ++k)
            if (k != i && !all[static_cast<std::size_t>(k)]["snapped"] &&
                board->index_of(piece(k)) > board->index_of(piece(i)) &&
                stage.shape_contains(piece(k)->as_container()->child("gambar_mc2_5"), x, y))
                return false;
        return true;
    };
    // 300 and 150 are added to a piece's coordinates to get the point that the script's press
    // takes; win_jigsaw_5 counts its targets from the same two numbers.
    double cx = 300 + all[static_cast<std::size_t>(i)]["x"].get<double>();
    double cy = 150 + all[static_cast<std::size_t>(i)]["y"].get<double>();
    // Searches in rings of radius 0, 4, 8 up to 56, with sixteen directions on each; 0.3927 is an
    // eighth of pi, so they go once round. The centre is tried first and wins whenever it is free.
    for (double r = 0; r < 60; r += 4)
        for (int a = 0; a < 16; ++a) {
            double x = cx + r * std::cos(a * 0.3927), y = cy + r * std::sin(a * 0.3927);
            if (on_top(x, y)) return {x, y};
        }
    // With no free spot found, the centre is pressed all the same, and a press that takes the
    // wrong piece shows later as a jigsaw not won.
    return {cx, cy};
}

// Jigsaw 5 played through as a child does: play, then each piece carried home.
void win_jigsaw_5(Game& game) {
    // Goes straight to the jigsaw's screen, without the menus between.
    game.app().scene().show_screen("js5");
    game.wait(30).tap("btn_play_5").wait(15);
    for (int i = 0; i < 9; ++i) {
        // Worked out afresh for each piece, because those carried home before it have changed what
        // lies on top.
        auto [x, y] = spot_on_top(game, i);
        // Homes lie 100 apart in rows of three: piece 5 has 5 % 3 = 2 and 5 / 3 = 1, so it goes to
        // 500, 250. The division has to stay an integer one or the rows would blur.
        game.run("press " + point(x, y)).wait(1).run("move " + point(300.0 + i % 3 * 100, 150.0 + i / 3 * 100));
        game.wait(1).run("release").wait(1);
    }
}

// After a relaunch on the same storage: does the game know jigsaw 5 is done?
bool relaunch_knows_the_win(const fs::path& storage) {
    // A new Game on the same folder knows just what the files tell it. An earlier game's memory
    // plays no part, so a 1 here was really saved.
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
    // Returns void, so a row may use fatal assertions and GTEST_SKIP, both of which leave the
    // function they stand in.
    void (*run)();
};

// A link to a file outside the folder planted at `name` after start-up, which would
// clear it, and before jigsaw 5 is won; `next` makes it the name the save tries next.
Ran win_past_a_planted_link(const fs::path& storage, const fs::path& outside, const std::string& name, bool next) {
    // The folder must not exist yet, and it starts without slot files.
    fs::create_directory(storage);
    write_text(outside, "keep me");
    return run_apart({}, [&] {
        Checks check;
        Game game(Game::in(storage));
        game.to_title();
        // Set before the win, so the save that follows makes its temporary file by exactly the
        // name planted below.
        if (next) game.platform().file_storage().name_temporaries(name);
        fs::create_symlink(outside, storage / name);
        win_jigsaw_5(game);
        // The child answers for the memory alone; the files it leaves are checked by the parent
        // once it has ended.
        check(game.root().progress().value(5) == 1, "the win is in memory");
        return 0;
    });
}

void link_at_the_old_temporary_name() {
    test::ScratchDir dir;
    fs::path storage = dir.path() / "storage", outside = dir.path() / "outside.txt";
    Ran ran = win_past_a_planted_link(storage, outside, "p5.txt.tmp", false);
    // Where the machine lacks the means this skips by returning from the row's function, so
    // nothing below it runs.
    EXPECT_HELD(ran);
    EXPECT_EQ(read_file(outside), "keep me") << "nothing outside the folder is written";
    // symlink_status looks at the name itself. A plain status would follow a link and take the
    // file behind it for the answer.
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
    // A save that falls back to writing in place has kept the win, so there is nothing to warn
    // about.
    EXPECT_EQ(ran.err, "");
}

void link_at_the_progress_file() {
    test::ScratchDir dir;
    fs::path storage = dir.path() / "storage", outside = dir.path() / "outside.txt";
    fs::create_directory(storage);
    fill_slots(storage);
    // The file outside holds the same "0" as the slot did, so a save that went through the link
    // would show as a "1".
    write_text(outside, "0");
    fs::remove(storage / "p5.txt");
    // Planted before the start, unlike the temporary names: the link stands in the place of the
    // slot's own file when the game starts.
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
    // Without write permission on the folder no file can be created, renamed or removed in it,
    // though files that exist may still be written.
    fs::permissions(storage, fs::perms::owner_read | fs::perms::owner_exec);
    Ran ran = run_apart(obey_file_permissions, [&] {
        Checks check;
        Game game(Game::in(storage));
        game.to_title();
        win_jigsaw_5(game);
        // Loading the title once more must not replace the value in memory with what the
        // unwritable file says.
        game.app().scene().show_screen("awal");
        game.wait(5);
        check(game.root().progress().value(5) == 1, "the win is kept in memory past a title reload");
        return 0;
    });
    // Restored before EXPECT_HELD, which may return early; otherwise the scratch folder would stay
    // locked and its content could not be removed.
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
    // The first game has ended with the block above, so this is what was left on the disk and not
    // a state half way.
    check(read_file(storage / "p5.txt") == "1", "p5.txt holds \"1\", it holds '" + read_file(storage / "p5.txt") + "'");
    check(relaunch_knows_the_win(storage), "the relaunched game knows the win");
    // What counts is what else lies in the folder: a temporary file such as p5.txt.tmp.AAAAAA
    // begins like a slot but does not end in .txt, and so counts as stray. The filler belongs to
    // the full-disk row.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(storage)) names.insert(e.path().filename().string());
    for (const std::string& name : names)
        check(name == "filler" || (name.starts_with("p") && name.ends_with(".txt")), "a stray file " + name);
}

void full_disk() {
    test::ScratchDir dir;
    fs::path storage = dir.path() / "storage";
    fs::create_directory(storage);
    // The disk exists in the child alone, so filling it, playing and checking the files take place
    // in there.
    Ran ran = run_apart([&] { return mount_tmpfs(storage, 0, "size=256k"); }, [&] {
        Checks check;
        // Written while there is room. Replacing a "0" by a "1" later needs no new space, which is
        // what makes a save in place possible on the full disk.
        fill_slots(storage);
        std::ofstream filler(storage / "filler");
        std::string block(4096, 'x');
        // Flushed after each block of 4096 bytes, so the loop ends at the first block that does
        // not fit and not at some later flush.
        while (filler << block && filler.flush()) {
        }
        // An empty file may still be made on a full tmpfs, so it is the first byte that has to
        // fail.
        int probe = ::open((storage / "probe").c_str(), O_WRONLY | O_CREAT, 0644);
        check(probe >= 0 && ::write(probe, "1", 1) < 0, "the disk is full");
        ::close(probe);
        // Taken away again, or the check for stray files would trip over it.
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
        // If the permission were not obeyed, a temporary file could be made and the row would pass
        // without a single write in place.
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
    // SIGXFSZ would end the child at its first write past the limit. Ignored, the write fails with
    // an error instead, which is the case to be tested; the limit is for files and leaves the
    // report pipe alone.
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
            // A second win, marked directly and not played, gives the store another failed save
            // that it must not report again.
            game.root().progress().mark(7);
            game.app().scene().show_screen("awal");
            game.wait(5);
            check(game.root().progress().value(5) == 1 && game.root().progress().value(7) == 1,
                  "the wins are kept in memory past a title reload");
            return 0;
        });
    EXPECT_HELD(ran);
    EXPECT_EQ(lines(ran.err), 1u) << "said once, " << says(ran.err);
    // Slot 20 is the lowest of the three missing files, so its creation is the first to fail and
    // the one named. The failures after it stay silent.
    EXPECT_EQ(ran.err.rfind("popjoy: progress will not be kept: p20.txt: ", 0), 0u) << says(ran.err);
    // The old content is still there, so the failed save did not empty the file before trying to
    // write.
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
        // Lengthening a file this way leaves a hole that reads as zero bytes. The assertion leaves
        // just the lambda.
        ASSERT_EQ(::truncate(file.c_str(), size), 0);
    };
    // A size of 64 << 20 is 64 MiB, 67,108,864 bytes, of which the first is the digit.
    huge(1, "1", off_t{64} << 20);
    huge(5, "2", off_t{48} << 20);
    // 4095 spaces put the digit at byte 4096, the last one inside the limit.
    huge(6, std::string(4095, ' ') + "1", off_t{32} << 20);
    // One space more puts the digit at byte 4097, just outside, so the slot reads as blank and
    // gives 0.
    huge(7, std::string(4096, ' ') + "1", off_t{32} << 20);
    Game game(Game::in(storage));
    game.to_title();
    ProgressStore& progress = game.root().progress();
    EXPECT_EQ(progress.value(1), 1);
    EXPECT_EQ(progress.value(5), 2);
    EXPECT_EQ(progress.value(6), 1) << "a number within the first 4 KiB reads as ever";
    EXPECT_EQ(progress.value(7), 0) << "the one corner: a number behind 4 KiB of white space";
    // The text kept for a slot shows how much was read of it, which the value alone would not.
    for (int n : {1, 5, 6, 7}) EXPECT_LE(progress.text(n).size(), 4096u) << n;
    EXPECT_EQ(fs::file_size(storage / "p1.txt"), std::uintmax_t{64} << 20) << "left as it was";
}

void script_from_an_endless_device() {
    // Zero bytes without end and without a line end: a reader that collected a whole line first
    // would never finish.
    Ran ran = run_game({"--headless", "--script", "/dev/zero"});
    EXPECT_FALSE(ran.hung);
    // Code 2 stands for input refused before the game plays, while 1 is what a script that fails
    // along the way gives.
    EXPECT_EQ(ran.code, 2);
    EXPECT_TRUE(one_clean_line(ran.err));
    EXPECT_NE(ran.err.find("/dev/zero: line 1: longer than 65536 bytes"), std::string::npos) << ran.err;
}

void endless_standard_input_without_a_line_end() {
    // 1 << 20 is 1,048,576 bytes, sixteen times the limit for a line. The game stops reading long
    // before the end, and run_apart then drops what is left.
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
    // The first line is a good command whose file would exist had it run. Its absence shows that
    // the whole script is read before anything is played.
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
    // 60,000 bytes stay under the 65,536 allowed for a line, so the script is accepted and the
    // name fails while it plays. That is why the exit code is 1 here.
    write_text(script, "wait 1\ntap " + std::string(60000, 'A') + "\n");
    Ran in_script = run_game({"--headless", "--script", script.string()});
    EXPECT_EQ(in_script.code, 1);
    EXPECT_TRUE(one_clean_line(in_script.err));
    EXPECT_NE(in_script.err.find("no visible object '" + std::string(80, 'A') + "...'"), std::string::npos)
        << in_script.err;
    // The x at the end makes it no number. A single argument of this size is still under Linux's
    // limit of 128 KiB, so the program does get started with it.
    Ran on_command_line = run_game({"--seed", std::string(100000, '9') + "x"});
    EXPECT_EQ(on_command_line.code, 2);
    EXPECT_EQ(lines(on_command_line.err), 2u) << "the fault and the usage line";
    // Cut after the first line end: the usage line that follows is not part of the message under
    // test.
    EXPECT_TRUE(one_clean_line(on_command_line.err.substr(0, on_command_line.err.find('\n') + 1)));
}

void control_bytes_in_bad_input() {
    // The literal is split before "6n", because a hex escape takes as many hex digits as follow
    // and would swallow the 6.
    const std::string nasty = "\x1b]0;pwned\x07\x1b[2J\x9b" "6n";
    test::ScratchDir dir;
    fs::path script = dir.path() / "s.txt";
    write_text(script, "wait " + nasty + "\n");
    // The same bytes come in as a script's token, as an option's value and as an argument nobody
    // knows, three ways into a message.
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
    // The picture is changed in a copy, so the assets that other tests read stay as they are.
    fs::copy(default_assets_dir(), dir.path() / "assets", fs::copy_options::recursive);
    fs::path svg = dir.path() / "assets/art/btn_back.svg";
    std::string text = read_file(svg);
    // 13 is the length of the text replaced. The third number, 80, becomes an 8, a line end and a
    // 0, which leaves five numbers where four are expected.
    text.replace(text.find("-40 -40 80 80"), 13, "-40 -40 8\n0 80");
    write_text(svg, text);
    Ran ran = run_game({"--headless", "--assets", (dir.path() / "assets").string(), "--storage",
                        (dir.path() / "s").string(), "--script", "-"});
    EXPECT_EQ(ran.code, 2);
    EXPECT_TRUE(one_clean_line(ran.err));
    EXPECT_NE(ran.err.find("viewBox=\"-40 -40 8\\x0a0 80\": expected four numbers"), std::string::npos) << ran.err;
    // The reader's own message, before the last line of defence at exit.
    std::string why;
    // The reader is asked directly as well, because the binary might escape the line end later,
    // when it prints the message.
    EXPECT_FALSE(rasterize_svg(text, 1, &why));
    EXPECT_EQ(why.find('\n'), std::string::npos) << why;
}

void a_pipe_that_nothing_reads_as_an_output() {
    test::ScratchDir dir;
    fs::path pipe = dir.path() / "pipe", script = dir.path() / "s.txt";
    // Opening a FIFO for writing normally waits until somebody reads it. Nobody does here, so a
    // plain open would hang.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    write_text(script, "wait 1\n");
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string says;
    };
    // Writes a script that plays one tick and then sends the named output to the pipe. The file is
    // named after the command, so the two scripts do not overwrite each other.
    auto scripted = [&](const std::string& line) {
        fs::path file = dir.path() / (line + ".txt");
        write_text(file, "wait 1\n" + line + " " + pipe.string() + "\n");
        return file.string();
    };
    // Outputs named on the command line are opened at the start and end it with 2; those of a
    // script are opened as it plays and end it with 1.
    for (const Case& c : {Case{{"--events", pipe.string()}, 2, "cannot write the events: a pipe that nothing reads"},
                          Case{{"--audio-out", pipe.string()}, 2, "cannot write the audio: a pipe that nothing reads"},
                          Case{{"--script", scripted("dump")}, 1, "cannot write the dump: cannot create: a pipe"},
                          Case{{"--script", scripted("screenshot")}, 1, "cannot write the screenshot: cannot create"}}) {
        SCOPED_TRACE(c.args[0]);
        std::vector<std::string> args = {"--headless", "--storage", (dir.path() / "s").string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // The two script cases bring a --script of their own, so the plain one is added just for
        // the options.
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
    // The expect lines put the checks inside the game: the title must be reached and a tap must
    // still lead to the menu, although nothing can be kept.
    write_text(script, "wait 68\nexpect screen awal\ntap btn_playmain\nwait 5\nexpect screen menu\n");
    Ran ran = run_game({"--headless", "--storage", storage, "--script", script.string()}, prepare);
    // This skips out of the helper; its caller then goes on with whatever it has left.
    if (ran.skipped) GTEST_SKIP() << *ran.skipped;
    EXPECT_EQ(ran.code, 0) << ran.err;
    EXPECT_TRUE(one_clean_line(ran.err));
    // Position 0 asks for the message at the very start of the text. What follows the last colon
    // is the system's reason and is left open.
    EXPECT_EQ(ran.err.rfind("popjoy: progress will not be kept: " + storage + ": cannot make the folder: ", 0), 0u)
        << ran.err;
}

void storage_under_a_file() {
    test::ScratchDir dir;
    // A plain file where a parent folder is wanted: nothing can be made beneath it, whoever runs
    // the test, root included.
    write_text(dir.path() / "file", "");
    storage_that_cannot_be_made_is_said_once((dir.path() / "file" / "storage").string(), {});
    EXPECT_EQ(read_file(dir.path() / "file"), "");
}

void storage_inside_a_read_only_mount() {
    test::ScratchDir dir;
    // A read-only mount refuses root too, which a folder's permissions would not. It is mounted in
    // the child, just before the game is started there.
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
    // The two forms a leftover takes: the slot's name with .tmp, or with .tmp and six letters or
    // digits. The last of them is turned into a link below.
    std::vector<std::string> own = {"p5.txt.tmp", "p7.txt.tmp.Ab12Cd", "p30.txt.tmp.zzzzzz", "p8.txt.tmp.Zz99Yy"};
    // Each misses the pattern by one thing: no slot, a suffix too short or too long, slot 31, a
    // character that is neither letter nor digit, or text before or after the name.
    std::vector<std::string> foreign = {"notes.tmp",          "p5.txt.tmp.abc",   "p5.txt.tmp.toolong", "p31.txt.tmp",
                                        "p5.txt.tmpx",        "p5.txt.bak",       "p5.txt.tmp.ab-cd_", "xp5.txt.tmp",
                                        "p5.txt.tmp.abcdef.1"};
    for (const std::string& name : own) write_text(storage / name, "1");
    fs::remove(storage / "p8.txt.tmp.Zz99Yy");
    fs::create_symlink(outside, storage / "p8.txt.tmp.Zz99Yy");
    for (const std::string& name : foreign) write_text(storage / name, "mine");
    // The name fits the pattern, six letters included, so it is being a folder that keeps it.
    fs::create_directory(storage / "p6.txt.tmp.folder");
    {
        Game game(Game::in(storage));
        game.to_title();
    }
    // Asked of the name itself: a plain exists() follows links, and would miss one whose target is
    // gone.
    for (const std::string& name : own) EXPECT_FALSE(fs::exists(fs::symlink_status(storage / name))) << name;
    for (const std::string& name : foreign) EXPECT_EQ(read_file(storage / name), "mine") << name;
    EXPECT_TRUE(fs::is_directory(storage / "p6.txt.tmp.folder"));
    EXPECT_EQ(read_file(outside), "keep me") << "a link is removed, not what it points to";
}

// ---- the art cache and the renderer's verdict ------------------------------

constexpr int display_lost_code = 4;

// A start on the game's own cache folder `cache`: its art read from the disk or
// drawn, never shared with another game of this process.
PlatformOptions cached_in(const fs::path& cache, bool background = false) {
    PlatformOptions o;
    o.cache_dir = cache.string();
    // A fresh memo for each start: pictures remembered from an earlier game of this process would
    // hide whether the disk cache was read at all.
    o.raster_memo = std::make_shared<RasterMemo>();
    o.headless.background_art = background;
    return o;
}

// The title a start on `cache` shows, as PNG bytes.
std::string title_on(const fs::path& cache, const fs::path& png) {
    // The start also fills the cache folder, so the same call serves to warm a cache and to get
    // the picture that later starts are compared with, byte for byte.
    Game game(cached_in(cache));
    game.to_title();
    game.run("screenshot " + png.string());
    return read_file(png);
}

// The names in a folder, sorted; none when it cannot be listed.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    // Both the opening and the stepping report through ec instead of throwing, so a folder that
    // cannot be listed just ends the loop.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Goes by the ending alone, so a temporary file or a leftover with something after .art is not
// counted as an entry.
std::vector<std::string> entries_in(const fs::path& cache) {
    std::vector<std::string> entries;
    for (const std::string& name : names_in(cache / "art"))
        if (name.ends_with(".art")) entries.push_back(name);
    return entries;
}

// What is left in a cache folder besides entries, "art" and the verdict: what writes left behind.
std::vector<std::string> strays_in(const fs::path& cache, const std::set<std::string>& expected = {}) {
    // Takes the complement of entries_in and adds the folder above it. Names a row planted itself
    // are given in `expected` and passed over.
    std::vector<std::string> strays;
    for (const std::string& name : names_in(cache / "art"))
        if (!name.ends_with(".art") && !expected.count(name)) strays.push_back("art/" + name);
    for (const std::string& name : names_in(cache))
        if (name != "art" && name != "renderer-verdict.txt" && !expected.count(name)) strays.push_back(name);
    return strays;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
    return text;
}

// Bytes this process has read with read(2) and its kin so far: a count, not a clock.
std::uint64_t bytes_read_so_far() {
    // The file has lines such as "rchar: 12345", read here as a word and a number. The callers
    // take the count before and after and compare the difference.
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

void make_old(const fs::path& file) {
    // A hundred days, 8,640,000 seconds. The flag ages a link itself and not the file it points
    // to.
    timespec days_ago[2] = {{std::time(nullptr) - 100 * 24 * 3600, 0}, {std::time(nullptr) - 100 * 24 * 3600, 0}};
    ::utimensat(AT_FDCWD, file.c_str(), days_ago, AT_SYMLINK_NOFOLLOW);
}

// What is planted by a name the cache reads. A reason when the machine cannot lend it.
struct Plant {
    // `at` puts the thing in the place of `file`; `elsewhere` is a folder outside the cache for
    // those that need one. The same function serves art entries and the verdict.
    const char* what;
    std::optional<std::string> (*at)(const fs::path& file, const fs::path& elsewhere);
    bool stays;  // not a file the game's rename can replace
};

// A rename cannot put a file over a folder, so this one outlasts the game's writes.
std::optional<std::string> a_folder(const fs::path& f, const fs::path&) {
    fs::remove(f);
    fs::create_directory(f);
    return std::nullopt;
}
// Opened for reading in the usual way, a FIFO without a writer would hold up the start for good.
std::optional<std::string> a_pipe(const fs::path& f, const fs::path&) {
    fs::remove(f);
    if (::mkfifo(f.c_str(), 0644) != 0) return "cannot make a FIFO";
    return std::nullopt;
}
std::optional<std::string> a_link_to_dev_zero(const fs::path& f, const fs::path&) {
    fs::remove(f);
    fs::create_symlink("/dev/zero", f);
    return std::nullopt;
}
// Device 1, 5 is what /dev/zero is on Linux, here as a node of its own and not through a link.
// Making one takes privileges, hence the reason for a skip.
std::optional<std::string> a_device(const fs::path& f, const fs::path&) {
    fs::remove(f);
    if (::mknod(f.c_str(), S_IFCHR | 0644, makedev(1, 5)) != 0) return "cannot make a device node here";
    return std::nullopt;
}
// Its own good content, but outside the folder: what a link brings in is not the game's own.
std::optional<std::string> a_link_to_a_good_copy_elsewhere(const fs::path& f, const fs::path& elsewhere) {
    // The copy is made before the original goes. Its content would pass as an entry, so it has to
    // be the link that gets it refused.
    fs::create_directories(elsewhere);
    fs::path copy = elsewhere / f.filename();
    fs::copy_file(f, copy, fs::copy_options::overwrite_existing);
    fs::remove(f);
    fs::create_symlink(copy, f);
    return std::nullopt;
}
std::optional<std::string> a_sparse_gib(const fs::path& f, const fs::path&) {
    fs::remove(f);
    write_text(f, "");
    // 1 << 30 bytes, none of them stored: cheap to plant, dear to a reader that takes in the whole
    // file.
    if (::truncate(f.c_str(), off_t{1} << 30) != 0) return "cannot make a sparse file";
    return std::nullopt;
}
std::optional<std::string> itself_run_on_to_a_gib(const fs::path& f, const fs::path&) {
    // The good content stays at the front and zeros follow, so a reader that looked no further
    // than the beginning would be taken in.
    if (::truncate(f.c_str(), off_t{1} << 30) != 0) return "cannot make a sparse file";
    return std::nullopt;
}
// A regular file whose read fails: loopback's link speed, which the kernel
// refuses to tell, bound over the name in the child's own mounts.
std::optional<std::string> an_unreadable_file(const fs::path& f, const fs::path&) {
    // One child plants this at many names, and its namespaces must be set up just once.
    static bool mounts = false;
    if (!mounts) {
        if (auto lacking = private_mounts()) return lacking;
        mounts = true;
    }
    const char* unreadable = "/sys/class/net/lo/speed";
    char byte;
    int fd = ::open(unreadable, O_RDONLY);
    // The file is wanted for its failing read. On a machine where the open fails, or the read
    // succeeds, it is of no use here.
    if (fd < 0 || ::read(fd, &byte, 1) >= 0) return "no unreadable file to lend (/sys/class/net/lo/speed reads)";
    ::close(fd);
    // A bind mount needs something to be mounted on, so the name must exist first.
    if (!fs::exists(f)) write_text(f, "");
    if (::mount(unreadable, f.c_str(), nullptr, MS_BIND, nullptr) != 0) return "cannot bind a file over another";
    return std::nullopt;
}

// The folder and the bound file are the two marked as staying: a rename can replace neither a
// folder nor a mount point with a file.
constexpr Plant plants[] = {
    {"a folder", a_folder, true},
    {"a FIFO", a_pipe, false},
    {"a link to /dev/zero", a_link_to_dev_zero, false},
    {"a link to its own good copy elsewhere", a_link_to_a_good_copy_elsewhere, false},
    {"a character device", a_device, false},
    {"a 1 GiB sparse file", a_sparse_gib, false},
    {"its own good content run on to 1 GiB", itself_run_on_to_a_gib, false},
    {"a file whose read fails (EINVAL)", an_unreadable_file, true},
};

// A start reads its 2.8 MB of assets and its entries; one that read a planted
// thing whole would pass this many times over.
constexpr std::uint64_t start_read_bound = 128u << 20;

void things_by_the_names_of_art_entries() {
    test::ScratchDir dir;
    fs::path warm = dir.path() / "warm", png = dir.path() / "title.png";
    // Drawn on an empty cache, so it is the right picture made without any entry; the same start
    // leaves a full set of entries in `warm`.
    std::string cold_title = title_on(warm, png);
    std::vector<std::string> entries = entries_in(warm);
    // Guards the test itself: with few or no entries there would be nothing to plant on.
    ASSERT_GT(entries.size(), 100u);
    for (const Plant& plant : plants) {
        SCOPED_TRACE(plant.what);
        fs::path cache = dir.path() / "cache";
        fs::remove_all(cache);
        // Each kind of plant starts from an untouched copy of the warm cache, whatever the one
        // before did to it.
        fs::copy(warm, cache, fs::copy_options::recursive);
        Ran ran = run_apart(
            [&]() -> std::optional<std::string> {
                // At every entry's name: whatever of the title is drawn meets one.
                for (const std::string& name : entries)
                    if (auto lacking = plant.at(cache / "art" / name, dir.path() / "elsewhere")) return lacking;
                return std::nullopt;
            },
            [&] {
                Checks check;
                // Counted from before the game is made, so its loading of assets is inside the
                // bound as well.
                std::uint64_t before = bytes_read_so_far();
                Game game(cached_in(cache));
                game.to_title();
                check(game.screen() == "awal", "the title is reached");
                std::uint64_t read = bytes_read_so_far() - before;
                check(read < start_read_bound, "the start read " + std::to_string(read) + " bytes");
                fs::path shot = dir.path() / "planted.png";
                game.run("screenshot " + shot.string());
                // A planted thing taken for art would show in the picture, so the bytes must match
                // those of the cold start.
                check(read_file(shot) == cold_title, "the title is drawn as on a cold cache");
                check(game.app().assets().rasters_read_from_disk() == 0, "nothing planted is taken for art");
                check(strays_in(cache).empty(), "no temporary file is left: " + joined(strays_in(cache)));
                return 0;
            });
        // Handled here and not by EXPECT_HELD, whose skip would leave the function and drop the
        // plants still to come.
        if (ran.skipped) {
            std::cout << "[ SKIPPED  ] " << plant.what << ": " << *ran.skipped << "\n";
            continue;
        }
        EXPECT_FALSE(ran.hung) << "hung: killed after " << watchdog.count() << " s";
        EXPECT_EQ(ran.code, 0) << ran.err;
        EXPECT_EQ(ran.report, "") << "stderr: " << ran.err;
        if (plant.stays) continue;
        // The start should have put a regular file back at each name. The 16 MiB bound tells a new
        // entry from the 1 GiB ones planted.
        for (const std::string& name : entries) {
            fs::path entry = cache / "art" / name;
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(entry)) && fs::file_size(entry) < (1u << 24))
                << name << ": drawn again and written anew";
        }
    }
}

// An X server of the test's own, for the starts in a window; none where Xvfb is missing.
class XServer {
public:
    // Starts Xvfb and waits for its display number. The server chooses a free number itself, so
    // several tests can run side by side without agreeing on one.
    XServer() {
        // Left inheritable, because the server writes to the second end after the exec.
        int ready[2];
        if (::pipe(ready) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            int devnull = ::open("/dev/null", O_RDWR);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
            std::string fd = std::to_string(ready[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ready[1]);
        // Xvfb writes its display's number once it takes connections.
        std::string number;
        char c;
        pollfd p{ready[0], POLLIN, 0};
        // Reads a byte at a time up to the line end. Where Xvfb is missing the child exits and its
        // end of the pipe closes, so the read gives 0 and the display stays empty.
        while (::poll(&p, 1, static_cast<int>(std::chrono::milliseconds(watchdog).count())) > 0 &&
               ::read(ready[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(ready[0]);
        // The number alone is sent: "99" becomes the display ":99".
        if (!number.empty()) m_display = ":" + number;
    }
    // Forked children leave by _exit or an exec, so their copy of this object is never destroyed
    // and cannot stop the server under the test.
    ~XServer() { stop(); }
    void stop() {
        // May be called more than once: the pid is cleared after the first time, so the destructor
        // does not signal a process that is no longer ours.
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }
    // Empty: there is none (Xvfb missing or it did not start).
    const std::string& display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

#define NEED_X(x)                                                               \
    do {                                                                        \
        if ((x).display().empty()) GTEST_SKIP() << "no X server: Xvfb is missing or did not start"; \
    } while (0)

// The environment of a start in a window on `display`: silent, its own HOME, no leak report
// of the system's display libraries.
void in_a_window(const std::string& display, const fs::path& home) {
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    ::setenv("HOME", home.c_str(), 1);
    // The XDG folders would win over the HOME just set, and the other two could lead SDL away from
    // the test's X server. It all changes the caller's own environment, so this is called in a
    // forked child.
    for (const char* xdg : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
        ::unsetenv(xdg);
}

void things_by_the_name_of_the_renderer_verdict() {
    test::ScratchDir dir;
    // The row does not ask for X at the outset: without it the reading and writing half still
    // runs, and just the starts in a window are left out.
    XServer x;
    RendererVerdict verdict{"sdl; video x11", 1'700'000'000, "llvmpipe (LLVM 15.0.6, 256 bits)"};
    fs::path script = dir.path() / "title.txt";
    write_text(script, "wait 70\nexpect screen awal\n");
    for (const Plant& plant : plants) {
        SCOPED_TRACE(plant.what);
        fs::path cache = dir.path() / "popjoy";
        fs::remove_all(cache);
        {
            OwnFolder made = OwnFolder::open(cache, nullptr);
            // A good verdict is there first, because two of the plants build on the file they
            // find: one copies it elsewhere, one lengthens it.
            ASSERT_TRUE(write_verdict(made, verdict));
        }
        fs::path file = cache / "renderer-verdict.txt";
        Ran ran = run_apart([&] { return plant.at(file, dir.path() / "elsewhere"); }, [&] {
            Checks check;
            // The folder is opened after the planting, as a start would find it.
            OwnFolder folder = OwnFolder::open(cache, nullptr);
            std::uint64_t before = bytes_read_so_far();
            check(!read_verdict(folder), "what is planted is no verdict");
            // A verdict is one small file, so the bound is far tighter than that for a whole
            // start.
            check(bytes_read_so_far() - before < (1u << 20), "a verdict's read is bounded");
            bool written = write_verdict(folder, verdict);
            // A write must succeed exactly where a rename can replace what is planted. For a
            // folder or a bound file it has to say that it failed.
            check(written == !plant.stays, plant.stays ? "not written over what stays" : "written anew");
            check(strays_in(cache).empty(), "no temporary file is left: " + joined(strays_in(cache)));
            return 0;
        });
        if (ran.skipped) {
            std::cout << "[ SKIPPED  ] " << plant.what << ": " << *ran.skipped << "\n";
            continue;
        }
        EXPECT_HELD(ran);
        // The bound file was mounted for the child alone, so it cannot be laid out for a start of
        // the binary from here.
        if (x.display().empty() || plant.at == an_unreadable_file) continue;
        // The same in a window, on a cache folder named on the command line.
        fs::remove_all(cache);
        ASSERT_TRUE(write_verdict(OwnFolder::open(cache, nullptr), verdict));
        // Planted by the test process itself this time. A kind the machine cannot lend is passed
        // over.
        if (plant.at(file, dir.path() / "elsewhere")) continue;
        Ran window = run_game({"--cache", dir.path().string(), "--storage", (dir.path() / "storage").string(),
                               "--script", script.string()},
                              [&] {
                                  in_a_window(x.display(), dir.path());
                                  return std::nullopt;
                              });
        EXPECT_FALSE(window.hung);
        EXPECT_EQ(window.code, 0) << window.err;
        EXPECT_TRUE(strays_in(cache).empty()) << joined(strays_in(cache));
    }
}

// A win is not needed: a start writes every entry, and the verdict in a window.
void user_files_in_the_cache_folder() {
    test::ScratchDir dir;
    fs::path named = dir.path() / "named", outside = dir.path() / "outside.txt";
    write_text(outside, "keep me");
    // The user's own, old enough for any pruning, some of them by names an entry may have.
    std::vector<std::string> users = {"notes.txt", "art/drawing1.png", "art/drawing2.kra",
                                      "art/0123456789abcdef-100-1.000000-1.art", "renderer-verdict.txt"};
    fs::create_directories(named / "art");
    for (const std::string& name : users) write_text(named / name, "mine");
    // In the game's own folder: an old entry of art it no longer has goes; every other name stays.
    fs::path own = cache_dir_in(named);
    fs::create_directories(own / "art");
    // Near misses of an entry's name: something after it, a letter before it, 1.0 in place of six
    // decimals, capitals among the hex digits, or no entry at all.
    std::vector<std::string> stay = {"art/notes.txt", "art/0123456789abcdef-100-1.000000-1.art.bak",
                                     "art/x0123456789abcdef-100-1.000000-1.art", "art/0123456789abcdef-100-1.0-1.art",
                                     "art/0123456789ABCDEF-100-1.000000-1.art", "renderer-verdict.txt.bak"};
    for (const std::string& name : stay) write_text(own / name, "mine");
    // This name is right in form, so the pruning has to notice that it is a folder.
    fs::create_directory(own / "art/fedcba9876543210-7-2.000000-1.art");
    stay.push_back("art/fedcba9876543210-7-2.000000-1.art");
    // Right in form and old, but of no picture the game has: the one regular file here that should
    // go.
    write_text(own / "art/0123456789abcdef-200-1.000000-1.art", "gone");
    fs::create_symlink(outside, own / "art/0123456789abcdef-300-1.000000-1.art");
    // Done last, since writing a file would make it young again. Age must not be what spares a
    // name in the lists above.
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) make_old(e.path());
    Ran ran = run_apart({}, [&] {
        Checks check;
        Game game(cached_in(own, true));
        game.to_title();
        game.app().draw();  // the workers start on the first frame shown
        // The pruning runs beside the game. Without waiting, the child could end before anything
        // was removed, and the lists would prove nothing.
        game.app().assets().wait_until_art_pruned();
        check(game.app().assets().rasters_written_to_disk() > 100, "the art is kept in the game's own folder");
        return 0;
    });
    EXPECT_HELD(ran);
    for (const std::string& name : users) EXPECT_EQ(read_file(named / name), "mine") << name;
    // Looked at without following, for the list holds names and not readable files: one of them is
    // a folder.
    for (const std::string& name : stay) EXPECT_TRUE(fs::exists(fs::symlink_status(own / name))) << name;
    EXPECT_FALSE(fs::exists(own / "art/0123456789abcdef-200-1.000000-1.art")) << "an old entry is pruned";
    EXPECT_FALSE(fs::exists(fs::symlink_status(own / "art/0123456789abcdef-300-1.000000-1.art")))
        << "an old link by an entry's name is removed";
    EXPECT_EQ(read_file(outside), "keep me") << "what it pointed to is not";
    // The game's own folder is the single addition to what the user had there.
    EXPECT_EQ(names_in(named), (std::vector<std::string>{"art", "notes.txt", "popjoy", "renderer-verdict.txt"}));
    // Three files were the user's in here, so a count of 3 means that no entry was written among
    // them.
    EXPECT_EQ(names_in(named / "art").size(), 3u) << joined(names_in(named / "art"));
}

// The game's folder, or its art folder, is not the game's to use: nothing is read, written or
// removed in it, and the start goes on drawing its art.
void a_cache_folder_not_the_games_own() {
    struct Case {
        const char* what;
        std::function<void(const fs::path& own, const fs::path& elsewhere)> make;
        std::string says;
    };
    // Each case makes the folder in its own way, and `says` is the end of the trace expected for
    // it. The first concerns the art folder inside, the others the folder itself.
    const Case cases[] = {
        {"its art folder a link to another folder",
         [](const fs::path& own, const fs::path& elsewhere) {
             fs::create_directory(own);
             fs::create_directory_symlink(elsewhere, own / "art");
         },
         "art: not a folder (a link, or a file)"},
        {"the folder itself a link to another folder",
         [](const fs::path& own, const fs::path& elsewhere) { fs::create_directory_symlink(elsewhere, own); },
         "popjoy: not a folder (a link, or a file)"},
        {"the folder another user's",
         [](const fs::path& own, const fs::path&) {
             fs::create_directory(own);
             if (::chown(own.c_str(), 4242, 4242) != 0) fs::remove(own);  // not root: then it is made the game's own
         },
         "popjoy: another user's folder"},
        {"the folder writable by anyone",
         [](const fs::path& own, const fs::path&) {
             fs::create_directory(own);
             fs::permissions(own, fs::perms::all);
         },
         "popjoy: others may write in it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScratchDir dir;
        fs::path own = cache_dir_in(dir.path() / "named"), elsewhere = dir.path() / "elsewhere";
        fs::create_directories(elsewhere);
        // Makes the parent alone; whether and how the game's folder comes to be is up to the case.
        fs::create_directories(own.parent_path());
        write_text(elsewhere / "letter.txt", "mine");
        // Named like an entry and aged below, so a pruning that went through the link would remove
        // it.
        write_text(elsewhere / "0123456789abcdef-200-1.000000-1.art", "mine");
        for (const auto& e : fs::directory_iterator(elsewhere)) make_old(e.path());
        c.make(own, elsewhere);
        // The folder is gone only if it could not be given to another user, which takes root. The
        // other cases still run.
        if (!fs::exists(own)) {
            std::cout << "[ SKIPPED  ] " << c.what << ": cannot give a folder to another user\n";
            continue;
        }
        // Listed before the start, to be compared afterwards. Where the folder is a link, this
        // lists what it leads to.
        std::vector<std::string> before = names_in(own);
        Ran ran = run_apart({}, [&] {
            Checks check;
            Game game(cached_in(own, true));
            game.to_title();
            game.app().draw();  // the workers start on the first frame shown
            game.app().assets().wait_until_art_pruned();
            check(game.screen() == "awal", "the title is reached");
            check(game.app().assets().rasters_written_to_disk() == 0, "nothing is written");
            auto traces = game.traces();
            bool said = std::any_of(traces.begin(), traces.end(), [&](const std::string& t) {
                // The start and the end of the trace are fixed and the path between them is left
                // open.
                return t.starts_with("art is not kept on disk: ") && t.ends_with(c.says);
            });
            check(said, "a trace says why: " + joined(traces));
            return 0;
        });
        EXPECT_HELD(ran);
        EXPECT_EQ(names_in(elsewhere), (std::vector<std::string>{"0123456789abcdef-200-1.000000-1.art", "letter.txt"}));
        EXPECT_EQ(names_in(own), before) << "nothing made in it";
    }
}

// The names a write of the cache or the verdict tries, each planted first as a link out.
void links_by_the_temporary_names_of_the_cache() {
    test::ScratchDir dir;
    fs::path cache = dir.path() / "popjoy", outside = dir.path() / "outside.txt";
    write_text(outside, "keep me");
    // The next name a write tries: O_EXCL and O_NOFOLLOW refuse it, nothing else is tried by it.
    {
        std::string why;
        ArtStore store(cache, &why);
        ASSERT_TRUE(store.enabled()) << why;
        // Takes the chance out of the temporary name, so the link can be planted exactly where the
        // next save will try.
        store.name_temporaries("planted");
        fs::create_symlink(outside, cache / "art/planted");
        Bitmap art = test::solid_bitmap(8, 8, 0x336699);
        art.make_mask(1);
        art.pack(false);
        ArtStore::Key key{0x0123456789abcdefULL, 100, 1.0, 1};
        // Unlike a progress file, an entry is not written in place when its temporary name is
        // refused: the save fails and no file appears, since the picture can be drawn again.
        EXPECT_FALSE(store.save(key, art));
        EXPECT_FALSE(fs::exists(fs::symlink_status(cache / "art" / ArtStore::file_name(key))));
        OwnFolder folder = OwnFolder::open(cache, nullptr);
        fs::create_symlink(outside, cache / "planted");
        // The verdict's write takes its temporary name as an argument, and like the entry's it
        // must fail and leave the link's target alone.
        EXPECT_FALSE(write_verdict(folder, {"machine", 1, "gl"}, "planted"));
        EXPECT_EQ(read_file(outside), "keep me");
        // The two links are cleared away, so the strays checked at the end can only come from the
        // start below.
        fs::remove(cache / "art/planted");
        fs::remove(cache / "planted");
    }
    // Older versions' names, "ENTRY.PID-N.new", planted for the very process that starts.
    fs::path png = dir.path() / "title.png";
    // A cold start in a folder of its own, made to learn the name of one entry that a start really
    // writes.
    title_on(dir.path() / "cold", png);
    std::string first = entries_in(dir.path() / "cold").front();
    fs::create_directories(cache / "art");
    fs::path script = dir.path() / "title.txt";
    write_text(script, "wait 70\nexpect screen awal\n");
    Ran ran = run_game({"--headless", "--cache", dir.path().string(), "--script", script.string()}, [&] {
        // An exec keeps the process id, so the id seen here in the prepared child is the one the
        // game will run under.
        std::string pid = std::to_string(::getpid());
        for (int n = 1; n <= 500; ++n)
            fs::create_symlink(outside, cache / "art" / (first + "." + pid + "-" + std::to_string(n) + ".new"));
        return std::nullopt;
    });
    EXPECT_EQ(ran.code, 0) << ran.err;
    EXPECT_EQ(read_file(outside), "keep me") << "nothing outside the cache folder is written";
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(cache / "art" / first)));
    // The 500 planted links must be gone too, as leftovers by a name the game once used.
    EXPECT_TRUE(strays_in(cache).empty()) << joined(strays_in(cache));
}

// Starts killed while they write their art, then one that runs through.
void leftovers_of_cut_short_cache_writes() {
    test::ScratchDir dir;
    XServer x;
    NEED_X(x);
    fs::path cache = cache_dir_in(dir.path()), art = cache / "art", outside = dir.path() / "outside.txt";
    write_text(outside, "keep me");
    fs::create_directories(art);
    fs::path script = dir.path() / "title.txt";
    write_text(script, "wait 70\nexpect screen awal\n");
    // Non-blocking, so that the queue can be emptied by reading until nothing is left.
    int notify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(notify, 0);
    // The folder is watched before the first start, so the making of its first temporary file
    // cannot be missed.
    ASSERT_GE(::inotify_add_watch(notify, art.c_str(), IN_CREATE), 0);
    int cut = 0;
    for (int kill = 0; kill < 40; ++kill) {
        // With its entries gone each start has to draw and write them again, which gives it
        // something to be cut short in.
        for (const std::string& entry : entries_in(cache)) fs::remove(art / entry);  // every start a cold one
        std::vector<char*> argv;
        // Built before the fork, so the child has little left to do but set its descriptors and
        // exec.
        std::vector<std::string> args = {POPJOY_BINARY, "--headless", "--cache", dir.path().string(), "--script", script.string()};
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = ::fork();
        if (pid == 0) {
            int devnull = ::open("/dev/null", O_RDWR);
            for (int fd : {0, 1, 2}) ::dup2(devnull, fd);
            ::execv(POPJOY_BINARY, argv.data());
            ::_exit(127);
        }
        // Killed the moment it makes a temporary file: that file, at least, may be left.
        alignas(inotify_event) char events[4096];
        bool made = false;
        pollfd p{notify, POLLIN, 0};
        // Waits for news of a new file and not for a time, so the kill falls into the writing on a
        // slow machine as on a fast one.
        while (!made && ::poll(&p, 1, static_cast<int>(std::chrono::milliseconds(watchdog).count())) > 0) {
            ssize_t n = ::read(notify, events, sizeof events);
            // One read can bring several events, each followed by a name of its own length, so the
            // step is the header plus that length.
            for (ssize_t at = 0; at < n;) {
                auto* e = reinterpret_cast<inotify_event*>(events + at);
                if (e->len && std::string_view(e->name).find(".tmp.") != std::string_view::npos) made = true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        // The start is dead and reaped by now, so its events are complete. Left in the queue, they
        // would get the next start killed before it wrote anything.
        while (::read(notify, events, sizeof events) > 0) {
        }  // what the killed start made after: not the next start's
        // Also catches a binary that did not start or ended early, in which case the loop ends
        // with the watchdog.
        ASSERT_TRUE(made) << "a start made no temporary file";
        // A kill can come after the temporary file has already been renamed, so a round may leave
        // nothing. The test needs some of the 40 to leave something, not each.
        cut += !strays_in(cache).empty();
    }
    ::close(notify);
    EXPECT_GT(cut, 0) << "no kill left anything: nothing was tested";
    // Beside them: older versions' leftovers (one a link out), and look-alikes that are not the game's.
    std::string entry = "0123456789abcdef-100-1.000000-1.art";
    // Two older forms and two of today's, by an entry's name and by the verdict's. The next start
    // should remove them.
    std::vector<std::string> old = {"art/" + entry + ".4242-17.new", "renderer-verdict.txt.4242.new",
                                    "renderer-verdict.txt.tmp.AbC123", "art/" + entry + ".tmp.Zz9Yy8"};
    for (const std::string& name : old) write_text(cache / name, "old");
    fs::create_symlink(outside, art / (entry + ".tmp.LinkOt"));
    old.push_back("art/" + entry + ".tmp.LinkOt");
    // The last two have the right form: one is a folder and one is held locked. The others miss it
    // by the length of the ending, a sign in it, a part left out or a letter in front.
    std::set<std::string> others = {entry + ".tmp.abc", entry + ".tmp.abcdefg", "x" + entry + ".tmp.abcdef",
                                    entry + ".tmp.ab-de_", entry + ".4242.new", "notes.new", "renderer-verdict.txt.new",
                                    "renderer-verdict.txt.tmp.ab", "renderer-verdict.txt.12x.new", entry + ".tmp.Folder",
                                    entry + ".tmp.Locked"};
    for (const std::string& name : others) {
        if (name.ends_with("Folder")) {
            fs::create_directory(art / name);
        } else {
            // Names of the verdict's kind and notes.new lie in the cache folder, the rest in art.
            // The list of expected names below repeats this split.
            write_text((name.starts_with("renderer") || name == "notes.new" ? cache : art) / name, "mine");
        }
    }
    // A temporary file another game is writing this moment: it holds its lock.
    int writing = ::open((art / (entry + ".tmp.Locked")).c_str(), O_RDONLY);
    // The lock belongs to this open file and lasts until it is closed, which is after the start
    // that must respect it.
    ASSERT_EQ(::flock(writing, LOCK_EX), 0);
    Ran ran = run_game({"--cache", dir.path().string(), "--storage", (dir.path() / "storage").string(), "--script",
                        script.string()},
                       [&] {
                           in_a_window(x.display(), dir.path());
                           return std::nullopt;
                       });
    ::close(writing);
    EXPECT_EQ(ran.code, 0) << ran.err;
    // Without a GPU device the driver is not asked, so there is no verdict to keep.
    EXPECT_EQ(fs::is_regular_file(cache / "renderer-verdict.txt"), has_gpu_device());
    std::vector<std::string> strays = strays_in(cache);
    std::vector<std::string> expected;
    for (const std::string& name : others)
        expected.push_back((name.starts_with("renderer") || name == "notes.new" ? "" : "art/") + name);
    std::sort(expected.begin(), expected.end());
    std::sort(strays.begin(), strays.end());
    // Comparing sorted lists checks both ways at once: an own leftover that stayed and a foreign
    // file that went would each show.
    EXPECT_EQ(strays, expected) << "the game's own leftovers go, every other name stays";
    EXPECT_EQ(read_file(outside), "keep me");
}

// A full disk under the cache: every write fails, none leaves its temporary file.
void full_cache_disk() {
    test::ScratchDir dir;
    fs::path cache = dir.path() / "popjoy";
    fs::create_directory(cache);
    // A tmpfs is by default writable by anyone, and the game refuses a cache folder like that.
    // Mode 0700 makes the full disk the reason for the failures.
    Ran ran = run_apart([&] { return mount_tmpfs(cache, 0, "size=256k,mode=0700"); }, [&] {
        Checks check;
        // Made before the filler, so the art folder is there and it is the writing of the entries
        // that meets the full disk.
        fs::create_directory(cache / "art");
        {
            // The filler keeps its size when the block closes it, so the disk stays full for the
            // start below.
            std::ofstream filler(cache / "filler");
            std::string block(4096, 'x');
            while (filler << block && filler.flush()) {
            }
        }
        Game game(cached_in(cache));
        game.to_title();
        check(game.screen() == "awal", "the title is reached");
        check(game.app().assets().rasters_written_to_disk() == 0, "no entry fits");
        check(!write_verdict(OwnFolder::open(cache, nullptr), {"machine", 1, "gl"}), "no verdict fits");
        // The filler is the row's own file and is named as expected.
        check(strays_in(cache, {"filler"}).empty(), "no temporary file is left: " + joined(strays_in(cache, {"filler"})));
        return 0;
    });
    EXPECT_HELD(ran);
}

// Where the progress goes, by the variables a start in a window is given.
void a_relative_home() {
    test::ScratchDir dir;
    XServer x;
    NEED_X(x);
    fs::path script = dir.path() / "title.txt";
    write_text(script, "wait 70\nexpect screen awal\n");
    struct Case {
        std::vector<std::pair<std::string, std::string>> env;  // set, besides a HOME
        std::string home;
        std::string says;  // the one line on stderr
        std::string progress;  // the folder holding p1.txt after, relative to the scratch folder; empty: nowhere
        bool headless = false;
    };
    std::string abs = dir.path().string();
    // XDG_DATA_HOME goes before HOME when it is absolute, and a relative one is passed over with a
    // word about it. With neither usable the progress stays in memory, and the line names each
    // variable at fault.
    const Case cases[] = {
        {{}, "relhome", "popjoy: progress will not be kept: HOME is 'relhome', not an absolute folder\n", ""},
        {{}, "", "popjoy: progress will not be kept: HOME is empty\n", ""},
        {{{"XDG_DATA_HOME", "reldata"}}, "relhome",
         "popjoy: progress will not be kept: XDG_DATA_HOME is 'reldata', not an absolute folder; HOME is 'relhome', not "
         "an absolute folder\n",
         ""},
        {{{"XDG_DATA_HOME", "reldata"}}, abs + "/home",
         "popjoy: XDG_DATA_HOME is 'reldata', not an absolute folder: progress is kept in " + abs +
             "/home/.local/share/popjoy/popjoy\n",
         "home/.local/share/popjoy/popjoy"},
        {{{"XDG_DATA_HOME", abs + "/data"}}, "relhome", "", "data/popjoy/popjoy"},
        // Without a window the progress lives in a fresh temporary folder.
        {{{"TMPDIR", "reltmp"}}, "relhome", "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home + (c.env.empty() ? "" : " " + c.env[0].first + "=" + c.env[0].second));
        fs::path work = dir.path() / "work";
        // The folders a case may write to are removed first, so a file found afterwards is this
        // case's own.
        fs::remove_all(work);
        fs::remove_all(dir.path() / "home");
        fs::remove_all(dir.path() / "data");
        fs::create_directories(work);
        fs::create_directories(dir.path() / "home");
        std::vector<std::string> args = {"--script", script.string()};
        if (c.headless) args.insert(args.begin(), "--headless");
        Ran ran = run_game(args, [&] {
            in_a_window(x.display(), c.home);
            // After in_a_window, which unsets XDG_DATA_HOME: the other way round the case's own
            // value would be lost.
            for (const auto& [name, value] : c.env) ::setenv(name.c_str(), value.c_str(), 1);
            // A relative path would be resolved from here, so a game that used one after all would
            // leave its files in this empty folder.
            if (::chdir(work.c_str()) != 0) return std::optional<std::string>("cannot enter the working folder");
            return std::optional<std::string>();
        });
        EXPECT_EQ(ran.code, 0) << ran.err;
        // The whole text is compared, so a second line, or a line where none is due, fails too.
        EXPECT_EQ(ran.err, c.says);
        EXPECT_EQ(names_in(work), std::vector<std::string>{}) << "nothing under the working folder";
        if (!c.progress.empty()) {
            EXPECT_TRUE(fs::is_regular_file(dir.path() / c.progress / "p1.txt")) << c.progress;
        }
    }
}

// ---- losing the display ---------------------------------------------------

// The game in a window, driven a script line at a time; its standard error goes to a file.
class Windowed {
public:
    // Unlike run_apart this returns with the game still running, so the test can do something to
    // its window between two script lines.
    Windowed(const XServer& x, const fs::path& dir, const fs::path& storage) : m_err(dir / "stderr.txt") {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            in_a_window(x.display(), dir);
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            // Standard error goes to a file, which can be read after the end and cannot fill up as
            // a pipe nobody empties would.
            int err = ::open(m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(err, 2);
            // The copies at 0, 1 and 2 remain. Had the child kept in[1], it would be holding its
            // own input open.
            for (int fd : {in[0], in[1], out[0], out[1], err}) ::close(fd);
            std::string s = storage.string();
            ::execl(POPJOY_BINARY, POPJOY_BINARY, "--storage", s.c_str(), "--script", "-", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        m_in = in[1];
        m_out = out[0];
    }
    // Ends the game if a test gave up before ended() had reaped it, so a failed assertion leaves
    // no process behind.
    ~Windowed() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        for (int fd : {m_in, m_out})
            if (fd >= 0) ::close(fd);
    }
    pid_t pid() const { return m_pid; }
    void say(const std::string& lines) { (void)!::write(m_in, lines.data(), lines.size()); }
    // The game's state once it has played what was said: `dump -` answers with one line.
    std::optional<nlohmann::json> state() {
        // The script is played in order, so the answer comes after what was said before it. That
        // makes this a way to wait for the game as well.
        say("dump -\n");
        std::string line;
        char c;
        pollfd p{m_out, POLLIN, 0};
        // A byte at a time, so nothing after the line end is taken from the next answer. The loop
        // also ends when the game closes its output, and no state is returned.
        while (::poll(&p, 1, static_cast<int>(std::chrono::milliseconds(watchdog).count())) > 0 &&
               ::read(m_out, &c, 1) == 1) {
            // With exceptions switched off, a line that is not JSON gives a discarded value
            // instead of throwing.
            if (c == '\n') return nlohmann::json::parse(line, nullptr, false);
            line += c;
        }
        return std::nullopt;
    }
    // The exit code once it has ended (-1: killed by a signal, or by the watchdog).
    int ended() {
        int status = 0;
        auto deadline = std::chrono::steady_clock::now() + watchdog;
        while (::waitpid(m_pid, &status, WNOHANG) == 0) {
            // The pid is kept here, so the destructor still kills the game that would not end.
            if (std::chrono::steady_clock::now() > deadline) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Reaped: the number may be given to another process, so the destructor must not signal
        // it.
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string err() const { return read_file(m_err); }

private:
    pid_t m_pid = -1;
    int m_in = -1, m_out = -1;
    fs::path m_err;
};

// The game's top-level window, found by its _NET_WM_PID.
Window window_of(Display* display, pid_t pid) {
    // True asks for the atom only if somebody has made it already, and None then means that no
    // window carries it.
    Atom wm_pid = XInternAtom(display, "_NET_WM_PID", True);
    Window root, parent, *children = nullptr, found = 0;
    unsigned count = 0;
    // Looks at the root's direct children only. The test's server runs no window manager that
    // would wrap the game's window in another.
    if (wm_pid == None || !XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* value = nullptr;
        // Xlib hands over a 32-bit property as an array of unsigned long, whatever the size of a
        // long, hence the cast further down.
        if (XGetWindowProperty(display, children[i], wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                               &value) == Success &&
            value && items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(value)) == pid)
            found = children[i];
        // Freed for each window asked, whether it matched or not.
        if (value) XFree(value);
    }
    if (children) XFree(children);
    return found;
}

// A mouse button or its motion, as the X server would send it to the window.
void send_pointer(Display* display, Window window, int type, int x, int y) {
    XEvent e{};
    // The button, motion and crossing events share their first members down to the coordinates, so
    // the window and the point are filled in one way for the three.
    e.xbutton.type = type;
    e.xbutton.display = display;
    e.xbutton.window = window;
    e.xbutton.root = DefaultRootWindow(display);
    e.xbutton.x = e.xbutton.x_root = x;
    e.xbutton.y = e.xbutton.y_root = y;
    e.xbutton.same_screen = True;
    e.xbutton.button = Button1;
    // A motion with this bit set is a drag with the button held. A press reports the state before
    // it, so it has none.
    e.xbutton.state = type == MotionNotify ? Button1Mask : 0;
    // Decides by what they have selected which clients receive the event. A type other than press
    // and motion is treated as the pointer entering.
    long mask = type == ButtonPress ? ButtonPressMask : type == MotionNotify ? PointerMotionMask : EnterWindowMask;
    XSendEvent(display, window, True, mask, &e);
    // Xlib keeps requests in a buffer, and without a flush the event might not leave before the
    // test starts to wait for it.
    XFlush(display);
}

void the_display_lost_under_the_game() {
    struct Case {
        const char* what;
        bool server;  // the X server killed; else the window destroyed by another program, mid-drag
        std::string says;
    };
    for (const Case& c : {Case{"the X server killed", true, "popjoy: lost the display :N: the X server closed the connection\n"},
                          Case{"the window destroyed mid-drag", false, "popjoy: lost the window: another program destroyed it\n"}}) {
        SCOPED_TRACE(c.what);
        test::ScratchDir dir;
        XServer x;
        NEED_X(x);
        fs::path storage = dir.path() / "storage";
        fs::create_directory(storage);
        fill_slots(storage);
        write_text(storage / "p5.txt", "1");  // a win saved before
        Windowed game(x, dir.path(), storage);
        // Leads to board 1 with its bubbles up. In the window case a finger is then held on it, as
        // a child would be playing.
        game.say("wait 70\ntap btn_playmain\nwait 30\ntouch btn_mulaipop\nwait 40\ntouch btn_kepop1\nwait 12\n");
        auto state = game.state();
        ASSERT_TRUE(state && (*state)["label"] == "pop1") << (state ? state->dump() : "no answer");
        if (c.server) {
            x.stop();
            game.say("wait 10\n");  // a game driven by a script touches its window only as it plays
        } else {
            Display* display = XOpenDisplay(x.display().c_str());
            ASSERT_TRUE(display);
            Window window = window_of(display, game.pid());
            ASSERT_NE(window, 0u);
            // A finger on the first bubble (stage 211, 141; the window 1.6 times the stage), then away.
            send_pointer(display, window, EnterNotify, 338, 226);
            // 211 times 1.6 is 337.6 and 141 times 1.6 is 225.6, rounded to 338 and 226.
            send_pointer(display, window, ButtonPress, 338, 226);
            // The press comes through the X server in its own time: wait until the game has it.
            std::optional<nlohmann::json> pressed;
            // Each round plays one tick and asks for the state. No answer means that the game is
            // gone, and the loop stops at once so that the assertion below can say so.
            for (auto deadline = std::chrono::steady_clock::now() + watchdog; std::chrono::steady_clock::now() < deadline;) {
                game.say("wait 1\n");
                pressed = game.state();
                if (!pressed || (*pressed)["state"]["pressed_count"] == 1) break;
            }
            ASSERT_TRUE(pressed && (*pressed)["state"]["pressed_count"] == 1) << (pressed ? pressed->dump() : "no answer");
            // Moved without a release, so the finger is still down when the window goes.
            send_pointer(display, window, MotionNotify, 400, 300);
            XDestroyWindow(display, window);
            // Waits until the server has carried out the destruction, so the ticks asked for next
            // meet a window that is really gone.
            XSync(display, False);
            XCloseDisplay(display);
            game.say("wait 10\n");
        }
        EXPECT_EQ(game.ended(), display_lost_code);
        std::string says = c.says;
        // The display number is known only now; the :N in the table stands for it.
        if (c.server) says.replace(says.find(":N"), 2, x.display());
        // The whole of standard error: one line that says what was lost, and nothing from the
        // libraries beside it.
        EXPECT_EQ(game.err(), says);
        EXPECT_EQ(read_file(storage / "p5.txt"), "1") << "the saved win stays saved";
        // The thirty slots and nothing else, so the sudden end left no temporary file.
        EXPECT_EQ(names_in(storage).size(), 30u) << joined(names_in(storage));
    }
}

// The first text of a row becomes part of the test's name, so it has to be unique and keep to
// letters, digits and underscores.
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
    {"things_by_the_names_of_art_entries",
     "at every art entry's name: a folder, a FIFO, a link to /dev/zero, a device, a 1 GiB sparse file, the entry run on "
     "to 1 GiB, a file whose read fails",
     "the title drawn as on a cold cache, under 128 MiB read in all; each entry drawn again and written anew (a folder "
     "or a bound file stays); no temporary file left",
     things_by_the_names_of_art_entries},
    {"things_by_the_name_of_the_renderer_verdict", "the same things at renderer-verdict.txt, read and written; then a "
     "start in a window on each",
     "no verdict read, under 1 MiB read; written anew where a rename can; the window starts; no temporary file left",
     things_by_the_name_of_the_renderer_verdict},
    {"user_files_in_the_cache_folder",
     "--cache DIR over the user's files 100 days old in DIR and DIR/art (some by entry names); look-alikes, a folder "
     "and a link in the game's own folder",
     "the cache is DIR/popjoy; nothing in DIR touched; in its own folder only old entries and a link by an entry's "
     "name go, never what the link points to",
     user_files_in_the_cache_folder},
    {"a_cache_folder_not_the_games_own",
     "the cache's art folder a link, the cache folder a link, another user's, or writable by anyone",
     "nothing read, written or removed through it; the title drawn; a trace says why", a_cache_folder_not_the_games_own},
    {"links_by_the_temporary_names_of_the_cache",
     "a link out at the very temporary name an entry's and the verdict's write tries; links at the old names "
     "ENTRY.PID-N.new for the starting process",
     "the writes refused (O_EXCL, O_NOFOLLOW), the outside file untouched; every entry a regular file",
     links_by_the_temporary_names_of_the_cache},
    {"leftovers_of_cut_short_cache_writes",
     "40 starts killed as they make a temporary file; old versions' leftovers; look-alikes, a folder, a link out and a "
     "file another game holds locked",
     "the next start (in a window) removes the game's own leftovers and nothing else", leftovers_of_cut_short_cache_writes},
    {"full_cache_disk", "a full tmpfs as the cache folder", "the title drawn; no entry, no verdict, no temporary file left",
     full_cache_disk},
    {"a_relative_home", "a start in a window with HOME relative or empty, XDG_DATA_HOME relative or absolute",
     "nothing under the working folder; progress where the XDG rules put it, else in memory; one line saying so",
     a_relative_home},
    {"the_display_lost_under_the_game", "the X server killed; the window destroyed by another program mid-drag",
     "exit 4 with one line saying what was lost; the saved win stays", the_display_lost_under_the_game},
};

// gtest finds this by its name and prints the row's name with it; otherwise it would show the
// bytes of the struct.
void PrintTo(const Attack& a, std::ostream* out) { *out << a.name; }

class Hardening : public ::testing::TestWithParam<Attack> {};

TEST_P(Hardening, holds) {
    const Attack& a = GetParam();
    // Both texts go into gtest's XML report, so a result can be read there without this source.
    RecordProperty("attack", a.attack);
    RecordProperty("expected", a.expected);
    SCOPED_TRACE(std::string(a.attack) + " -> " + a.expected);
    // Last on purpose: a skip or fatal assertion inside leaves the row's own function and comes
    // back here.
    a.run();
}

INSTANTIATE_TEST_SUITE_P(Attacks, Hardening, ::testing::ValuesIn(attacks),
                         [](const ::testing::TestParamInfo<Attack>& row) { return std::string(row.param.name); });

// The quoting itself, the one rule every message above leans on.
TEST(Quoting, shows_printable_text_and_escapes_the_rest) {
    struct Case {
        std::string text, shown;
    };
    // Valid UTF-8 such as C3 A9 stays as it is. A control character in UTF-8 (C2 9B) and invalid
    // bytes (FF, C0 AF) are written byte by byte. 80 characters are shown whole, and the 81st is
    // replaced by three dots.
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
