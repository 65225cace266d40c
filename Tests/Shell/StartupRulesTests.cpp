// Start-up rules that need no engine: OS-version flags, the main surface's render size by setting
// and device generation, the default orientation mapping and the plug-in entry-point table.
#include "Classes/OsVersionFlags.h"
#include "Classes/PluginEntryPoints.h"
#include "Classes/ShellSettings.h"
#include "Classes/ScreenManager.h"
#include "Platform/EAGL/MirelRenderingSurface.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

TEST(OsVersionFlags, EachFlagIsSetUnlessTheSystemVersionIsSmaller)
{
    struct Case
    {
        const char* version;
        bool v30, v31, v43, v50, v60;
    };
    // "4.10" counts as later than 4.3 because 10 is compared with 3 as a number; as text it would
    // come first. "12" has a single part and still passes every threshold.
    const Case cases[] = {
        {"2.2.1", false, false, false, false, false}, {"3.0", true, false, false, false, false},
        {"4.3", true, true, true, false, false},      {"4.10", true, true, true, false, false},
        {"5.1.1", true, true, true, true, false},     {"6.0", true, true, true, true, true},
        {"12", true, true, true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        const OsVersionFlags flags = OsVersionFlagsFor(c.version);
        EXPECT_EQ(c.v30, flags.atLeast3_0);
        EXPECT_EQ(c.v31, flags.atLeast3_1);
        EXPECT_EQ(c.v43, flags.atLeast4_3);
        EXPECT_EQ(c.v50, flags.atLeast5_0);
        EXPECT_EQ(c.v60, flags.atLeast6_0);
    }
    // Parts that are absent count as zero.
    EXPECT_EQ(0, CompareVersionTexts("6", "6.0.0"));
    EXPECT_EQ(1, CompareVersionTexts("4.10", "4.9")) << "parts compare as numbers, not as text";
}

TEST(MainRenderSize, SettingAndGenerationChooseTheRenderSize)
{
    struct Case
    {
        int setting, generation, systemW, systemH, width, height;
    };
    // Setting 3 scales by generation: half for 7, 0.6 for 8 (640x960 gives 384x576) and 0.75 for
    // 16. Setting 4 gives 0.75, 0.8 and full size for 7, 8 and 12. Settings 5 to 7 give fixed
    // sizes whatever the system size, and 0 and 2 keep the system size. The last row shows that
    // fractions are cut off: 1025 x 0.75 is 768.75 and becomes 768, and 769 gives 576.
    const Case cases[] = {
        {3, 7, 768, 1024, 384, 512},    {3, 8, 640, 960, 384, 576},     {3, 16, 1536, 2048, 1152, 1536},
        {4, 8, 640, 960, 512, 768},     {4, 7, 768, 1024, 576, 768},    {4, 12, 1536, 2048, 1536, 2048},
        {5, 12, 1536, 2048, 320, 480},  {6, 12, 1536, 2048, 640, 960},  {7, 12, 1536, 2048, 768, 1024},
        {0, 7, 768, 1024, 768, 1024},   {2, 7, 768, 1024, 768, 1024},   {3, 0, 1025, 769, 768, 576},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "setting " << c.setting << " generation " << c.generation);
        // Starting at -1 makes an output that was never written fail the comparison.
        int width = -1, height = -1;
        ComputeMainRenderSize(c.setting, c.generation, c.systemW, c.systemH, width, height);
        EXPECT_EQ(c.width, width);
        EXPECT_EQ(c.height, height);
    }
}

TEST(DefaultOrientation, PlayerSettingsOrientationsMapToScreenOrientations)
{
    // The index is the stored setting, so the order of this array is the mapping itself: 2 is
    // landscape left and 3 landscape right.
    const int expected[] = {kPortrait, kPortraitUpsideDown, kLandscapeLeft, kLandscapeRight, kAutoRotation};
    for (int value = 0; value < 5; ++value)
        EXPECT_EQ(expected[value], RequestedOrientationFromDefault(value)) << value;
    // The nearest values outside 0 to 4 on either side give unknown, not a default orientation.
    EXPECT_EQ(kOrientationUnknown, RequestedOrientationFromDefault(5));
    EXPECT_EQ(kOrientationUnknown, RequestedOrientationFromDefault(-1));
}

namespace
{
// Only its address is used, as something to register; the tests never call it.
int TestEntryPoint()
{
    return 42;
}
}

TEST(PluginEntryPoints, TableHoldsEveryPlugInNameOnceInRegistrationOrder)
{
    size_t count = 0;
    const char* const* names = GetPluginEntryPointNames(count);
    // ASSERT, because the checks below index the table up to 95, its last entry.
    ASSERT_EQ(96u, count);
    EXPECT_STREQ("init", names[0]);
    // Names sampled along the table pin its order: an entry added or removed near the front would
    // shift the ones behind it.
    EXPECT_STREQ("_adBurstInit", names[16]);
    EXPECT_STREQ("InitClipcast", names[27]);
    EXPECT_STREQ("_statwiseStartSession", names[45]);
    EXPECT_STREQ("_gameCenterIsGameCenterAvailable", names[64]);
    EXPECT_STREQ("_PromoNestCancelRequest", names[87]);
    EXPECT_STREQ("ext_LaunchGameCenter", names[95]);
    // Held as std::string so that equal names are found by content; a set of pointers would
    // compare addresses. A repeated name would make the set smaller than 96.
    std::set<std::string> unique(names, names + count);
    EXPECT_EQ(count, unique.size());
}

TEST(PluginEntryPoints, ANativeHalfRegistersListedNamesOnly)
{
    LogCapture log;
    // Other tests of this program register the plug-ins' real halves; whatever was there before
    // is put back at the end.
    void* const before = FindPluginEntryPoint("ClipcastIsSupported");
    // If the test's address were there already, the lookup after registering would prove nothing.
    EXPECT_NE(reinterpret_cast<void*>(&TestEntryPoint), before);
    EXPECT_TRUE(RegisterPluginEntryPoint("ClipcastIsSupported", reinterpret_cast<void*>(&TestEntryPoint)));
    EXPECT_EQ(reinterpret_cast<void*>(&TestEntryPoint), FindPluginEntryPoint("ClipcastIsSupported"));

    // One refusal is for a name outside the table, the other for a null address. Each logs one
    // error, which makes the two counted below; the lookups that find nothing add none to that
    // count.
    EXPECT_FALSE(RegisterPluginEntryPoint("system", reinterpret_cast<void*>(&TestEntryPoint)));
    EXPECT_FALSE(RegisterPluginEntryPoint("ClipcastShow", nullptr));
    EXPECT_EQ(nullptr, FindPluginEntryPoint("system"));
    EXPECT_EQ(nullptr, FindPluginEntryPoint(nullptr));
    EXPECT_EQ(2u, log.CountMatching(kLogTypeError, "RegisterPluginEntryPoint"));
    // A null address is refused by registration, so there is something to put back only if an
    // entry existed before.
    if (before != nullptr)
        RegisterPluginEntryPoint("ClipcastIsSupported", before);
}
