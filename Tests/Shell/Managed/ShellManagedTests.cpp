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

namespace
{
MonoManager* s_Manager = nullptr;

int NativeClipcastIsSupported()
{
    return 7;
}

int NativeStatwiseSetAge(int age)
{
    return age * 2;
}

MonoClass* ShellTestClass(const char* nameSpace, const char* name)
{
    MonoClass* klass = mono_class_from_name(s_Manager->GetImage(2), nameSpace, name);
    EXPECT_NE(nullptr, klass) << nameSpace << "." << name;
    return klass;
}

MonoObject* CallStatic(MonoClass* klass, const char* method, void** arguments, int argumentCount)
{
    MonoMethod* handle = mono_class_get_method_from_name(klass, method, argumentCount);
    EXPECT_NE(nullptr, handle) << method;
    if (!handle)
        return nullptr;
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(handle, nullptr, arguments, &exception);
    EXPECT_EQ(nullptr, exception) << DescribeException(exception);
    return result;
}

template<class T>
T ReadStatic(MonoClass* klass, const char* field)
{
    T value{};
    MonoClassField* handle = mono_class_get_field_from_name(klass, field);
    EXPECT_NE(nullptr, handle) << field;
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
    EXPECT_EQ(7, *static_cast<int*>(mono_object_unbox(supported)));
    int age = 21;
    void* arguments[] = {&age};
    MonoObject* doubled = CallStatic(entryPoints, "CallStatwiseSetAge", arguments, 1);
    ASSERT_NE(nullptr, doubled);
    EXPECT_EQ(42, *static_cast<int*>(mono_object_unbox(doubled)));
}

TEST(ShellManaged, AListedNameWithoutANativeHalfFailsInsideTheManagedCall)
{
    MonoClass* entryPoints = ShellTestClass("MirelShellTests", "EntryPoints");
    ASSERT_NE(nullptr, entryPoints);
    MonoObject* result = CallStatic(entryPoints, "CallUnregistered", nullptr, 0);
    ASSERT_NE(nullptr, result);
    EXPECT_EQ("EntryPointNotFoundException", ScriptingStringToStdString(reinterpret_cast<MonoString*>(result)));
}

TEST(ShellManaged, DisplayListReachesTheManagedDisplayClassOnConnectAndDisconnect)
{
    ShellScreen main;
    main.id = 1;
    main.modeWidth = 64;
    main.modeHeight = 64;
    DisplayManager::Initialize({main});
    MonoClass* display = ShellTestClass("MirelEngine", "Display");
    ASSERT_NE(nullptr, display);
    DisplayManager::Instance().UpdateDisplayListInMirel();
    EXPECT_EQ(1, ReadStatic<int>(display, "recreatedCount"));

    ShellScreen external;
    external.id = 0x2a;
    DisplayManager::Instance().ScreenDidConnect(external);
    EXPECT_EQ(2, ReadStatic<int>(display, "recreatedCount"));
    EXPECT_EQ(0x2a, ReadStatic<int64_t>(display, "lastScreen"));
    DisplayManager::Instance().ScreenDidDisconnect(external.id);
    EXPECT_EQ(1, ReadStatic<int>(display, "recreatedCount"));
    EXPECT_EQ(1, ReadStatic<int64_t>(display, "lastScreen"));
    DisplayManager::Release();
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    StartObjectModel();
    RegisterNativeEntryPointsWithRuntime();
    const char* data = std::getenv("MIREL_DATA_PATH");
    s_Manager = StartManagedTestRuntime(data ? data : MIREL_SHELL_TEST_DATA_DIR, nullptr,
                                        "MirelShellTestScripts.dll");
    if (!s_Manager)
    {
        std::fprintf(stderr, "the managed runtime or the shell test scripts did not start\n");
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    SetMonoManager(nullptr);
    delete s_Manager;
    CleanupMono();
    return result;
}
