// A level's render settings, lightmap settings and a light come from their JSON description with
// the fields the classes stream, and read back as written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Runtime/Camera/FlareLayer.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Serialize/ReferenceTablePersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tests/TestSupport/UniqueTempPath.h"
#include "Tools/DataBuilder/DataBuilder.h"

namespace fs = std::filesystem;

TEST(DataBuilderLighting, RenderSettingsLightmapSettingsAndALightReadBackAsDescribed)
{
    fs::path folder = UniqueTempPath("databuilder-lighting");
    fs::remove_all(folder);
    fs::create_directories(folder / "in");
    std::ofstream(folder / "in" / "level.json") << R"({"output": "level0", "objects": [
        {"name": "RenderSettings", "class": "RenderSettings", "localID": 2, "fields": {
            "m_Fog": true, "m_FogMode": 1, "m_FogColor": {"r": 0.1, "g": 0.2, "b": 0.3, "a": 1},
            "m_LinearFogStart": 4, "m_LinearFogEnd": 40, "m_AmbientLight": {"r": 0.3, "g": 0.3, "b": 0.4, "a": 1}}},
        {"name": "LightmapSettings", "class": "LightmapSettings", "localID": 3, "fields": {
            "m_LightmapsMode": 2, "m_UseDualLightmapsInForward": true}},
        {"name": "Sun", "class": "Light", "localID": 4, "fields": {
            "m_Type": 1, "m_Color": {"r": 1, "g": 0.9, "b": 0.8, "a": 1}, "m_Intensity": 0.7,
            "m_Shadows": {"m_Type": 0, "m_Strength": 0.5}, "m_RenderMode": 1, "m_CullingMask": {"m_Bits": 255},
            "m_Lightmapping": 0}}]})";
    DataBuilder builder;
    ASSERT_TRUE(builder.BuildFolder((folder / "in").string(), (folder / "out").string())) << builder.Error();

    SerializedFile file;
    ASSERT_TRUE(file.InitializeRead((folder / "out" / "level0").string(), SerializedFile::kFileCacheBlockSize, 4, 0));
    ReferenceTablePersistentManager references;
    // Ties each local ID to the instance ID 22000 + 2 * localID: 2 becomes 22004, 3 becomes 22006
    // and 4 becomes 22008. The ReadObject calls below pass the same numbers, so a change here must
    // be made there too.
    for (int localID : {2, 3, 4})
        references.Add(22000 + 2 * localID, 0, localID);

    RenderSettings* settings = dynamic_pptr_cast<RenderSettings>(file.ReadObject(2, 22004, kCreateObjectDefault, true));
    // The cast gives null for an object of another class, so this checks the class as well as the
    // read. It is an ASSERT because the lines after it use the pointer.
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->GetUseFog());
    EXPECT_EQ(1, settings->GetFogMode());
    // The description's decimals are stored as floats and 0.2 has no exact form, hence the float
    // comparisons here and below.
    EXPECT_FLOAT_EQ(0.2f, settings->GetFogColor().g);
    EXPECT_FLOAT_EQ(40.0f, settings->GetLinearFogEnd());
    EXPECT_FLOAT_EQ(0.4f, settings->GetAmbientLight().b);
    EXPECT_FLOAT_EQ(0.01f, settings->GetFogDensity()) << "fields left out keep the defaults";

    LightmapSettings* lightmaps = dynamic_pptr_cast<LightmapSettings>(file.ReadObject(3, 22006, kCreateObjectDefault, true));
    ASSERT_NE(lightmaps, nullptr);
    // The description gives mode 2 and sets the forward flag to true. The mode comes back
    // unchanged, while the flag reads false under it.
    EXPECT_EQ(2, lightmaps->GetLightmapsMode());
    EXPECT_FALSE(lightmaps->GetUseDualLightmapsInForward()) << "dual in forward needs the dual mode";

    Light* light = dynamic_pptr_cast<Light>(file.ReadObject(4, 22008, kCreateObjectDefault, true));
    ASSERT_NE(light, nullptr);
    // The description gives enums as plain numbers: m_Type 1 is directional here, m_RenderMode 1
    // is important and m_Lightmapping 0 is realtime only. Renumbering one of these enums would
    // change what existing descriptions mean.
    EXPECT_EQ(kLightDirectional, light->GetType());
    EXPECT_FLOAT_EQ(0.9f, light->GetColor().g);
    EXPECT_FLOAT_EQ(0.7f, light->GetIntensity());
    EXPECT_FLOAT_EQ(0.5f, light->GetShadowSettings().m_Strength);
    // m_Shadows is given with a type and a strength but no bias. The 0.05 shows that a struct
    // described in part keeps its defaults for the rest, just as the range of 10 below does for
    // the light itself.
    EXPECT_FLOAT_EQ(0.05f, light->GetShadowSettings().m_Bias);
    EXPECT_EQ(kLightRenderModeImportant, light->GetRenderMode());
    // 255 sets the lowest eight bits, so the mask covers layers 0 to 7.
    EXPECT_EQ(255u, light->GetCullingMask());
    EXPECT_EQ(kLightmappingRealtimeOnly, light->GetLightmapping());
    EXPECT_FLOAT_EQ(10.0f, light->GetRange());

    // The test destroys the objects it read. The casts give the list one element type, which the
    // loop over a braced list needs.
    for (Object* object : {static_cast<Object*>(settings), static_cast<Object*>(lightmaps), static_cast<Object*>(light)})
        DestroySingleObject(object);
}

