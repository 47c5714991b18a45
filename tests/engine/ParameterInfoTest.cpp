#include "engine/ParameterInfo.h"

#include <gtest/gtest.h>

#include <type_traits>

// Guards against the shared row type drifting from a plain constant record
// that tables can be written as aggregate initialisers.
TEST(ParameterInfo, IsAPlainAggregateRow)
{
    static_assert(std::is_aggregate_v<ParameterInfo>);
    constexpr ParameterInfo row { "OSC 1 Sync", "Osc1Sync", "", 1, 0.0f, 1.0f, 0.0f, 1.0f };
    EXPECT_STREQ(row.identifier, "Osc1Sync");
    EXPECT_EQ(row.type, 1);
}
