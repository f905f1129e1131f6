// The progress files: the reading rule, durable saves, and storage that
// fails in every way a device's can.

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "game.hpp"
#include "platform/file_storage.hpp"
#include "progress/progress_store.hpp"
#include "test_util.hpp"

using namespace popjoy;
using test::Game;
using test::read_file;

namespace {

// Gathers trace lines in the order they arrive. The sink captures this object by its address, so a
// Traced has to stay where it is and outlive the store it was handed to.
struct Traced {
    std::vector<std::string> lines;
    ProgressStore::Trace sink() {
        return [this](const std::string& t) { lines.push_back(t); };
    }
};

}  // namespace

TEST(ProgressReading, leading_space_digits_and_the_rest_ignored) {
    struct Case {
        std::string text;
        int value;
    };
    // Numbers past the range of int stop at its ends instead of wrapping: 4294967297 is 2^32 + 1,
    // which cut to 32 bits would read as 1. A sign counts when a digit follows it directly, so "-
    // 5" gives 0. The literals are split after a hex escape because the escape would otherwise
    // take the digit 1 as part of itself.
    for (const auto& [text, value] : {Case{"", 0}, Case{"0", 0}, Case{"1", 1}, Case{"2", 2}, Case{"1abc", 1},
                                      Case{" 1", 1}, Case{"\t\n 7\n", 7}, Case{"abc1", 0}, Case{"-3", -3},
                                      Case{"+5", 5}, Case{"- 5", 0}, Case{"2147483647", INT_MAX},
                                      Case{"99999999999999999999", INT_MAX}, Case{"4294967297", INT_MAX},
                                      Case{"-99999999999", INT_MIN}, Case{"\xff\xfe" "1", 0},
                                      Case{"1\xff", 1}, Case{"\xef\xbb\xbf" "1", 0}}) {
        SCOPED_TRACE(testing::Message() << '"' << text << '"');
        // Text is decoded before it is read. A damaged byte turns into a character that is neither
        // space, sign nor digit, so it ends the reading: in front of the 1 the result is 0, behind
        // it the 1 still counts.
        EXPECT_EQ(ProgressStore::read_int(ProgressStore::decode_utf8(text)), value);
    }
}

