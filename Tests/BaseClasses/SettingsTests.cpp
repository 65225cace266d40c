// The settings managers: quality levels (defaults, normalisation, the preference that picks the
// level, what applying a level hands to textures, LOD and the screen, the empty-list fallback),
// build settings (data files, level names, the packed version) and player settings (defaults,
// the stored target-resolution mapping, the renames handed to the serializer, orientations,
// colour space, cursor).
#include <algorithm>
#include <gtest/gtest.h>

#include <map>

#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PlayerSettings.h"
#include "Runtime/BaseClasses/QualitySettings.h"
#include "Runtime/BaseClasses/QualitySettingsServices.h"
#include "Runtime/BaseClasses/TransferNameConversionHook.h"
#include "Runtime/Utilities/GlobalServices.h"
#include "Runtime/Utilities/PlayerPrefs.h"
#include "Tests/BaseClasses/ObjectModelTestEnvironment.h"
#include "Tests/TestSupport/ContainerRecordingTransfer.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/ScopedSlot.h"

namespace
{
// Creates a settings object under the manager memory label. Neither Reset nor AwakeFromLoad is
// called here, so each test decides which of those steps the object goes through and in what
// order.
template<class T>
T* Produce()
{
    return static_cast<T*>(Object::Produce(T::kClassID, 0, kMemManager, kCreateObjectDefault));
}

// Preferences that hold only what a test puts in.
class TestPrefsStore : public PlayerPrefsStore
{
public:
    // The store is active from construction to destruction. The destructor installs null and not
    // the store that was there before, so two of these must not overlap.
    TestPrefsStore() { PlayerPrefs::SetStore(this); }
    ~TestPrefsStore() override { PlayerPrefs::SetStore(nullptr); }
    // False means that no preference is stored, which differs from a stored 0. On that path the
    // value is left untouched.
    bool GetInt(const std::string& key, int& value) override
    {
        auto it = ints.find(key);
        if (it == ints.end())
            return false;
        value = it->second;
        return true;
    }
    bool GetString(const std::string&, std::string&) override { return false; }
    void SetInt(const std::string& key, int value) override { ints[key] = value; }
    void SetString(const std::string&, const std::string&) override {}
    void Sync() override {}
    std::map<std::string, int> ints;
};

// Records what applying a quality level asks of textures, LOD and the screen.
class RecordingServices : public QualitySettingsServices
{
public:
    // Installs itself like the preference store above. A second instance takes the slot over while
    // the first still exists, and the end of either one leaves the slot null.
    RecordingServices() { SetQualitySettingsServices(this); }
    ~RecordingServices() override { SetQualitySettingsServices(nullptr); }
    void SetAnisoLimit(int mode) override { aniso = mode; }
    void SetMasterTextureLimit(int limit, bool reload) override
    {
        textureLimit = limit;
        reloaded = reload;
    }
    bool HasLODGroupManager() override { return hasLOD; }
    void SetLODBias(float bias) override { lodBias = bias; }
    void SetMaximumLODLevel(int level) override { maximumLOD = level; }
    bool HasScreenManager() override { return true; }
    // Stays at -1 unless a test sets a width, and the requested height is -1 throughout. The
    // expected requests show that -1 makes the current 1024 by 768 count instead.
    int GetRequestedWidth() override { return requestedWidth; }
    int GetRequestedHeight() override { return -1; }
    int GetWidth() override { return 1024; }
    int GetHeight() override { return 768; }
    bool IsFullScreen() override { return true; }
    void RequestResolution(int width, int height, bool fullScreen, int refreshRate) override
    {
        // The counter tells a repeated request from a single one, which lastRequest alone could
        // not show.
        ++requests;
        lastRequest = {width, height, fullScreen ? 1 : 0, refreshRate};
    }

