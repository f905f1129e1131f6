/*
 * Checks that the linear easing maps an input of 1 to 1.
 */
#include <gtest/gtest.h>

#include "engine/anim.hpp"

TEST(Easing, placeholder) { EXPECT_EQ(popjoy::ease::linear(1), 1); }
