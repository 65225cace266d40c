// The shell against the managed runtime: plug-in external methods of "__Internal" reach the
// native functions registered in the entry-point table, and the display list reaches the managed
// Display class. Runs in its own host, which starts the runtime once.
#include "Classes/DisplayManager.h"
#include "Classes/PluginEntryPoints.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/Thread.h"
#include "Tests/TestSupport/ManagedTestRegistration.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Set by main before the tests run and deleted after them. The helpers use it unchecked, so they
// may be called only from within a test.
MonoManager* s_Manager = nullptr;

int NativeClipcastIsSupported()
{
    return 7;
}

// Doubling proves both directions: 21 must arrive as the argument for 42 to come back.
int NativeStatwiseSetAge(int age)
{
    return age * 2;
}

MonoClass* ShellTestClass(const char* nameSpace, const char* name)
{
    // Image 2 is searched for the test scripts' classes, while the engine's Display class is
    // looked up in image 0. A missing class is recorded as a failure and returned as null, so
    // callers assert before using it.
    MonoClass* klass = mono_class_from_name(s_Manager->GetImage(2), nameSpace, name);
    EXPECT_NE(nullptr, klass) << nameSpace << "." << name;
    return klass;
}

MonoObject* CallStatic(MonoClass* klass, const char* method, void** arguments, int argumentCount)
{
    // The lookup goes by name and parameter count only, so overloads with the same count would not
    // be told apart.
    MonoMethod* handle = mono_class_get_method_from_name(klass, method, argumentCount);
    EXPECT_NE(nullptr, handle) << method;
    if (!handle)
        return nullptr;
    // The runtime hands a managed exception back through this pointer instead of unwinding into
    // native code.
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(handle, nullptr, arguments, &exception);
    EXPECT_EQ(nullptr, exception) << DescribeException(exception);
    return result;
}

template<class T>
T ReadStatic(MonoClass* klass, const char* field)
{
    // Value-initialised, so a missing field yields zero or null rather than an indeterminate
    // value.
    T value{};
    MonoClassField* handle = mono_class_get_field_from_name(klass, field);
    EXPECT_NE(nullptr, handle) << field;
    // Static fields belong to a class within a domain, hence the vtable. The runtime writes
    // straight into value, so T must match the field's size.
    if (handle)
        mono_field_static_get_value(mono_class_vtable(mono_domain_get(), klass), handle, &value);
    return value;
}
} // namespace

TEST(ShellManaged, InternalExternalMethodsReachTheRegisteredNativeFunctions)
{
    ASSERT_TRUE(RegisterPluginEntryPoint("ClipcastIsSupported", reinterpret_cast<void*>(&NativeClipcastIsSupported)));
    ASSERT_TRUE(RegisterPluginEntryPoint("_statwiseSetAge", reinterpret_cast<void*>(&NativeStatwiseSetAge)));
    MonoClass* entryPoints = ShellTestClass("MirelShellTests", "EntryPoints");
    ASSERT_NE(nullptr, entryPoints);
    MonoObject* supported = CallStatic(entryPoints, "CallClipcastIsSupported", nullptr, 0);
    ASSERT_NE(nullptr, supported);
    // The int comes back boxed, so it is unboxed before it is read.
    EXPECT_EQ(7, *static_cast<int*>(mono_object_unbox(supported)));
    int age = 21;
    // The runtime takes value-type arguments by address, so the array holds a pointer to age,
    // which must outlive the call.
    void* arguments[] = {&age};
    MonoObject* doubled = CallStatic(entryPoints, "CallStatwiseSetAge", arguments, 1);
    ASSERT_NE(nullptr, doubled);
    EXPECT_EQ(42, *static_cast<int*>(mono_object_unbox(doubled)));
}

TEST(ShellManaged, AListedNameWithoutANativeHalfFailsInsideTheManagedCall)
{
    MonoClass* entryPoints = ShellTestClass("MirelShellTests", "EntryPoints");
    ASSERT_NE(nullptr, entryPoints);
    // The exception is caught on the managed side and its type name returned as a string, so
    // CallStatic itself sees no exception.
    MonoObject* result = CallStatic(entryPoints, "CallUnregistered", nullptr, 0);
    ASSERT_NE(nullptr, result);
    EXPECT_EQ("EntryPointNotFoundException", ScriptingStringToStdString(reinterpret_cast<MonoString*>(result)));
}

// The engine's own Display class (image 0) keeps the list the shell last gave it.
std::vector<int64_t> ManagedDisplayList()
{
    std::vector<int64_t> screens;
    MonoClass* display = mono_class_from_name(s_Manager->GetImage(0), "MirelEngine", "Display");
    EXPECT_NE(nullptr, display);
    if (!display)
        return screens;
    // A null list reads as no displays. It returns an empty vector, which fails the comparison in
    // the test rather than crashing.
    MonoArray* list = ReadStatic<MonoArray*>(display, "displays");
    MonoClassField* native = mono_class_get_field_from_name(display, "nativeDisplay");
    EXPECT_NE(nullptr, native);
    if (!list || !native)
        return screens;
    for (uintptr_t i = 0; i < mono_array_length(list); ++i)
    {
        // Pointer-sized to match what the runtime copies out of the field, and widened to 64 bits
        // only afterwards.
        intptr_t handle = 0;
        mono_field_get_value(mono_array_get(list, MonoObject*, i), native, &handle);
        screens.push_back(int64_t(handle));
    }
    return screens;
}

TEST(ShellManaged, DisplayListReachesTheManagedDisplayClassOnConnectAndDisconnect)
{
    ShellScreen main;
    main.id = 1;
    main.modeWidth = 64;
    main.modeHeight = 64;
    DisplayManager::Initialize({main});
    // The first list is pushed explicitly. The connect and disconnect below must refresh the
    // managed list on their own.
    DisplayManager::Instance().UpdateDisplayListInMirel();
    EXPECT_EQ(std::vector<int64_t>({1}), ManagedDisplayList());

    ShellScreen external;
    external.id = 0x2a;
    DisplayManager::Instance().ScreenDidConnect(external);
    EXPECT_EQ(std::vector<int64_t>({1, 0x2a}), ManagedDisplayList());
    DisplayManager::Instance().ScreenDidDisconnect(external.id);
    EXPECT_EQ(std::vector<int64_t>({1}), ManagedDisplayList());
    DisplayManager::Release();
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    StartObjectModel();
    RegisterNativeEntryPointsWithRuntime();
    const char* data = std::getenv("MIREL_DATA_PATH");
    // The environment variable takes precedence over the directory built into the test.
    s_Manager = StartManagedTestRuntime(data ? data : MIREL_SHELL_TEST_DATA_DIR, nullptr,
                                        "MirelShellTestScripts.dll");
    // Stops before any test runs, since the helpers would dereference a null manager.
    if (!s_Manager)
    {
        std::fprintf(stderr, "the managed runtime or the shell test scripts did not start\n");
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    // The registered pointer is cleared before the object is deleted, so it never refers to a
    // freed manager, and the runtime is shut down last.
    SetMonoManager(nullptr);
    delete s_Manager;
    CleanupMono();
    return result;
}