// Builds one level twice: first as written, to follow the flare reference and the shadow values
// through to the loaded light, then with one word of the flare script spoiled, to see the build
// refused.
TEST(DataBuilderLighting, ShadowsHalosAndFlaresComeFromTheDescriptionAndABadFlareStopsTheBuild)
{
    fs::path folder = UniqueTempPath("databuilder-effects");
    fs::remove_all(folder);
    fs::create_directories(folder / "in");
    const char* const level = R"({"output": "level0", "objects": [
        {"name": "HaloManager", "class": "HaloManager", "localID": 2},
        {"name": "Sun Flare", "class": "TextAsset", "localID": 3, "fields": {"m_Name": "Sun Flare",
            "m_Script": "texture Sun\nlayout 1\nelement 0 0 20 1 1 1 1 l\nelement 3 1.5 6 1 0.5 0.2 1 rf\n"}},
        {"name": "Lamp", "class": "Light", "localID": 4, "fields": {
            "m_Type": 2, "m_DrawHalo": true, "m_Flare": {"ref": "Sun Flare"},
            "m_Shadows": {"m_Type": 2, "m_Strength": 0.8, "m_Bias": 0.1, "m_Resolution": 3}}},
        {"name": "Flares", "class": "FlareLayer", "localID": 5, "fields": {"m_Enabled": 1}}]})";
    std::ofstream(folder / "in" / "level.json") << level;
    DataBuilder builder;
    ASSERT_TRUE(builder.BuildFolder((folder / "in").string(), (folder / "out").string())) << builder.Error();

    SerializedFile file;
    ASSERT_TRUE(file.InitializeRead((folder / "out" / "level0").string(), SerializedFile::kFileCacheBlockSize, 4, 0));
    ReferenceTablePersistentManager references;
    for (int localID : {2, 3, 4, 5})
        references.Add(22000 + 2 * localID, 0, localID);
    Object* halos = file.ReadObject(2, 22004, kCreateObjectDefault, true);
    // Only the class matters for this object and for the flare layer, so the class ID is compared
    // without a cast. These are EXPECTs that test for null first, so a failed read still lets the
    // test go on.
    EXPECT_TRUE(halos && halos->GetClassID() == HaloManager::GetClassIDStatic());
    Object* flare = file.ReadObject(3, 22006, kCreateObjectDefault, true);
    Light* light = dynamic_pptr_cast<Light>(file.ReadObject(4, 22008, kCreateObjectDefault, true));
    ASSERT_NE(light, nullptr);
    EXPECT_TRUE(light->GetDrawHalo());
    EXPECT_EQ(2, light->GetShadows());
    EXPECT_FLOAT_EQ(0.8f, light->GetShadowSettings().m_Strength);
    EXPECT_FLOAT_EQ(0.1f, light->GetShadowSettings().m_Bias);
    EXPECT_EQ(3, light->GetShadowSettings().m_Resolution);
    // The description names the flare by its object name. The builder turns that into local ID 3,
    // and loading turns local ID 3 into 22000 + 2 * 3 = 22006, so this one number checks both
    // steps.
    EXPECT_EQ(22006, light->GetFlareInstanceID());
    Object* layer = file.ReadObject(5, 22010, kCreateObjectDefault, true);
    EXPECT_TRUE(layer && layer->GetClassID() == FlareLayer::GetClassIDStatic());
    // Some of these may be null after a failed read, hence the test before each is destroyed.
    for (Object* object : {halos, flare, static_cast<Object*>(light), layer})
        if (object)
            DestroySingleObject(object);

    // A flare description that does not read stops the build with the light, the field and the line.
    std::string broken = level;
    // Swaps the 8 characters of "layout 1" for a text of the same length whose value is no number.
    // The level text must keep these exact words: if they were not found, replace would throw.
    broken.replace(broken.find("layout 1"), 8, "layout x");
    std::ofstream(folder / "in" / "level.json") << broken;
    // Replacing level.json leaves the rest of the input as it was, so the spoiled word is the one
    // difference from the build that passed. A new builder and a second output folder keep the two
    // results apart.
    DataBuilder refusing;
    EXPECT_FALSE(refusing.BuildFolder((folder / "in").string(), (folder / "out2").string()));
    EXPECT_NE(std::string::npos,
              refusing.Error().find("field 'm_Flare': the flare description 'Sun Flare' line 2: bad values for 'layout'"))
        << refusing.Error();
}