    bool hasLOD = true;
    // Zero is a real value for these settings, so -1 marks a setter that was not called.
    int aniso = -1, textureLimit = -1, maximumLOD = -1, requests = 0, requestedWidth = -1;
    bool reloaded = false;
    float lodBias = -1.0f;
    // Width, height, full screen as 1 or 0, then refresh rate.
    std::vector<int> lastRequest;
};

// ---- QualitySettings ----

TEST(QualitySettings, ResetBuildsTheSixDefaultLevelsWithGoodCurrent)
{
    QualitySettings* quality = Produce<QualitySettings>();
    // Production alone leaves the list empty; the six levels come from Reset.
    EXPECT_TRUE(quality->GetQualitySettings().empty());
    quality->Reset();
    // A hard stop, because the loop below indexes six entries.
    ASSERT_EQ(6u, quality->GetQualitySettings().size());
    EXPECT_EQ(3, quality->GetCurrentIndex());

    // Rows are filled by position, so the member order here must match the columns. "Good" reads
    // as 2 pixel lights, shadows 2, shadow resolution 1, projection 1, 2 cascades and a distance
    // of 40.
    struct Row
    {
        const char* name;
        int pixelLights, shadows, shadowResolution, shadowProjection, cascades;
        float distance;
        int blendWeights, textureQuality, aniso, antiAliasing, vSync;
        bool softParticles, softVegetation;
        float lodBias;
        int maximumLOD, raycastBudget;
    };
    const Row rows[] = {
        {"Fastest", 0, 0, 0, 1, 1, 15.0f, 1, 1, 0, 0, 0, false, false, 0.3f, 0, 4},
        {"Fast", 0, 0, 0, 1, 1, 20.0f, 2, 0, 0, 0, 0, false, false, 0.4f, 0, 16},
        {"Simple", 1, 1, 0, 1, 1, 20.0f, 2, 0, 1, 0, 0, false, false, 0.7f, 0, 64},
        {"Good", 2, 2, 1, 1, 2, 40.0f, 2, 0, 1, 0, 1, false, true, 1.0f, 0, 256},
        {"Beautiful", 3, 2, 2, 1, 2, 70.0f, 4, 0, 2, 2, 1, true, true, 1.5f, 0, 1024},
        {"Fantastic", 4, 2, 2, 1, 4, 150.0f, 4, 0, 2, 2, 1, true, true, 2.0f, 0, 4096},
    };
    for (size_t i = 0; i < 6; ++i)
    {
        const Row& row = rows[i];
        const QualitySettings::QualitySetting& level = quality->GetQualitySettings()[i];
        // Adds the level name to any failure in this pass, since the checks are the same for all
        // rows.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.name, level.name);
        EXPECT_EQ(row.pixelLights, level.pixelLightCount);
        EXPECT_EQ(row.shadows, level.shadows);
        EXPECT_EQ(row.shadowResolution, level.shadowResolution);
        EXPECT_EQ(row.shadowProjection, level.shadowProjection);
        EXPECT_EQ(row.cascades, level.shadowCascades);
        EXPECT_FLOAT_EQ(row.distance, level.shadowDistance);
        EXPECT_EQ(row.blendWeights, level.blendWeights);
        EXPECT_EQ(row.textureQuality, level.textureQuality);
        EXPECT_EQ(row.aniso, level.anisotropicTextures);
        EXPECT_EQ(row.antiAliasing, level.antiAliasing);
        EXPECT_EQ(row.vSync, level.vSyncCount);
        EXPECT_EQ(row.softParticles, level.softParticles);
        EXPECT_EQ(row.softVegetation, level.softVegetation);
        EXPECT_FLOAT_EQ(row.lodBias, level.lodBias);
        EXPECT_EQ(row.maximumLOD, level.maximumLODLevel);
        EXPECT_EQ(row.raycastBudget, level.particleRaycastBudget);
    }
    // The distance of "Good" at index 3, which shows that the getter follows the current index.
    EXPECT_FLOAT_EQ(40.0f, quality->GetCurrentShadowDistance());
    DestroySingleObject(quality);
}

// Puts one bad value at a time into level 0 and checks what the consistency pass makes of it.
// Fields with a set of permitted steps drop to the next lower step, while plain ranges are clamped
// at their ends.
TEST(QualitySettings, ConsistencyNormalisesEveryField)
{
    // Setter and getter are plain function pointers, which lambdas without captures convert to.
    // That lets one table cover fields of different types, with the result compared as int.
    struct Case
    {
        const char* what;
        void (*set)(QualitySettings::QualitySetting&);
        int (*get)(const QualitySettings::QualitySetting&);
        int expected;
    };
    typedef QualitySettings::QualitySetting Q;
    // Antialiasing ends on 0, 2, 4 or 8: 3 becomes 2, 6 becomes 4 and 16 becomes 8. Cascades and
    // blend weights use 1, 2 and 4, so 0 cascades rise to 1. The LOD bias is multiplied by 1000
    // before the cast, because a leftover 0.5 would otherwise be cut to 0 and pass. The raycast
    // budget is the exception and keeps even -5.
    const Case cases[] = {
        {"AA 3 -> 2", [](Q& q) { q.antiAliasing = 3; }, [](const Q& q) { return q.antiAliasing; }, 2},
        {"AA 6 -> 4", [](Q& q) { q.antiAliasing = 6; }, [](const Q& q) { return q.antiAliasing; }, 4},
        {"AA 16 -> 8", [](Q& q) { q.antiAliasing = 16; }, [](const Q& q) { return q.antiAliasing; }, 8},
        {"AA 1 -> 0", [](Q& q) { q.antiAliasing = 1; }, [](const Q& q) { return q.antiAliasing; }, 0},
        {"AA 8 stays", [](Q& q) { q.antiAliasing = 8; }, [](const Q& q) { return q.antiAliasing; }, 8},
        {"cascades 3 -> 2", [](Q& q) { q.shadowCascades = 3; }, [](const Q& q) { return q.shadowCascades; }, 2},
        {"cascades 9 -> 4", [](Q& q) { q.shadowCascades = 9; }, [](const Q& q) { return q.shadowCascades; }, 4},
        {"cascades 0 -> 1", [](Q& q) { q.shadowCascades = 0; }, [](const Q& q) { return q.shadowCascades; }, 1},
        {"blend weights 3 -> 2", [](Q& q) { q.blendWeights = 3; }, [](const Q& q) { return q.blendWeights; }, 2},
        {"blend weights 7 -> 4", [](Q& q) { q.blendWeights = 7; }, [](const Q& q) { return q.blendWeights; }, 4},
        {"pixel lights -2 -> 0", [](Q& q) { q.pixelLightCount = -2; }, [](const Q& q) { return q.pixelLightCount; }, 0},
        {"shadows 5 -> 2", [](Q& q) { q.shadows = 5; }, [](const Q& q) { return q.shadows; }, 2},
        {"resolution -1 -> 0", [](Q& q) { q.shadowResolution = -1; }, [](const Q& q) { return q.shadowResolution; }, 0},
        {"projection 4 -> 1", [](Q& q) { q.shadowProjection = 4; }, [](const Q& q) { return q.shadowProjection; }, 1},
        {"texture quality 12 -> 10", [](Q& q) { q.textureQuality = 12; }, [](const Q& q) { return q.textureQuality; }, 10},
        {"aniso 5 -> 3", [](Q& q) { q.anisotropicTextures = 5; }, [](const Q& q) { return q.anisotropicTextures; }, 3},
        {"vsync 3 -> 2", [](Q& q) { q.vSyncCount = 3; }, [](const Q& q) { return q.vSyncCount; }, 2},
        {"max LOD 9 -> 7", [](Q& q) { q.maximumLODLevel = 9; }, [](const Q& q) { return q.maximumLODLevel; }, 7},
        {"raycast budget untouched", [](Q& q) { q.particleRaycastBudget = -5; },
         [](const Q& q) { return q.particleRaycastBudget; }, -5},
        {"lodBias -1 -> 0", [](Q& q) { q.lodBias = -1.0f; }, [](const Q& q) { return int(q.lodBias * 1000); }, 0},
        {"lodBias 0 stays 0", [](Q& q) { q.lodBias = 0.0f; }, [](const Q& q) { return int(q.lodBias * 1000); }, 0},
        {"shadow distance -3 -> 0", [](Q& q) { q.shadowDistance = -3.0f; },
         [](const Q& q) { return int(q.shadowDistance); }, 0},
    };
    QualitySettings* quality = Produce<QualitySettings>();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Restores the defaults, so a value from the previous case cannot influence this one.
        quality->Reset();
        c.set(quality->GetQualitySettingsForEditing()[0]);
        quality->CheckConsistency();
        EXPECT_EQ(c.expected, c.get(quality->GetQualitySettings()[0]));
    }
    DestroySingleObject(quality);
}

