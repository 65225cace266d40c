// The ScriptFields test scene as the data builder wrote it: a behaviour whose script fields of
// every kind come back from the file, and a write and read of it that gives the same values and
// the same bytes.
#include "Tests/Scripting/ScriptingTestHost.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/IMGUI/RectOffset.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Serialize/ReferenceTablePersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// What the script itself reports of its fields (its Describe method).
std::string Describe(MonoBehaviour* behaviour)
{
    MonoObject* instance = behaviour ? behaviour->GetInstance() : nullptr;
    // A missing behaviour and one without a managed instance both give this marker, so the
    // comparison with the expected text fails and Mono never gets a null object.
    if (!instance)
        return "<no instance>";
    MonoMethod* describe = mono_class_get_method_from_name(mono_object_get_class(instance), "Describe", 0);
    // Mono hands a managed exception back through this pointer. A missing method leaves text null,
    // and both cases end in the same marker.
    MonoObject* exception = nullptr;
    MonoObject* text = describe ? mono_runtime_invoke(describe, instance, nullptr, &exception) : nullptr;
    if (exception || !text)
        return "<Describe failed>";
    return ScriptingStringToStdString(reinterpret_cast<MonoString*>(text));
}
} // namespace

TEST(ScriptFieldsScene, TheBuiltSceneHoldsEveryFieldValueAndRoundTripsThroughWriteAndRead)
{
    SerializedFile file;
    ASSERT_TRUE(file.InitializeRead(TestDataFolder() + "/ScriptFields/level0", SerializedFile::kFileCacheBlockSize, 4, 0))
        << "build the test data first (the data target)";
    ReferenceTablePersistentManager references;
    // Local IDs 2 to 6 become instance IDs 60004 to 60012. The read lambda below must use the same
    // formula, or references between the objects would lead to IDs under which nothing was read.
    for (int localID = 2; localID <= 6; ++localID)
        references.Add(60000 + 2 * localID, 0, localID);
    auto read = [&](int localID) { return file.ReadObject(localID, 60000 + 2 * localID, kCreateObjectDefault, true); };

    LogCapture log;
    MonoScript* script = dynamic_pptr_cast<MonoScript>(read(5));
    ASSERT_NE(script, nullptr);
    // The script is awakened and its class checked before the behaviour is read, because that
    // class defines which script fields the behaviour has.
    script->AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_NE(script->GetClass(), nullptr) << script->GetScriptFullClassName();
    GameObject* truck = dynamic_pptr_cast<GameObject>(read(2));
    Object* transform = read(3);
    GameObject* target = dynamic_pptr_cast<GameObject>(read(4));
    MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(read(6));
    ASSERT_TRUE(truck && transform && target && behaviour);
    EXPECT_EQ(behaviour->GetScript(), script);

    const std::string expected = "3|12.5|Hill Run|Hard|10,20,35|red,fast|target|Ada@1|Bo@2;Cy@3;|1,-2,3.5|True|0.5|17";
    EXPECT_EQ(Describe(behaviour), expected);
    MonoObject* instance = behaviour->GetInstance();
    // The text above shows the reference only as a word, so this checks identity: the wrapper must
    // carry the instance ID of the object read from local ID 4.
    MonoObject* targetField = nullptr;
    mono_field_get_value(instance, mono_class_get_field_from_name(mono_object_get_class(instance), "m_Target"), &targetField);
    EXPECT_EQ(GetInstanceIDFromScriptingWrapper(targetField), target->GetInstanceID());
    MonoObject* margin = nullptr;
    mono_field_get_value(instance, mono_class_get_field_from_name(mono_object_get_class(instance), "m_Margin"), &margin);
    ASSERT_NE(margin, nullptr);
    RectOffset* offsets = nullptr;
    // This copies a native address out of the managed object. The four edges differ, so a swapped
    // pair would fail the comparison.
    mono_field_get_value(margin, mono_class_get_field_from_name(mono_object_get_class(margin), "m_Ptr"), &offsets);
    ASSERT_NE(offsets, nullptr);
    EXPECT_EQ(std::vector<int>({offsets->left, offsets->right, offsets->top, offsets->bottom}), (std::vector<int>{1, 2, 3, 4}));

    // Write the behaviour and read it into a fresh one: the same values, then the same bytes.
    dynamic_array<uint8_t> bytes;
    WriteObjectToVector(*behaviour, bytes, 0);
    MonoBehaviour* copy =
        dynamic_pptr_cast<MonoBehaviour>(Object::Produce(MonoBehaviour::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(copy, nullptr);
    // No script is assigned to the copy here: the reference comes from the bytes, so GetScript is
    // checked as well as the field values.
    copy->Reset();
    ASSERT_TRUE(ReadObjectFromVector(*copy, bytes, 0));
    EXPECT_EQ(copy->GetScript(), script);
    EXPECT_EQ(Describe(copy), expected);
    dynamic_array<uint8_t> again;
    WriteObjectToVector(*copy, again, 0);
    // Sizes are compared first, so memcmp never runs past the shorter buffer.
    EXPECT_TRUE(again.size() == bytes.size() && std::memcmp(again.data(), bytes.data(), bytes.size()) == 0);
    EXPECT_TRUE(log.NothingLogged());

    // The components are destroyed one by one below, so the truck's list is emptied first and
    // holds no pointers to destroyed objects when its turn comes. The script goes last because
    // both behaviours refer to it.
    truck->GetComponentContainerInternal().clear();
    for (Object* object : {static_cast<Object*>(copy), static_cast<Object*>(behaviour), transform, static_cast<Object*>(truck),
                           static_cast<Object*>(target), static_cast<Object*>(script)})
        DestroySingleObject(object);
}
