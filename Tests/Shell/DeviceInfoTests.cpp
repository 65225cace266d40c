/*
 * Checks the answers about language, device model, screen density, versions and profile. The pure
 * functions are compared with tables; the getters for the running process are compared with those
 * same functions or with a range, since the machine under test is not known. GetDeviceProfile
 * reads the environment once and keeps the result, so one process sees one profile, and tests that
 * need a particular environment skip themselves without it.
 */
#include "Platform/Shell/DeviceInfo.h"
#include "Platform/Shell/DeviceProfile.h"
#include "Platform/Shell/SystemInfo.h"

#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

TEST(DeviceInfo, LanguageNumberFromTheCodesFirstTwoLetters)
{
    // Letter case and everything after the second letter are ignored. Several codes share a number
    // (hr and sr, iw and he, in and id), and 40 is the answer for whatever is not recognised,
    // including the empty text and "C". Note that "no" is known while "nb" is not.
    const struct
    {
        const char* code;
        int language;
    } cases[] = {
        {"pt_BR.UTF-8", 28}, {"pt-BR", 28}, {"ZH", 6}, {"zh_TW", 6}, {"hr", 31}, {"sr_RS", 31},
        {"af", 0},           {"vi", 39},    {"en_US.UTF-8", 10},   {"iw", 17}, {"he", 17},
        {"in", 20},          {"id", 20},    {"nb", 40},            {"xx", 40}, {"C", 40},
        {"", 40},            {"POSIX", 40}, {"Es", 34},            {"no_NO", 26},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.language, SystemLanguageFromCode(c.code));
    }
    // The language of this machine is unknown, so only the range of the table, 0 to 40, can be
    // checked.
    const int detected = DetectSystemLanguage();
    EXPECT_GE(detected, 0);
    EXPECT_LE(detected, 40);
    EXPECT_EQ(detected, GetSystemLanguage());
}

TEST(DeviceInfo, GenerationAndDensityFromTheMachineModel)
{
    // The number after the comma can decide: iPad2,4 is 10 but iPad2,5 is 15, with another
    // density. Models of a known family that are not listed get 10001, 10002 or 10003 for iPhone,
    // iPad and iPod, as does a bare "iPhone"; other families get 0.
    const struct
    {
        const char* model;
        int generation;
        float dpiAtScale1;
    } cases[] = {
        {"iPhone1,1", 1, 160}, {"iPhone1,2", 2, 160},  {"iPhone2,1", 3, 160},   {"iPhone3,3", 8, 160},
        {"iPhone4,1", 11, 160}, {"iPhone5,2", 13, 160}, {"iPod1,1", 4, 160},    {"iPod2,1", 5, 160},
        {"iPod3,1", 6, 160},   {"iPod4,1", 9, 160},    {"iPod5,1", 14, 160},   {"iPad1,1", 7, 130},
        {"iPad2,4", 10, 130},  {"iPad2,5", 15, 167},   {"iPad2,7", 15, 167},   {"iPad3,3", 12, 130},
        {"iPad3,4", 16, 130},  {"iPhone6,1", 10001, 160}, {"iPad4,1", 10002, 130}, {"iPod7,1", 10003, 160},
        {"iPad2,", 10, 130},   {"iPhone", 10001, 160},  {"x86_64", 0, 160},     {"", 0, 160},
        {"AppleTV2,1", 0, 160},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.model);
        EXPECT_EQ(c.generation, DeviceGenerationFromModel(c.model));
        EXPECT_FLOAT_EQ(c.dpiAtScale1, ScreenDpiForModel(c.model, 1.0f));
        // Density grows in proportion to the scale: iPad3,4 gives 130 at scale 1 and 260 at scale
        // 2.
        EXPECT_FLOAT_EQ(2.0f * c.dpiAtScale1, ScreenDpiForModel(c.model, 2.0f));
    }
}