// With no levels stored, index 4 points at nothing. The consistency pass must both supply a level
// and bring the index down to 0. The budget of 256 identifies the level as the default "Good" and
// not just one of that name.
TEST(QualitySettings, EmptyStoredListEndsWithGoodAlone)
{
    QualitySettings* quality = Produce<QualitySettings>();
    quality->SetCurrentIndexForTesting(4);
    quality->CheckConsistency();
    ASSERT_EQ(1u, quality->GetQualitySettings().size());
    EXPECT_EQ("Good", quality->GetCurrent().name);
    EXPECT_EQ(256, quality->GetCurrent().particleRaycastBudget);
    EXPECT_EQ(0, quality->GetCurrentIndex());
    DestroySingleObject(quality);
}

// Left open for an awakening without the consistency pass: the index would be -1 and the current
// level unreadable. The manager takes the default "Good" level instead.
TEST(QualitySettings, AwakeningWithAnEmptyListFallsBackToGood)
{
    // An empty store, so no preference takes part in choosing the level.
    TestPrefsStore prefs;
    RecordingServices services;
    QualitySettings* quality = Produce<QualitySettings>();
    quality->AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_EQ(1u, quality->GetQualitySettings().size());
    EXPECT_EQ(0, quality->GetCurrentIndex());
    EXPECT_EQ("Good", quality->GetCurrent().name);
    // The anisotropic mode of "Good" is 1. Its arrival at the services shows that awakening also
    // applied the level and did not merely add it.
    EXPECT_EQ(1, services.aniso);
    DestroySingleObject(quality);
}

