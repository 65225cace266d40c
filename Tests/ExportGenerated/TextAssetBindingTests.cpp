// MirelEngine.TextAsset through its internal calls: text ends at the first zero byte, bytes hold
// everything, and a destroyed asset raises NullReferenceException.
#include "Tests/ExportGenerated/BindingsTestHost.h"

#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Scripting/ScriptingStrings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Reads a TextAsset property through its managed getter, as a script would. A getter that throws
// leaves its exception in the out parameter and gives null. The parameter is cleared before the
// call, so one variable can serve several reads.
MonoObject* GetProperty(MonoObject* wrapper, const char* name, MonoObject** exception)
{
    MonoClass* klass = mono_class_from_name(EngineImage(), "MirelEngine", "TextAsset");
    MonoProperty* property = klass ? mono_class_get_property_from_name(klass, name) : nullptr;
    EXPECT_NE(property, nullptr) << name;
    if (!property)
        return nullptr;
    *exception = nullptr;
    return mono_runtime_invoke(mono_property_get_get_method(property), wrapper, nullptr, exception);
}

std::string ExceptionClass(MonoObject* exception)
{
    // No exception gives an empty name, so a comparison with an expected class fails instead of
    // reading through null.
    return exception ? mono_class_get_name(mono_object_get_class(exception)) : "";
}
} // namespace

TEST(TextAssetBindings, TextStopsAtTheFirstZeroByteWhileBytesHoldEverything)
{
    TextAsset* asset = dynamic_pptr_cast<TextAsset>(Object::Produce(TextAsset::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(asset, nullptr);
    // The length is given because a constructor from a plain literal would stop at the zero byte.
    // The 11 bytes are 6 for the accented word, whose second letter takes two, 1 zero and 4 for
    // the tail.
    const std::string contents("l\xC3\xA9vel\0tail", 11);
    asset->SetScript(contents);
    MonoObject* wrapper = GetScriptingWrapperForObject(asset);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_STREQ(mono_class_get_name(mono_object_get_class(wrapper)), "TextAsset");

    MonoObject* exception = nullptr;
    MonoObject* text = GetProperty(wrapper, "text", &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(ScriptingStringToStdString(reinterpret_cast<MonoString*>(text)), "l\xC3\xA9vel");

    MonoArray* bytes = reinterpret_cast<MonoArray*>(GetProperty(wrapper, "bytes", &exception));
    EXPECT_EQ(exception, nullptr);
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(mono_array_length(bytes), contents.size());
    EXPECT_EQ(std::memcmp(mono_array_addr_with_size(bytes, 1, 0), contents.data(), contents.size()), 0);

    // Empty contents must still give an array, of length 0, and not null. The wrapper from before
    // is used again, so the getter has to read the asset's current contents.
    asset->SetScript(std::string());
    bytes = reinterpret_cast<MonoArray*>(GetProperty(wrapper, "bytes", &exception));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(mono_array_length(bytes), 0u);

    // A pinned handle keeps the wrapper alive and in place after its asset is gone, because the
    // loop below still calls getters on it.
    const uint32_t handle = mono_gchandle_new(wrapper, true);
    DestroySingleObject(asset);
    for (const char* property : {"text", "bytes"})
    {
        SCOPED_TRACE(property);
        EXPECT_EQ(GetProperty(wrapper, property, &exception), nullptr);
        EXPECT_EQ(ExceptionClass(exception), "NullReferenceException");
    }
    mono_gchandle_free(handle);
}