TEST(ProgressReading, damaged_bytes_become_valid_text) {
    // EF BF BD is U+FFFD, the replacement character, in UTF-8.
    EXPECT_EQ(ProgressStore::decode_utf8("1\xff"), "1\xEF\xBF\xBD");
    // C0 AF would spell "/" (2F) in two bytes, which UTF-8 forbids. Each of the two bytes is
    // replaced on its own, hence two replacement characters.
    EXPECT_EQ(ProgressStore::decode_utf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD") << "an overlong slash";
    EXPECT_EQ(ProgressStore::decode_utf8("caf\xC3\xA9"), "caf\xC3\xA9");
}

TEST(ProgressFiles, a_file_holding_two_or_junk_is_not_a_completed_jigsaw) {
    test::ScratchDir dir;
    // Binary mode puts the bytes down unchanged, and each temporary stream closes at the end of
    // its statement, so the files are complete before the game starts and reads them.
    for (auto [n, text] : {std::pair{1, "2"}, {2, "1abc"}, {3, ""}, {4, "\xff\xfe"}, {20, "1"}})
        std::ofstream(dir.path() / ("p" + std::to_string(n) + ".txt"), std::ios::binary) << text;
    Game game(Game::in(dir.path()));
    game.to_title();
    ProgressStore& p = game.root().progress();
    // The number is kept as read: 2 is not folded into 1, so a value above 0 is not by itself a
    // win.
    EXPECT_EQ(p.value(1), 2);
    EXPECT_EQ(p.value(2), 1);
    EXPECT_EQ(p.value(3), 0);
    EXPECT_EQ(p.value(4), 0);
    EXPECT_EQ(p.value(20), 1);
    // The JSON library throws when it has to write out a string that is not UTF-8, so the bytes of
    // p4 could not go into a dump undecoded.
    EXPECT_EQ(game.dump()["objects"].size() > 30, true) << "a dump with damaged text is still valid JSON";
    EXPECT_EQ(read_file(dir.path() / "p4.txt"), "\xff\xfe") << "an existing file is never repaired";
}

TEST(ProgressFiles, marking_writes_one_byte_and_survives_a_relaunch) {
    test::ScratchDir dir;
    {
        // The inner scope ends this game before the next one opens, so the 1 read later can only
        // have come from the file.
        Game game(Game::in(dir.path()));
        game.to_title();
        game.root().progress().mark(4);
        // Marking twice must leave "1" and not "11": a save replaces the content and does not
        // append to it.
        game.root().progress().mark(4);
        EXPECT_EQ(read_file(dir.path() / "p4.txt"), "1");
        EXPECT_EQ(game.events("save").back()["content"], "1");
    }
    Game again(Game::in(dir.path()));
    again.to_title();
    EXPECT_EQ(again.root().progress().value(4), 1);
    // The neighbouring slot stays 0, so the mark went to its own number alone.
    EXPECT_EQ(again.root().progress().value(5), 0);
}

TEST(ProgressFiles, a_save_that_dies_before_its_rename_leaves_the_old_content) {
    test::ScratchDir dir;
    std::ofstream(dir.path() / "p7.txt") << "0";
    FileStorage storage(dir.path());
    Traced traced;
    // Declared after the storage and the trace list, the store is destroyed before both, and its
    // sink never points at a dead object.
    ProgressStore store(storage, traced.sink(), [](int) { return nullptr; });
    // Stands for a process that dies with the new content written but not yet renamed into place.
    storage.die_before_rename(true);
    store.mark(7);
    EXPECT_EQ(read_file(dir.path() / "p7.txt"), "0");
    // One failed save gives exactly one trace line, and that line names the file.
    ASSERT_EQ(traced.lines.size(), 1u);
    EXPECT_NE(traced.lines[0].find("p7.txt"), std::string::npos);
    EXPECT_EQ(store.value(7), 1) << "memory keeps the win for this run";
    storage.die_before_rename(false);
    // The value in memory is already 1 here, and the file must still change. A mark that skipped
    // the save for a slot already won would never make up for the failed one.
    store.mark(7);
    EXPECT_EQ(read_file(dir.path() / "p7.txt"), "1");
}

TEST(ProgressFiles, storage_that_fails_never_stops_the_game) {
    struct Case {
        std::string what;
        std::function<void(const std::filesystem::path&)> damage;
    };
    // The first two cases spoil the whole folder, the third just the entry for slot 5, which is
    // the slot marked below.
    std::vector<Case> cases = {
        {"missing folder", [](const std::filesystem::path& d) { std::filesystem::remove_all(d); }},
        {"read-only folder",
         [](const std::filesystem::path& d) { std::filesystem::permissions(d, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec); }},
        {"a file replaced by a folder", [](const std::filesystem::path& d) { std::filesystem::create_directory(d / "p5.txt"); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScratchDir dir;
        // The damage is done before the game is built, so start-up itself has to get through it.
        c.damage(dir.path());
        Game game(Game::in(dir.path()));
        game.to_title();
        EXPECT_EQ(game.screen(), "awal");
        game.root().progress().mark(5);
        EXPECT_EQ(game.root().progress().value(5), 1);
        bool named = false;
        // rfind with position 0 matches only at the start of the line. The prefix ends at
        // "cannot", so a failed load and a failed save both count.
        for (auto& t : game.traces()) named |= t.rfind("p5.txt: cannot", 0) == 0;
        // Root ignores permissions, so the read-only case may succeed; the others cannot.
        if (c.what != "read-only folder" || ::geteuid() != 0) {
            EXPECT_TRUE(named);
        }
        game.tap("btn_playmain");
        EXPECT_EQ(game.screen(), "menu");
    }
}

TEST(ProgressFiles, storage_refuses_names_that_could_leave_its_folder) {
    test::ScratchDir dir;
    // The storage sits one level below the scratch folder, so that "../p1.txt", if it were let
    // through, would land in the scratch folder, where the check after the loop finds it.
    FileStorage storage(dir.path() / "inner");
    std::filesystem::create_directory(dir.path() / "inner");
    for (std::string bad : {"../p1.txt", "a/b", "", "..", ".", "/etc/passwd", "p1.txt\n"}) {
        SCOPED_TRACE(bad);
        std::string error;
        EXPECT_FALSE(storage.write(bad, "1", &error));
        EXPECT_FALSE(storage.read(bad, &error));
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "p1.txt"));
    // A plain name is still accepted, which shows that the refusals above come from the names and
    // not from a storage that refuses everything.
    EXPECT_TRUE(storage.write("p1.txt", "1"));
}

TEST(ProgressFiles, storage_without_a_folder_writes_nowhere) {
    test::ScratchDir cwd;
    std::filesystem::path was = std::filesystem::current_path();
    // An empty folder joined with "p1.txt" is a relative path and would end up in the working
    // directory. Moving into an empty scratch folder makes such a stray file visible.
    std::filesystem::current_path(cwd.path());
    FileStorage storage("");
    std::string error;
    EXPECT_FALSE(storage.write("p1.txt", "0", &error));
    EXPECT_EQ(error, "no storage folder");
    EXPECT_FALSE(storage.exists("p1.txt"));
    EXPECT_FALSE(storage.read("p1.txt"));
    // The working directory belongs to the whole process, so it is put back before the scratch
    // folder goes. The checks above are EXPECT and not ASSERT because an early return would skip
    // this line.
    std::filesystem::current_path(was);
    EXPECT_TRUE(std::filesystem::is_empty(cwd.path()));
}

// A pipe where a progress file belongs would block a read or a write forever:
// it is passed over like an unreadable file, and the title comes up.
TEST(ProgressFiles, a_pipe_in_place_of_a_file_is_passed_over_and_left_alone) {
    test::ScratchDir dir;
    std::filesystem::path pipe = dir.path() / "p4.txt";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    Game game(Game::in(dir.path()));
    game.to_title();
    game.root().progress().mark(4);
    EXPECT_EQ(game.root().progress().value(4), 1) << "memory keeps the win for this run";
    auto traces = game.traces();
    // The load fails at start-up and the save fails at the mark; both must be reported with this
    // exact text.
    EXPECT_NE(std::find(traces.begin(), traces.end(), "p4.txt: cannot load: not a regular file"), traces.end());
    EXPECT_NE(std::find(traces.begin(), traces.end(), "p4.txt: cannot save: not a regular file"), traces.end());
    // A save that renamed a new file over this name would have replaced the pipe.
    EXPECT_TRUE(std::filesystem::is_fifo(pipe)) << "left as it was";
    EXPECT_EQ(read_file(dir.path() / "p5.txt"), "0") << "the other files are made as ever";
    game.tap("btn_playmain");
    EXPECT_EQ(game.screen(), "menu");
}

// A grown-up sees on the title whether the wins are kept: a sign where a save or a
// creation failed, and the dump's "storage" says the same.
TEST(ProgressFiles, the_title_signs_storage_that_keeps_nothing) {
    struct Case {
        std::string what;
        std::function<void(const std::filesystem::path&)> damage;
        bool kept_at_first, kept_after_a_win;
    };
    std::vector<Case> cases = {
        {"a folder that keeps", [](const std::filesystem::path&) {}, true, true},
        {"a folder that is gone", [](const std::filesystem::path& d) { std::filesystem::remove_all(d); }, false, false},
        // Made at start-up as a folder: nothing fails until the win is saved.
        {"a file that is a folder", [](const std::filesystem::path& d) { std::filesystem::create_directory(d / "p5.txt"); },
         true, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScratchDir dir;
        c.damage(dir.path());
        Game game(Game::in(dir.path()));
        game.to_title();
        // The sign is looked up afresh at each use, since the title is left and entered again
        // between the checks.
        auto sign = [&] { return game.object("storage_sign"); };
        ASSERT_TRUE(sign());
        EXPECT_EQ(game.dump()["storage"], c.kept_at_first ? "kept" : "not kept");
        EXPECT_EQ(sign()->visible, !c.kept_at_first);
        game.root().progress().mark(5);
        // The title is left and entered again, so the sign is checked on a fresh showing after the
        // win was saved.
        game.tap("btn_playmain").wait(20).touch("btn_kembalimenudepan").wait(70);
        ASSERT_EQ(game.screen(), "awal");
        EXPECT_EQ(game.dump()["storage"], c.kept_after_a_win ? "kept" : "not kept");
        EXPECT_EQ(sign()->visible, !c.kept_after_a_win);
    }
}

// Another copy of the game (a second tab of the page) wrote a win: the slot's
// memory follows its file at once, so the page marks it at its next entry.
TEST(ProgressFiles, a_win_another_copy_wrote_is_marked_at_the_next_entry_of_its_page) {
    test::ScratchDir dir;
    Game game(Game::in(dir.path()));
    game.to_title().tap("btn_playmain").wait(20).touch("btn_mulaijigsaw").wait(60);
    ASSERT_EQ(game.screen(), "m_js1");
    // Written past the store, as another process would do it; the game learns of it only through
    // the event below.
    std::ofstream(dir.path() / "p3.txt") << "1";
    PlatformEvent written{PlatformEvent::Type::storage_changed};
    // The event is given the file's name and not its content, so the new value has to come from
    // reading the file.
    written.file = "p3.txt";
    game.app().handle(written);
    EXPECT_EQ(game.root().progress().value(3), 1);
    // Opening another jigsaw and coming back makes the page enter again without a restart.
    game.tap("btnjigsaw2").wait(10).tap("btn_kembalipuzzle1_2").wait(60);
    ASSERT_EQ(game.screen(), "m_js1");
    EXPECT_EQ(dynamic_cast<Clip*>(game.object("btnjigsaw3"))->current_frame(), 2);
    // Jigsaw 2 was opened but not won, so it stays on frame 1; frame 2 is the mark of a win.
    EXPECT_EQ(dynamic_cast<Clip*>(game.object("btnjigsaw2"))->current_frame(), 1);
}