// A stored preference overrides the serialized index and is clamped to the list: with six levels,
// 7 becomes 5 and -1 becomes 0. Without one, the serialized index 2 is kept, and the 0 in that row
// is not used.
TEST(QualitySettings, PreferencePicksTheLevelWithinTheList)
{
    struct Case
    {
        bool stored;
        int value;
        int expected;
    };
    const Case cases[] = {{true, 7, 5}, {true, -1, 0}, {false, 0, 2}, {true, 1, 1}, {true, 5, 5}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.stored << " " << c.value);
        // A new store for each case, so no value stays behind from the one before. It is removed
        // at the end of the pass, after the settings object has been destroyed.
        TestPrefsStore prefs;
        if (c.stored)
            prefs.ints["MirelGraphicsQuality"] = c.value;
        QualitySettings* quality = Produce<QualitySettings>();
        quality->Reset();
        // Set after Reset, which makes 3 current. Since 2 is not the default, a kept index can be
        // told from a reset one.
        quality->SetCurrentIndexForTesting(2); // the serialized index
        quality->CheckConsistency();
        quality->AwakeFromLoad(kDefaultAwakeFromLoad);
        EXPECT_EQ(c.expected, quality->GetCurrentIndex());
        DestroySingleObject(quality);
    }
}

TEST(QualitySettings, ApplyHandsTheLevelToTexturesAndLOD)
{
    // Has to be installed before ApplySettings, which reports to whatever services are current.
    RecordingServices services;
    QualitySettings* quality = Produce<QualitySettings>();
    quality->Reset();
    quality->SetCurrentIndexForTesting(0); // Fastest
    // "Fastest" has a maximum LOD level of 0, so the 2 expected below can only come from this
    // call.
    quality->SetStrippedMaximumLODLevel(2);
    quality->ApplySettings(-1, false);
    EXPECT_EQ(0, services.aniso);
    // The texture quality of "Fastest" is 1, the one default level where it is not 0.
    EXPECT_EQ(1, services.textureLimit);
    EXPECT_TRUE(services.reloaded);
    EXPECT_FLOAT_EQ(0.3f, services.lodBias);
    EXPECT_EQ(2, services.maximumLOD); // the stripped level wins while the world plays
    // The display flag passed above is false, so the screen is left alone.
    EXPECT_EQ(0, services.requests);

    // Without a LOD group manager nothing is handed to it.
    RecordingServices noLOD;
    // This instance replaced the first one as the current services when it was constructed, so the
    // next call reports here.
    noLOD.hasLOD = false;
    quality->ApplySettings(-1, false);
    EXPECT_EQ(-1, noLOD.maximumLOD);
    EXPECT_FLOAT_EQ(-1.0f, noLOD.lodBias);
    // Shows that the level was applied after all, so the two untouched LOD values are not the
    // result of a call that did nothing.
    EXPECT_EQ(1, noLOD.textureLimit);
    DestroySingleObject(quality);
}

// The first argument of ApplySettings is the index of the level being left, and the second allows
// display changes. A request needs that flag and a difference in antialiasing or vsync between the
// two levels.
TEST(QualitySettings, ScreenIsReRequestedOnlyWhenMultisamplingOrVSyncChange)
{
    RecordingServices services;
    QualitySettings* quality = Produce<QualitySettings>();
    quality->Reset();
    std::vector<QualitySettings::QualitySetting>& levels = quality->GetQualitySettingsForEditing();
    // A copy of level 0 has the same antialiasing and vsync, so the bias changed next is the one
    // difference between the two.
    levels[1] = levels[0];
    levels[1].lodBias = 0.9f; // differs only in LOD bias
    quality->SetCurrentIndexForTesting(1);
    quality->ApplySettings(0, true);
    EXPECT_EQ(0, services.requests);

    quality->SetCurrentIndexForTesting(4); // Beautiful: 2 samples and vsync 1
    quality->ApplySettings(3, false);      // display flag clear
    EXPECT_EQ(0, services.requests);
    // Both levels have vsync 1, while antialiasing goes from 0 to 2, so multisampling alone
    // triggers this request.
    quality->ApplySettings(3, true);       // Good -> Beautiful: multisampling differs
    EXPECT_EQ(1, services.requests);
    // No resolution is pending, so the current 1024 by 768 is asked for again, in full screen and
    // at 60.
    EXPECT_EQ((std::vector<int>{1024, 768, 1, 60}), services.lastRequest);

    services.requestedWidth = 800; // a pending request's width is kept
    quality->SetCurrentIndexForTesting(3);
    // Antialiasing is 0 in both levels and vsync goes from 0 to 1, so this covers the other
    // trigger on its own.
    quality->ApplySettings(0, true); // Fastest -> Good: vsync differs
    EXPECT_EQ(2, services.requests);
    // Width and height are chosen separately: the pending 800 is kept, while the height has no
    // pending value and stays at the current 768.
    EXPECT_EQ((std::vector<int>{800, 768, 1, 60}), services.lastRequest);
    DestroySingleObject(quality);
}

