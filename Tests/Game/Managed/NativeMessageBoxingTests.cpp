// The managed values native-message arguments become before they reach a script method: boxed
// integers and floats, strings of their stored length, object arrays of boxed elements, and null
// for the untyped, the unknown and whatever lies deeper than ten levels.
#include "Classes/NativeMessageScriptReceiver.h"
#include "Platform/Shell/NativeMessageQueue.h"
#include "Runtime/ExportGenerated/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Tests/TestSupport/ManagedTestRegistration.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class ManagedRuntimeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_NE(nullptr, StartManagedTestRuntime(MIREL_TEST_DATA, &RegisterInternalCalls,
                                                   "MirelTestScripts.dll"));
    }
};
const ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new ManagedRuntimeEnvironment);

NativeMessageArgument IntArgument(int32_t value)
{
    NativeMessageArgument argument;
    argument.type = kNativeArgumentInt;
    argument.intValue = value;
    return argument;
}

NativeMessageArgument StringArgument(const NativeMessageString& text)
{
    NativeMessageArgument argument;
    argument.type = kNativeArgumentString;
    argument.stringValue = text;
    return argument;
}

std::string StringOf(MonoObject* boxed)
{
    EXPECT_NE(nullptr, boxed);
    if (!boxed)
        return "(null)";
    EXPECT_EQ(mono_get_string_class(), mono_object_get_class(boxed));
    return ScriptingStringToStdString(reinterpret_cast<MonoString*>(boxed));
}

// An array argument holding `depth - 1` further levels of single-element arrays, the innermost
// holding one integer.
NativeMessageArgument NestedArrays(int depth)
{
    NativeMessageArgument argument = IntArgument(7);
    for (int level = 0; level < depth; ++level)
    {
        NativeMessageArgument outer;
        outer.type = kNativeArgumentArray;
        outer.arrayValue.Resize(1);
        outer.arrayValue[0] = argument;
        argument = outer;
    }
    return argument;
}
} // namespace

TEST(NativeMessageBoxing, NumbersBoxAsInt32AndSingle)
{
    MonoObject* boxedInt = BoxNativeMessageArgument(IntArgument(-42));
    ASSERT_NE(nullptr, boxedInt);
    EXPECT_EQ(mono_get_int32_class(), mono_object_get_class(boxedInt));
    EXPECT_EQ(-42, *static_cast<int32_t*>(mono_object_unbox(boxedInt)));

    NativeMessageArgument number;
    number.type = kNativeArgumentFloat;
    number.floatValue = 2.5f;
    MonoObject* boxedFloat = BoxNativeMessageArgument(number);
    ASSERT_NE(nullptr, boxedFloat);
    EXPECT_EQ(mono_get_single_class(), mono_object_get_class(boxedFloat));
    EXPECT_FLOAT_EQ(2.5f, *static_cast<float*>(mono_object_unbox(boxedFloat)));
}

TEST(NativeMessageBoxing, StringsKeepTheirStoredLengthAndAMissingTextIsEmpty)
{
    EXPECT_EQ("{\"level\":3}", StringOf(BoxNativeMessageArgument(StringArgument(NativeMessageString("{\"level\":3}")))));
    // UTF-8 beyond ASCII, and only the stored length of the bytes.
    EXPECT_EQ("gr\xC3\xBC\xC3\x9F", StringOf(BoxNativeMessageArgument(StringArgument(NativeMessageString("gr\xC3\xBC\xC3\x9F" "e", 6)))));
    EXPECT_EQ("", StringOf(BoxNativeMessageArgument(StringArgument(NativeMessageString()))));
    EXPECT_EQ("", StringOf(BoxNativeMessageArgument(StringArgument(NativeMessageString(nullptr)))));
}

TEST(NativeMessageBoxing, UntypedAndUnknownArgumentsAreNull)
{
    for (int32_t type : {int32_t(kNativeArgumentNone), 0, 6, -1})
    {
        SCOPED_TRACE(type);
        NativeMessageArgument argument = IntArgument(5);
        argument.type = type;
        EXPECT_EQ(nullptr, BoxNativeMessageArgument(argument));
    }
}

TEST(NativeMessageBoxing, ArraysBoxEachElementAndKeepNullElements)
{
    NativeMessageArgument array;
    array.type = kNativeArgumentArray;
    array.arrayValue.Resize(3);
    array.arrayValue[0] = IntArgument(1);
    array.arrayValue[1] = StringArgument(NativeMessageString("two"));
    // Element 2 stays as made: untyped.
    MonoObject* boxed = BoxNativeMessageArgument(array);
    ASSERT_NE(nullptr, boxed);
    MonoClass* klass = mono_object_get_class(boxed);
    ASSERT_EQ(1, mono_class_get_rank(klass));
    EXPECT_EQ(mono_get_object_class(), mono_class_get_element_class(klass));
    MonoArray* elements = reinterpret_cast<MonoArray*>(boxed);
    ASSERT_EQ(3u, mono_array_length(elements));
    MonoObject* first = mono_array_get(elements, MonoObject*, 0);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(1, *static_cast<int32_t*>(mono_object_unbox(first)));
    EXPECT_EQ("two", StringOf(mono_array_get(elements, MonoObject*, 1)));
    EXPECT_EQ(nullptr, mono_array_get(elements, MonoObject*, 2));

    NativeMessageArgument empty;
    empty.type = kNativeArgumentArray;
    MonoObject* boxedEmpty = BoxNativeMessageArgument(empty);
    ASSERT_NE(nullptr, boxedEmpty);
    EXPECT_EQ(0u, mono_array_length(reinterpret_cast<MonoArray*>(boxedEmpty)));
}

TEST(NativeMessageBoxing, NestingStopsAtTenLevelsAndTheDepthIsRestoredAfterwards)
{
    // Walks down the single-element arrays; returns how many levels were arrays and what the
    // innermost value was.
    auto walk = [](MonoObject* boxed, int& arrays) {
        arrays = 0;
        while (boxed && mono_class_get_rank(mono_object_get_class(boxed)) == 1)
        {
            ++arrays;
            MonoArray* array = reinterpret_cast<MonoArray*>(boxed);
            EXPECT_EQ(1u, mono_array_length(array));
            boxed = mono_array_get(array, MonoObject*, 0);
        }
        return boxed;
    };
    int arrays = 0;
    // Nine arrays and the integer make ten levels: all of it arrives.
    MonoObject* innermost = walk(BoxNativeMessageArgument(NestedArrays(9)), arrays);
    EXPECT_EQ(9, arrays);
    ASSERT_NE(nullptr, innermost);
    EXPECT_EQ(7, *static_cast<int32_t*>(mono_object_unbox(innermost)));
    // Ten arrays: the eleventh level (the integer) is null, the outer ten are arrays.
    EXPECT_EQ(nullptr, walk(BoxNativeMessageArgument(NestedArrays(10)), arrays));
    EXPECT_EQ(10, arrays);
    EXPECT_EQ(nullptr, walk(BoxNativeMessageArgument(NestedArrays(14)), arrays));
    EXPECT_EQ(10, arrays);
    // A refused level leaves the depth as it found it: a flat value boxes again.
    EXPECT_NE(nullptr, BoxNativeMessageArgument(IntArgument(1)));
}