TEST(DeviceInfo, VersionRangeComparesNumberByNumber)
{
    // The lower bound belongs to the range and the upper one does not. Missing parts count as
    // zero, so "5" equals "5.0" and is in, while "6" equals "6.0" and is out.
    const struct
    {
        const char* version;
        bool inRange;
    } cases[] = {
        {"5.1.1", true}, {"5.0", true}, {"5", true}, {"6.0", false}, {"4.3", false},
        {"5.10", true},  {"10.0", false}, {"6", false}, {"5.99.99", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(c.inRange, IsVersionInRange(c.version, "5.0", "6.0"));
    }
    // Compared as text, "4.10" would sort before "4.9" and fall out of the range; as numbers, 10
    // is above 9.
    EXPECT_TRUE(IsVersionInRange("4.10", "4.9", "5"));
}

TEST(DeviceInfo, DeviceIdentifierIsStableLowercaseHex)
{
    const std::string first = ComputeDeviceIdentifier();
    if (first.empty())
        GTEST_SKIP() << "this machine has no machine identity";
    ASSERT_EQ(32u, first.size());
    for (char c : first)
        EXPECT_TRUE(std::isdigit((unsigned char)c) || (c >= 'a' && c <= 'f')) << first;
    EXPECT_EQ(first, ComputeDeviceIdentifier());
}

TEST(DeviceInfo, LibraryFolderFollowsMirelHome)
{
    TemporaryHome home;
    // The answer must follow the home in force now; a path kept from before the temporary one was
    // made would not match.
    EXPECT_EQ(home / "Library", GetLibraryDirectory());
}

TEST(DeviceInfo, ReachabilityAndIdleTimerAnswerWithinTheirValues)
{
    const int reachability = GetInternetReachability();
    EXPECT_TRUE(reachability == 0 || reachability == 2) << reachability;
    // Dimming is allowed until someone turns it off, so this relies on no earlier test leaving it
    // off. The setting is process-wide and is turned on again below.
    EXPECT_TRUE(GetScreenMayDim());
    SetScreenMayDim(false);
    EXPECT_FALSE(GetScreenMayDim());
    SetScreenMayDim(true);
    EXPECT_TRUE(GetScreenMayDim());
    EXPECT_GE(GetProcessorCount(), 1);
}

// This test is run once as is and once with MIREL_PROFILE=desktop (see CMakeLists.txt).
TEST(DeviceProfile, TheProcessAnswersFromTheProfileMirelProfileNames)
{
    const char* requested = std::getenv("MIREL_PROFILE");
    const DeviceProfile& profile = GetDeviceProfile();
    // An unset variable and an empty one both mean ipad.
    EXPECT_EQ(requested && *requested ? requested : "ipad", profile.name);
    EXPECT_EQ(profile.machineModel, GetMachineModel());
    EXPECT_EQ(DeviceGenerationFromModel(profile.machineModel), GetDeviceGeneration());
    EXPECT_FLOAT_EQ(ScreenDpiForModel(profile.machineModel, profile.screenScale), ComputeScreenDpi());
    EXPECT_EQ(profile.systemName + " " + profile.systemVersion, GetOperatingSystemName());
    EXPECT_EQ(profile.platformCode, GetApplicationPlatformCode());
    if (profile.name == "ipad")
    {
        // These follow from the profile's model and scale: iPad3,4 is generation 16, and 130 * 2 =
        // 260. The desktop model is unknown to the table, giving generation 0 and 160 * 1.
        EXPECT_EQ(16, GetDeviceGeneration());
        EXPECT_FLOAT_EQ(260.0f, ComputeScreenDpi());
        EXPECT_TRUE(IsSystemVersionInRange("6.0", "7.0"));
    }
    else
    {
        EXPECT_EQ(0, GetDeviceGeneration());
        EXPECT_FLOAT_EQ(160.0f, ComputeScreenDpi());
    }
}

// Run with MIREL_PROFILE naming no profile (see CMakeLists.txt); skipped otherwise.
TEST(DeviceProfileFallback, AnUnknownNameTakesIpadWithOneWarning)
{
    DeviceProfile named;
    // A missing name counts as known, since null selects ipad, so the test also skips when the
    // variable is unset.
    if (DeviceProfile::ForName(std::getenv("MIREL_PROFILE"), named))
        GTEST_SKIP() << "MIREL_PROFILE names a known profile";
    // The capture has to exist before the process first asks for its profile. The warning is
    // written on that first call alone, which is why two calls must still give exactly one.
    LogCapture log;
    EXPECT_EQ("ipad", GetDeviceProfile().name);
    EXPECT_EQ("ipad", GetDeviceProfile().name);
    EXPECT_TRUE(log.ExactlyOne(kLogTypeWarning, "unknown MIREL_PROFILE"));
}

TEST(DeviceProfile, BothProfilesAndNoOther)
{
    DeviceProfile ipad;
    ASSERT_TRUE(DeviceProfile::ForName(nullptr, ipad));
    EXPECT_EQ("ipad", ipad.name);
    EXPECT_EQ("iPad3,4", ipad.machineModel);
    EXPECT_EQ(2048, ipad.screenWidth);
    EXPECT_EQ(1536, ipad.screenHeight);
    EXPECT_FLOAT_EQ(2.0f, ipad.screenScale);
    EXPECT_EQ(8, ipad.platformCode);

    DeviceProfile desktop;
    ASSERT_TRUE(DeviceProfile::ForName("desktop", desktop));
    EXPECT_EQ("desktop", desktop.name);
    EXPECT_EQ(0, DeviceGenerationFromModel(desktop.machineModel));
    EXPECT_EQ(2, desktop.platformCode);
    EXPECT_FALSE(desktop.systemName.empty());
    EXPECT_FLOAT_EQ(1.0f, desktop.screenScale);

    DeviceProfile unknown;
    // Names are matched exactly, including letter case.
    EXPECT_FALSE(DeviceProfile::ForName("iphone", unknown));
    EXPECT_FALSE(DeviceProfile::ForName("IPAD", unknown));
}

// The cached answers are first asked for from several threads at once (the loading code reads
// some off the main thread): every thread sees the one cached answer.
TEST(DeviceInfoCaches, FirstCallsFromManyThreadsAgreeOnOneAnswer)
{
    const int kThreads = 8;
    std::vector<std::thread> threads;
    // Sized before the threads start, so each thread writes its own element without a lock and no
    // vector is reallocated meanwhile.
    std::vector<int> generations(kThreads), languages(kThreads);
    std::vector<const std::string*> models(kThreads);
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            generations[size_t(i)] = GetDeviceGeneration();
            languages[size_t(i)] = DetectSystemLanguage();
            // The address is kept, not the text, so that two equal copies would still be told
            // apart.
            models[size_t(i)] = &GetMachineModel();
        });
    // Joining makes the threads' writes visible before they are compared.
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 1; i < kThreads; ++i)
    {
        EXPECT_EQ(generations[0], generations[size_t(i)]);
        EXPECT_EQ(languages[0], languages[size_t(i)]);
        EXPECT_EQ(models[0], models[size_t(i)]) << "one cached text, not one per thread";
    }
    EXPECT_EQ(DeviceGenerationFromModel(GetMachineModel()), generations[0]);
}