// Pins down the stored layout and then reads the record into a second object. Renaming or moving a
// field breaks the first half; reading in another order than writing shows up as mismatches in the
// second.
TEST(QualitySettings, TransferOrderAndMetaFlags)
{
    QualitySettings* quality = Produce<QualitySettings>();
    quality->Reset();
    ContainerRecordingTransfer writer;
    quality->Transfer(writer);
    EXPECT_EQ((std::vector<std::string>{"m_CurrentQuality", "m_QualitySettings", "m_StrippedMaximumLODLevel"}),
              writer.NamesAtDepth(0));
    EXPECT_EQ(0x800, writer.Find("m_CurrentQuality")->metaFlags);
    EXPECT_EQ(0, writer.Find("m_StrippedMaximumLODLevel")->metaFlags);
    EXPECT_EQ(0x801, writer.Find("softVegetation")->metaFlags);
    EXPECT_EQ(0x800, writer.Find("softParticles")->metaFlags);
    // The list is at depth 0, its elements at depth 1 and the fields of a level at depth 2.
    const std::vector<std::string> recordFields = writer.NamesAtDepth(2);
    // The 17 names of the first level are cut out below, so there must be at least that many;
    // further levels may add more.
    ASSERT_GE(recordFields.size(), 17u);
    EXPECT_EQ((std::vector<std::string>{"name", "pixelLightCount", "shadows", "shadowResolution", "shadowProjection",
                                        "shadowCascades", "shadowDistance", "blendWeights", "textureQuality",
                                        "anisotropicTextures", "antiAliasing", "softParticles", "softVegetation",
                                        "vSyncCount", "lodBias", "maximumLODLevel", "particleRaycastBudget"}),
              std::vector<std::string>(recordFields.begin(), recordFields.begin() + 17));

    // Not reset, so its list starts empty and the levels found after the transfer come from the
    // record.
    QualitySettings* loaded = Produce<QualitySettings>();
    ContainerRecordingTransfer reader = ContainerRecordingTransfer::Reader(writer.Fields());
    loaded->Transfer(reader);
    EXPECT_TRUE(reader.Mismatches().empty());
    ASSERT_EQ(6u, loaded->GetQualitySettings().size());
    EXPECT_EQ(3, loaded->GetCurrentIndex());
    EXPECT_EQ("Fantastic", loaded->GetQualitySettings()[5].name);
    EXPECT_EQ(4096, loaded->GetQualitySettings()[5].particleRaycastBudget);
    DestroySingleObject(loaded);
    DestroySingleObject(quality);
}

// ---- BuildSettings ----

TEST(BuildSettings, NewObjectDefaultsAndPackedVersion)
{
    // The packed value can be followed digit by digit: "3.5.3a1" gives 03, 5 and 3, then 4 for the
    // letter a and 001 for the number after it. "1.6.0" has no suffix and gets 8 and 000 in those
    // places.
    BuildSettings* build = Produce<BuildSettings>();
    EXPECT_TRUE(build->levels.empty());
    EXPECT_TRUE(build->runtimeClassHashes.empty());
    EXPECT_TRUE(build->enableDynamicBatching);
    EXPECT_TRUE(build->isDebugBuild);
    EXPECT_TRUE(build->usesOnMouseEvents);
    EXPECT_EQ("1.6.0", build->m_Version);
    EXPECT_EQ(0x01608000, build->GetPackedBuildVersion());

    build->m_Version = "3.5.3a1";
    // The new version text goes through an awakening before the packed form is asked for.
    build->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(0x03534001, build->GetPackedBuildVersion());
    DestroySingleObject(build);
}

// The first level lives in "mainData" and level n in the file numbered n - 1, so index 2 is
// "level1". An index outside the list gives an empty string for both the file and the name.
TEST(BuildSettings, LevelsLiveInMainDataThenLevelFiles)
{
    BuildSettings* build = Produce<BuildSettings>();
    build->levels = {"Assets/Menu.scene", "Assets/Play.scene", "Assets/End.scene"};
    build->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(3, build->GetLevelCount());
    EXPECT_EQ("mainData", build->GetLevelDataFile(0));
    EXPECT_EQ("level0", build->GetLevelDataFile(1));
    EXPECT_EQ("level1", build->GetLevelDataFile(2));
    EXPECT_EQ("", build->GetLevelDataFile(-1));
    EXPECT_EQ("", build->GetLevelDataFile(3));
    // The level name is the path without folder and extension: "Assets/End.scene" becomes "End".
    EXPECT_EQ("End", build->GetLevelName(2));
    EXPECT_EQ("", build->GetLevelName(3));
    // The search ignores case but compares the bare name, which is why the full path two lines
    // below is not found.
    EXPECT_EQ(1, build->GetLevelIndexByName("play"));
    EXPECT_EQ(0, build->GetLevelIndexByName("MENU"));
    EXPECT_EQ(-1, build->GetLevelIndexByName("Assets/Play.scene"));
    EXPECT_EQ(-1, build->GetLevelIndexByName("Credits"));
    DestroySingleObject(build);
}

TEST(BuildSettings, EmptyLevelListBecomesOneUnnamedLevelInMainData)
{
    BuildSettings* build = Produce<BuildSettings>();
    // Awakening adds the one level; a newly produced object has none.
    build->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(1, build->GetLevelCount());
    EXPECT_EQ("mainData", build->GetLevelDataFile(0));
    EXPECT_EQ("", build->GetLevelName(0));
    DestroySingleObject(build);
}

