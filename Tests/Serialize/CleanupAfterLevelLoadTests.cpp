// The steps other subsystems add to the end of every level load: each runs once, in the order
// added, and one subsystem's step never replaces another's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Serialize/PreloadLevelOperation.h"

namespace
{
std::vector<std::string> gRuns;
void FirstStep() { gRuns.push_back("first"); }
void SecondStep() { gRuns.push_back("second"); }
} // namespace

TEST(CleanupAfterLevelLoad, RunsEveryAddedStepOnceInTheOrderAdded)
{
    gRuns.clear();
    AddCleanupAfterLevelLoadFunction(&FirstStep);
    AddCleanupAfterLevelLoadFunction(&SecondStep);
    AddCleanupAfterLevelLoadFunction(&FirstStep); // already there: still once
    AddCleanupAfterLevelLoadFunction(nullptr);    // ignored
    CleanupAfterLevelLoad();
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), gRuns);

    RemoveCleanupAfterLevelLoadFunction(&FirstStep);
    EXPECT_FALSE(HasCleanupAfterLevelLoadFunction(&FirstStep));
    EXPECT_TRUE(HasCleanupAfterLevelLoadFunction(&SecondStep));
    gRuns.clear();
    CleanupAfterLevelLoad();
    EXPECT_EQ((std::vector<std::string>{"second"}), gRuns);
    RemoveCleanupAfterLevelLoadFunction(&SecondStep);
    gRuns.clear();
    CleanupAfterLevelLoad();
    EXPECT_TRUE(gRuns.empty());
}
