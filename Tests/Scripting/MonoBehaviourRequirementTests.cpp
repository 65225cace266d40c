// The attribute scans of script classes: the component types a script requires (and AddComponent
// adding them first), and the edit-mode attribute.
#include "Tests/Scripting/ScriptSceneFixture.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"

#include <algorithm>

namespace
{
std::vector<std::string> RequiredTypeNames(const char* className)
{
    std::vector<std::string> names;
    MonoArray* types = GetRequiredComponentsFromAttributes(TestScriptClass(className));
    if (!types)
        return {"<none>"};
    for (size_t i = 0; i < mono_array_length(types); ++i)
    {
        MonoReflectionType* type = mono_array_get(types, MonoReflectionType*, i);
        names.push_back(type ? mono_class_get_name(mono_class_from_mono_type(mono_reflection_type_get_type(type)))
                             : "null");
    }
    return names;
}

bool IsEditorScript(const char* className)
{
    MonoMethod* check = GetMonoManager().GetCommonClasses().checkIsEditorScript;
    EXPECT_NE(check, nullptr);
    // mono_runtime_invoke takes a reference argument as the object pointer itself, so the
    // System.Type object goes into the array directly, not its address.
    void* arguments[] = {mono_type_get_object(mono_domain_get(), mono_class_get_type(TestScriptClass(className)))};
    MonoObject* exception = nullptr;
    MonoObject* result = check ? mono_runtime_invoke(check, nullptr, arguments, &exception) : nullptr;
    // The check returns a boxed bool, which has to be unboxed before it can be read. A null result
    // counts as false.
    return result && *static_cast<bool*>(mono_object_unbox(result));
}

// A component that is no MonoBehaviour is named after its class ID, so any index can be compared
// as a string.
std::string ScriptClassAt(GameObject& gameObject, int index)
{
    MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(gameObject.GetComponentPtrAtIndex(index));
    return behaviour ? behaviour->GetScriptClassName() : Object::ClassIDToString(gameObject.GetComponentClassIDAtIndex(index));
}
}

TEST(ScriptAttributes, RequiredComponentsComeFromEveryClassOfTheChainUpToMonoBehaviour)
{
    struct Case
    {
        const char* className;
        std::vector<std::string> expected;
        // Set where the order of the attributes is up to the runtime. The names found are then
        // sorted before the comparison, so the expected list must be written in sorted order.
        bool anyOrder;
    };
    const Case cases[] = {
        // One attribute on a direct MonoBehaviour: its three slots as they stand.
        {"NeedsReceiver", {"MessageReceiver", "null", "null"}, false},
        // Two attributes: their non-null types in the order the runtime lists the attributes.
        {"NeedsThree", {"InvokeDriver", "LifeCycleRecorder", "MessageReceiver"}, true},
        // The class's own attribute first, then its base's.
        {"InheritsRequirement", {"InvokeDriver", "MessageReceiver"}, false},
        {"LifeCycleRecorder", {"<none>"}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        std::vector<std::string> names = RequiredTypeNames(c.className);
        if (c.anyOrder)
            std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.expected);
    }
    // A null class is valid input and gives a null array, the same as a class without
    // requirements.
    EXPECT_EQ(GetRequiredComponentsFromAttributes(nullptr), nullptr);
}

TEST(ScriptAttributes, TheEditModeAttributeCountsOnTheClassOrAnyBaseBelowMonoBehaviour)
{
    EXPECT_TRUE(IsEditorScript("EditModeScript"));
    EXPECT_TRUE(IsEditorScript("DerivedFromEditModeScript"));
    EXPECT_FALSE(IsEditorScript("LifeCycleRecorder"));
}

namespace
{
// A fixture name of its own gives these tests their own suite; gtest does not allow TEST and
// TEST_F to share one.
class ScriptRequirements : public ScriptSceneFixture
{
};
}

TEST_F(ScriptRequirements, AddingAScriptAddsTheScriptsItRequiresFirstAndOnlyOnce)
{
    ScriptFor("MessageReceiver");
    GameObject& gameObject = NewGameObject("needs");
    AddScript(gameObject, "NeedsReceiver");
    // Index 0 was there before the script; the required MessageReceiver and then NeedsReceiver
    // follow. This is an ASSERT because the next lines read indices 1 and 2.
    ASSERT_EQ(gameObject.GetComponentCount(), 3);
    EXPECT_EQ(ScriptClassAt(gameObject, 1), "MessageReceiver");
    EXPECT_EQ(ScriptClassAt(gameObject, 2), "NeedsReceiver");
    EXPECT_EQ(Events(), "NeedsReceiver.Awake");

    AddScript(gameObject, "NeedsReceiver");
    // The requirement is already met, so the second call adds one component, not two: the count
    // goes from 3 to 4 and the new script lands at index 3.
    EXPECT_EQ(gameObject.GetComponentCount(), 4);
    EXPECT_EQ(ScriptClassAt(gameObject, 3), "NeedsReceiver");
}