TEST(BuildSettings, TransferOrderRoundTripsLevelsAndHashes)
{
    BuildSettings* build = Produce<BuildSettings>();
    build->levels = {"A.scene", "B.scene"};
    // The first hash has its top bit set, so the round trip also covers a value beyond the signed
    // 32-bit range.
    build->runtimeClassHashes = {{4, 0xDEADBEEFu}, {1, 7u}};
    // The opposite of the default, so the loaded object can have it from the record alone.
    build->isDebugBuild = false;
    ContainerRecordingTransfer writer;
    build->Transfer(writer);
    EXPECT_EQ((std::vector<std::string>{"levels", "enableDynamicBatching", "isDebugBuild", "usesOnMouseEvents",
                                        "m_Version", "runtimeClassHashes"}),
              writer.NamesAtDepth(0));

    BuildSettings* loaded = Produce<BuildSettings>();
    ContainerRecordingTransfer reader = ContainerRecordingTransfer::Reader(writer.Fields());
    loaded->Transfer(reader);
    EXPECT_TRUE(reader.Mismatches().empty());
    EXPECT_EQ(build->levels, loaded->levels);
    EXPECT_EQ(build->runtimeClassHashes, loaded->runtimeClassHashes);
    EXPECT_FALSE(loaded->isDebugBuild);
    DestroySingleObject(loaded);
    DestroySingleObject(build);
}

// ---- PlayerSettings ----

TEST(PlayerSettings, NewObjectHasTheStoredDefaults)
{
    // The test calls neither Reset nor AwakeFromLoad, so these are the values the object has
    // straight after production. Settings missing from stored data would keep them.
    PlayerSettings* player = Produce<PlayerSettings>();
    EXPECT_EQ("com.Company.ProductName", player->iPhoneBundleIdentifier);
    EXPECT_TRUE(player->companyName.empty());
    EXPECT_TRUE(player->productName.empty());
    EXPECT_EQ(2, player->targetDevice);
    EXPECT_EQ(1, player->targetGlesGraphics);
    EXPECT_EQ(60, player->accelerometerFrequency);
    EXPECT_EQ(1024, player->defaultScreenWidth);
    EXPECT_EQ(768, player->defaultScreenHeight);
    EXPECT_EQ(960, player->defaultScreenWidthWeb);
    EXPECT_EQ(600, player->defaultScreenHeightWeb);
    EXPECT_EQ(1, player->m_RenderingPath);
    EXPECT_TRUE(player->m_MTRendering);
    EXPECT_EQ(-1, player->iosShowActivityIndicatorOnLoading);
    EXPECT_TRUE(player->allowedAutorotateToLandscapeLeft);
    EXPECT_TRUE(player->use32BitDisplayBuffer);
    EXPECT_FALSE(player->use24BitDepthBuffer);
    EXPECT_FALSE(player->runInBackground);
    EXPECT_TRUE(player->enableHWStatistics);
    EXPECT_TRUE(player->xboxSkinOnGPU);
    EXPECT_EQ(2, player->macFullscreenMode);
    EXPECT_EQ(-1, player->wiiHio2Usage);
    EXPECT_EQ(1000, player->wiiLoadingScreenPeriod);
    EXPECT_FLOAT_EQ(1.0f, player->wiiLoadingScreenBackground.g);
    EXPECT_TRUE(player->m_SupportedAspectRatios.others);
    // Instance ID 0 means that no cursor is set.
    EXPECT_EQ(0, player->defaultCursor.GetInstanceID());
    DestroySingleObject(player);
}

// Checks the number of fields and samples positions across the list. Adding, removing or moving a
// field shifts the ones behind it, so the count and the indices here need updating together with
// the transfer function.
TEST(PlayerSettings, TransferVisitsTheFieldsInStoredOrder)
{
    PlayerSettings* player = Produce<PlayerSettings>();
    ContainerRecordingTransfer writer;
    player->Transfer(writer);
    const std::vector<std::string> names = writer.NamesAtDepth(0);
    // A hard stop, since the indices below go up to 51.
    ASSERT_EQ(52u, names.size());
    EXPECT_EQ("AndroidProfiler", names[0]);
    EXPECT_EQ("targetResolution", names[4]);
    EXPECT_EQ("defaultCursor", names[8]);
    EXPECT_EQ("defaultScreenWidthWeb", names[12]);
    // The stored name contains spaces and differs from the usual member style; it has to be
    // matched exactly as written.
    EXPECT_EQ("Override IPod Music", names[31]);
    EXPECT_EQ("xboxSpeechDB", names[42]);
    EXPECT_EQ("m_SupportedAspectRatios", names[50]);
    EXPECT_EQ("iPhoneBundleIdentifier", names[51]);
    // Members of several nested values run together in visiting order: a point, a colour, a
    // rectangle and the five aspect ratios. That is why x and y appear twice.
    EXPECT_EQ((std::vector<std::string>{"x", "y", "r", "g", "b", "a", "x", "y", "width", "height", "4:3", "5:4",
                                        "16:10", "16:9", "Others"}),
              writer.NamesAtDepth(1));
    DestroySingleObject(player);
}

