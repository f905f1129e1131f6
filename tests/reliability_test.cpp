// A short monkey run on every build: random play from fixed seeds, with and
// without ads and through the simulated ads' failures, every rule checked after
// every event. `make stress` runs the long one.

#include <gtest/gtest.h>

#include "stress/monkey.hpp"

using namespace popjoy;
using namespace popjoy::stress;

namespace {

struct MonkeyCase {
    std::uint64_t seed;
    std::string ads;
};

void PrintTo(const MonkeyCase& c, std::ostream* out) { *out << c.ads << ", seed " << c.seed; }

class Monkey_run : public testing::TestWithParam<MonkeyCase> {};

std::string case_name(const testing::TestParamInfo<MonkeyCase>& info) {
    std::string name = info.param.ads;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

}  // namespace

// Each ad mode a test of its own, so they run side by side.
TEST_P(Monkey_run, random_play_keeps_every_rule) {
    MonkeyOptions o;
    o.seed = GetParam().seed;
    o.ads = GetParam().ads;
    o.events = 1500;
    o.sample_every = 100;
    Monkey monkey(o);
    auto failure = monkey.run();
    if (failure) ADD_FAILURE() << failure_report(o, *failure, monkey.lines(), 150, 60);
    EXPECT_TRUE(monkey.reached().count("menu"));
}

INSTANTIATE_TEST_SUITE_P(Monkey, Monkey_run,
                         testing::Values(MonkeyCase{1, "none"}, MonkeyCase{2, "simulated"},
                                         MonkeyCase{3, "simulated:fail-load"},
                                         MonkeyCase{4, "simulated:slow-init,no-banner"},
                                         MonkeyCase{5, "simulated:never-init"}),
                         case_name);
