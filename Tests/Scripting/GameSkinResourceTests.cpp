// The built-in game skin as the data builder wrote it into the shipped built-in resources: a
// skin behaviour of script GUISkin whose twenty styles come back from the file, every background
// one of the skin's own textures.
#include "Tests/Scripting/ScriptingTestHost.h"

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/ReferenceTablePersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

// Reads the script and then the skin out of the built resource file, and walks the managed skin's
// fields by reflection down to the native GUIStyle behind each style. A reference table set up
// beforehand gives every local ID in the file an instance ID, so a background read from a style
// can be traced back to the texture it names. Only IDs are compared; the textures themselves need
// not be loaded.
TEST(GameSkinResource, TheBuiltSkinHasTwentyStylesWhoseBackgroundsAreItsOwnTextures)
{
    SerializedFile file;
    ASSERT_TRUE(file.InitializeRead(TestDataFolder() + "/../Data/mirel default resources",
                                    SerializedFile::kFileCacheBlockSize, 4, 0))
        << "build the data first (the data target)";
    ReferenceTablePersistentManager references;
    // Local IDs map to instance IDs in steps of two: 11000 becomes 70000, 11001 becomes 70002 and
    // 11026 becomes 70052. The script follows at 70054.
    const int kBase = 70000;
    std::map<int, int> textureOfInstance; // instance ID -> local ID 11001-11026
    for (int localID = 11000; localID <= 11026; ++localID)
    {
        references.Add(kBase + 2 * (localID - 11000), 0, localID);
        // 11000 is the skin itself, so it is left out of the map of allowed backgrounds.
        if (localID > 11000)
            textureOfInstance[kBase + 2 * (localID - 11000)] = localID;
    }
    const int scriptInstance = kBase + 2 * 27;
    references.Add(scriptInstance, 0, 12001);

    LogCapture log;
    // The script is read and awakened before the skin, whose script reference resolves to this
    // instance ID.
    MonoScript* script = dynamic_pptr_cast<MonoScript>(file.ReadObject(12001, scriptInstance, kCreateObjectDefault, true));
    ASSERT_NE(nullptr, script);
    script->AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_NE(nullptr, script->GetClass()) << script->GetScriptFullClassName();
    EXPECT_EQ("MirelEngine.GUISkin", script->GetScriptFullClassName());
    MonoBehaviour* skin = dynamic_pptr_cast<MonoBehaviour>(file.ReadObject(11000, kBase, kCreateObjectDefault, true));
    ASSERT_NE(nullptr, skin);
    EXPECT_EQ(script, skin->GetScript());
    MonoObject* instance = skin->GetInstance();
    ASSERT_NE(nullptr, instance);

    // Every GUIStyle field of the skin, with its native record.
    MonoClass* klass = mono_object_get_class(instance);
    MonoClass* styleClass = mono_class_from_name(mono_class_get_image(klass), "MirelEngine", "GUIStyle");
    ASSERT_NE(nullptr, styleClass);
    std::set<std::string> names;
    std::set<int> used;
    int styles = 0, backgrounds = 0;
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
    {
        if (mono_class_from_mono_type(mono_field_get_type(field)) != styleClass || (mono_field_get_flags(field) & 0x10))
            continue;
        MonoObject* style = nullptr;
        mono_field_get_value(instance, field, &style);
        ASSERT_NE(nullptr, style) << mono_field_get_name(field);
        GUIStyle* native = nullptr;
        // m_Ptr holds the address of the native record, which mono copies unchanged into the
        // pointer.
        mono_field_get_value(style, mono_class_get_field_from_name(styleClass, "m_Ptr"), &native);
        ASSERT_NE(nullptr, native) << mono_field_get_name(field);
        ++styles;
        names.insert(native->m_Name);
        for (const GUIStyleState& state : native->m_States)
            if (state.m_Background != 0)
            {
                ++backgrounds;
                ASSERT_EQ(1u, textureOfInstance.count(state.m_Background))
                    << native->m_Name << ": background " << state.m_Background << " is not one of 11001-11026";
                // The check above must come first: operator[] on an unknown ID would insert a zero
                // entry instead of failing.
                used.insert(textureOfInstance[state.m_Background]);
            }
    }
    EXPECT_EQ(20, styles);
    EXPECT_EQ(20u, names.size()) << "each style under its own name";
    EXPECT_GT(backgrounds, 20);
    // The set ignores repeats, so 26 means that each of 11001 to 11026 is used at least once.
    EXPECT_EQ(26u, used.size()) << "every texture of the skin is some style's background";
    EXPECT_TRUE(log.NothingLogged());

    // The skin goes first, as it refers to the script.
    DestroySingleObject(skin);
    DestroySingleObject(script);
}