// Stored numbers are translated once the field has been read: 2 becomes 0 and 1 becomes 6, while 3
// and 0 stay. The record of a default object serves as a template in which only this number is
// replaced.
TEST(PlayerSettings, StoredTargetResolutionIsMappedAfterTheField)
{
    struct Case
    {
        int stored, inMemory;
    };
    const Case cases[] = {{2, 0}, {1, 6}, {3, 3}, {0, 0}};
    PlayerSettings* source = Produce<PlayerSettings>();
    ContainerRecordingTransfer writer;
    source->Transfer(writer);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        // Works on a copy, so the template stays unchanged for the next case.
        std::vector<RecordedField> stored = writer.Fields();
        for (RecordedField& field : stored)
            if (field.name == "targetResolution")
                field.number = c.stored;
        PlayerSettings* player = Produce<PlayerSettings>();
        ContainerRecordingTransfer reader = ContainerRecordingTransfer::Reader(stored);
        player->Transfer(reader);
        EXPECT_TRUE(reader.Mismatches().empty());
        EXPECT_EQ(c.inMemory, player->targetResolution);
        DestroySingleObject(player);
    }
    // Writing stores the value first, then maps it in memory.
    source->targetResolution = 1;
    // Transfer also changes the object when writing: the record receives 1, and the object holds 6
    // afterwards.
    ContainerRecordingTransfer second;
    source->Transfer(second);
    EXPECT_EQ(1, int(second.Find("targetResolution")->number));
    EXPECT_EQ(6, source->targetResolution);
    DestroySingleObject(source);
}

// Global because the receiver is a plain function pointer and has nowhere to carry a list of its
// own.
std::vector<std::string> g_Renames;
void RecordRename(const char* type, const char* oldName, const char* newName)
{
    // Other classes declare renames of their own; this suite checks the player settings'.
    if (std::string(type) != "PlayerSettings")
        return;
    g_Renames.push_back(std::string(type) + ":" + oldName + "->" + newName);
}

// Covers both moments of a declaration: renames made during class registration reach a receiver
// that is installed later, and a repeated registration with the receiver in place passes nothing
// on.
TEST(PlayerSettings, RenamesOfTheWebScreenSizeReachTheSerializer)
{
    // Class registration has run: the renames wait for a receiver and are handed over on install.
    g_Renames.clear();
    // Installing the receiver is what delivers the waiting renames, so the list has to be cleared
    // before this line and not after it.
    ScopedSlot receiver(&GetTransferNameConversionReceiver, &SetTransferNameConversionReceiver, &RecordRename);
    // Other classes declare renames of their own; these are the player settings' ones.
    g_Renames.erase(std::remove_if(g_Renames.begin(), g_Renames.end(),
                                   [](const std::string& rename) { return rename.compare(0, 15, "PlayerSettings:") != 0; }),
                    g_Renames.end());
    // Compared as a whole list, so the order counts too: width before height.
    const std::vector<std::string> expected = {"PlayerSettings:defaultWebScreenWidth->defaultScreenWidthWeb",
                                               "PlayerSettings:defaultWebScreenHeight->defaultScreenHeightWeb"};
    EXPECT_EQ(expected, g_Renames);

    // Registering again (after a clean-up) declares nothing twice.
    g_Renames.clear();
    PlayerSettings::PostInitializeClass();
    EXPECT_TRUE(g_Renames.empty());
    size_t declared = 0;
    // Looks at the declared list itself, since a duplicate could be stored there without reaching
    // the receiver.
    for (const TransferNameConversion& conversion : GetDeclaredTransferNameConversions())
        declared += std::string(conversion.typeName) == "PlayerSettings" ? 1 : 0;
    EXPECT_EQ(2u, declared);
}

// Two of the orientation flags are cleared, which must turn off exactly entries 1 and 3. Values
// outside 0 to 3 count as not allowed and log one error.
TEST(PlayerSettings, OrientationsAndTheirRangeError)
{
    PlayerSettings* player = Produce<PlayerSettings>();
    player->allowedAutorotateToPortraitUpsideDown = false;
    player->allowedAutorotateToLandscapeLeft = false;
    const bool expected[] = {true, false, true, false};
    for (int orientation = 0; orientation < 4; ++orientation)
        EXPECT_EQ(expected[orientation], player->IsOrientationAllowed(orientation)) << orientation;
    const int outOfRange[] = {4, -1};
    for (int orientation : outOfRange)
    {
        // A new capture for each value, so the check for exactly one error counts this call alone.
        LogCapture capture;
        EXPECT_FALSE(player->IsOrientationAllowed(orientation));
        EXPECT_TRUE(capture.ExactlyOneError("orientation out of range"));
    }
    DestroySingleObject(player);
}

