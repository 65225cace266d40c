// Built with asserts switched on, as release test builds may do.
#define MIREL_ENABLE_ASSERTS 1
#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

namespace
{
TEST(MirelAssertDeathTest, FailedConditionPrintsItAndAborts)
{
    int broken = 3;
    EXPECT_DEATH(MIREL_ASSERT(broken == 2), "Assertion failed: broken == 2 \\(Filename: .*AssertTests.cpp Line: [0-9]+\\)");
}

TEST(MirelAssert, HoldingConditionIsEvaluatedOnceAndPasses)
{
    int evaluations = 0;
    MIREL_ASSERT(++evaluations == 1);
    EXPECT_EQ(1, evaluations);
}
} // namespace