// Runs under MIREL_PROFILE_VERSION / MIREL_PROFILE_MODEL (see the CMake list): the profile's
// system version and model are replaced once; a version that is not dotted digits is kept out.
TEST(DeviceProfileOverride, VersionAndModelReplaceTheProfilesOwn)
{
    const char* version = std::getenv("MIREL_PROFILE_VERSION");
    const char* model = std::getenv("MIREL_PROFILE_MODEL");
    if (!version && !model)
        GTEST_SKIP() << "no profile override in the environment";
    // ForName gives the profile without overrides, so it serves as the baseline for what must and
    // must not change.
    DeviceProfile plain;
    ASSERT_TRUE(DeviceProfile::ForName(std::getenv("MIREL_PROFILE"), plain));
    LogCapture log;
    const DeviceProfile& profile = GetDeviceProfile();
    // "6.1.3" passes, while "6.1b" stops at the b. The null check comes first because a
    // std::string cannot be built from null.
    const bool dotted = version && std::string(version).find_first_not_of("0123456789.") == std::string::npos;
    EXPECT_EQ(dotted ? std::string(version) : plain.systemVersion, profile.systemVersion);
    EXPECT_EQ(model ? std::string(model) : plain.machineModel, profile.machineModel);
    EXPECT_EQ(plain.screenWidth, profile.screenWidth);
    // A refused version leaves the profile's own in place and is reported once; an accepted
    // version or a model alone must log nothing.
    if (version && !dotted)
        EXPECT_TRUE(log.ExactlyOne(kLogTypeWarning, "MIREL_PROFILE_VERSION"));
    else
        EXPECT_EQ(0u, log.Count());
    EXPECT_EQ(profile.systemVersion, GetDeviceProfile().systemVersion); // read once
}