TEST(PlayerSettings, ConsistencyClampsRenderingPathAndColorSpace)
{
    struct Case
    {
        int path, space, expectedPath, expectedSpace;
    };
    // Rendering paths are held to 0 to 2 and colour spaces to 0 to 1: the pair 5, 3 becomes 2, 1,
    // negative values become 0, and 1, 1 is left as it is.
    const Case cases[] = {{5, 3, 2, 1}, {-1, -4, 0, 0}, {1, 1, 1, 1}};
    PlayerSettings* player = Produce<PlayerSettings>();
    for (const Case& c : cases)
    {
        player->m_RenderingPath = c.path;
        player->m_ActiveColorSpace = c.space;
        player->CheckConsistency();
        EXPECT_EQ(c.expectedPath, player->m_RenderingPath);
        EXPECT_EQ(c.expectedSpace, player->m_ActiveColorSpace);
    }
    DestroySingleObject(player);
}

// The support query is a plain function without arguments, so the test passes its answer through
// this global.
bool g_SRGB = false;
bool ReportSRGB()
{
    return g_SRGB;
}

// On awakening the stored space 1 is taken if the device supports sRGB and becomes 0 if it does
// not. Once a space has been decided, a later awakening does not replace it, as the third case
// shows.
TEST(PlayerSettings, ColorSpaceFollowsTheDeviceAndIsSetOnlyOnce)
{
    struct Case
    {
        bool deviceHasSRGB;
        int alreadySet, stored, expected;
    };
    const Case cases[] = {
        {false, kColorSpaceUndecided, 1, 0},
        {true, kColorSpaceUndecided, 1, 1},
        {true, 0, 1, 0}, // a space decided before stays
    };
    // The active space outlives this test, so it is saved here and put back at the end.
    const int before = GetActiveColorSpace();
    PlayerSettings* player = Produce<PlayerSettings>();
    {
        ScopedSlot query(&GetGraphicsSRGBSupportQuery, &SetGraphicsSRGBSupportQuery, &ReportSRGB);
        for (const Case& c : cases)
        {
            g_SRGB = c.deviceHasSRGB;
            // Needed in every pass: the space decided by one case would otherwise block the next.
            SetActiveColorSpace(c.alreadySet);
            player->m_ActiveColorSpace = c.stored;
            player->AwakeFromLoad(kDefaultAwakeFromLoad);
            EXPECT_EQ(c.expected, GetActiveColorSpace());
        }
    }
    {
        ScopedSlot noDevice(&GetGraphicsSRGBSupportQuery, &SetGraphicsSRGBSupportQuery, nullptr);
        // The last case stored 1, so the 0 here comes from the absent query and not from the
        // setting.
        EXPECT_EQ(0, player->GetDesiredColorSpace()); // no device: gamma
    }
    SetActiveColorSpace(before);
    DestroySingleObject(player);
}

// Written by the hook below, which has no other way to hand its arguments to the test.
Object* g_Cursor = nullptr;
Vector2f g_Hotspot;
void RecordCursor(Object* texture, const Vector2f& hotspot)
{
    g_Cursor = texture;
    g_Hotspot = hotspot;
}

// The same start-up step runs with no cursor, with an object of the wrong class and with a
// texture. The hook must be called in the last case alone.
TEST(PlayerSettings, GraphicsStartInstallsATextureCursorOnly)
{
    PlayerSettings* player = Produce<PlayerSettings>();
    // InitializeGraphicsClass is static and takes no object, so the player settings have to be
    // reachable through the manager table.
    SetGameManager(kPlayerSettings, player);
    ScopedSlot cursor(&GetDefaultCursorHook, &SetDefaultCursorHook, &RecordCursor);
    Object* texture = Object::Produce(28, 0, kMemBaseObject, kCreateObjectDefault);
    Object* material = Object::Produce(21, 0, kMemBaseObject, kCreateObjectDefault);

    g_Cursor = nullptr;
    PlayerSettings::InitializeGraphicsClass(); // no cursor named
    EXPECT_EQ(nullptr, g_Cursor);

    // The ID belongs to a live object, so it is the class check that has to turn this one down,
    // not a failed lookup.
    player->defaultCursor.SetInstanceID(material->GetInstanceID());
    PlayerSettings::InitializeGraphicsClass();
    EXPECT_EQ(nullptr, g_Cursor);

    player->defaultCursor.SetInstanceID(texture->GetInstanceID());
    player->cursorHotspot = Vector2f(3.0f, 4.0f);
    PlayerSettings::InitializeGraphicsClass();
    EXPECT_EQ(texture, g_Cursor);
    EXPECT_FLOAT_EQ(4.0f, g_Hotspot.y);

    DestroySingleObject(material);
    DestroySingleObject(texture);
    DestroySingleObject(player);
    // Destroying the settings must also empty their manager entry, or later tests would reach a
    // dead object through it.
    EXPECT_EQ(nullptr, GetPlayerSettingsIfExists());
}
} // namespace
