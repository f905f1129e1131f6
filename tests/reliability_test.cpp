// A short monkey run on every build: random play from fixed seeds, with and
// without ads and through the simulated ads' failures, every rule checked after
// every event. `make stress` runs the long one.

#include <gtest/gtest.h>

#include "stress/monkey.hpp"

using namespace popjoy;
using namespace popjoy::stress;

TEST(Monkey, random_play_keeps_every_rule) {
    struct Case {
        std::uint64_t seed;
        std::string ads;
    };
    for (const auto& [seed, ads] : {Case{1, "none"}, Case{2, "simulated"}, Case{3, "simulated:fail-load"},
                                    Case{4, "simulated:slow-init,no-banner"}, Case{5, "simulated:never-init"}}) {
        SCOPED_TRACE(ads);
        MonkeyOptions o;
        o.seed = seed;
        o.ads = ads;
        o.events = 1500;
        o.sample_every = 100;
        Monkey monkey(o);
        auto failure = monkey.run();
        if (failure) ADD_FAILURE() << failure_report(o, *failure, monkey.lines(), 150, 60);
        EXPECT_TRUE(monkey.reached().count("menu"));
    }
}
