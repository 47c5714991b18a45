/*
 * Settles the HOME folder before GoogleTest starts, then runs the tests.
 */
#include <gtest/gtest.h>

#include "TestHome.h"

int main(int argc, char** argv)
{
    zaltest::usePrivateHomeWhenRunByHand();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
