// MIREL_REACHABILITY answers in place of the host's interfaces, read again on every call, so that
// a run (or a test) can go offline and come back; a value outside 0..2 leaves the interfaces' answer.
#include "Platform/Shell/DeviceInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
// Restores the variable as it was before the test.
struct ReachabilityVariable
{
    ReachabilityVariable()
    {
        const char* value = std::getenv("MIREL_REACHABILITY");
        had = value != nullptr;
        before = value ? value : "";
    }
    ~ReachabilityVariable()
    {
        if (had)
            setenv("MIREL_REACHABILITY", before.c_str(), 1);
        else
            unsetenv("MIREL_REACHABILITY");
    }
    bool had = false;
    std::string before;
};
} // namespace

TEST(ReachabilityOverride, TheVariableAnswersOnEveryCallAndOtherValuesLeaveTheInterfaces)
{
    ReachabilityVariable restore;
    unsetenv("MIREL_REACHABILITY");
    const int host = GetInternetReachability();
    ASSERT_TRUE(host == 0 || host == 2) << host;

    const struct { const char* value; int expected; } cases[] = {
        {"0", 0}, {"1", 1}, {"2", 2}, {"0", 0}, {"3", host}, {"-1", host}, {"", host}, {"22", host}, {"on", host},
    };
    for (const auto& entry : cases)
    {
        setenv("MIREL_REACHABILITY", entry.value, 1);
        EXPECT_EQ(entry.expected, GetInternetReachability()) << "MIREL_REACHABILITY=" << entry.value;
    }
}
