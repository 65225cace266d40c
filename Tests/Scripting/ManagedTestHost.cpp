// main of test_scripting: starts the object model and the managed runtime, loads the test
// scripts through the MonoManager, registers every C# [Test] method as a test, runs them all.
#include "Tests/Scripting/ScriptingTestHost.h"

#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Mono/MirelEngineAOT.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/Thread.h"

#include "Runtime/ExportGenerated/InternalCallRegistry.h"
#include "Runtime/ExportGenerated/ScriptingCollision.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Tests/TestSupport/ScopedSlot.h"
#include "Tests/Scripting/ScriptSceneFixture.h"
#include "Tests/TestSupport/ManagedTestRegistration.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace
{
MonoManager* s_Manager = nullptr;
std::string s_DataFolder;

// Internal calls the C# tests use to reach the host's raisers.
void Native_RaiseMirelExceptionOfLength(int length)
{
    char text[8192];
    if (length < 0)
        length = 0;
    if (length > int(sizeof(text)) - 1)
        length = int(sizeof(text)) - 1;
    std::memset(text, 'x', size_t(length));
    text[length] = '\0';
    RaiseMirelException("%s", text);
}

void Native_RaiseNullReference()
{
    RaiseNullReferenceException("(null)");
}

MonoString* Native_RoundTripString(MonoString* text)
{
    std::string converted = ScriptingStringToStdString(text);
    return CreateScriptingStringFromStdString(converted);
}

void RegisterTestInternalCalls()
{
    mono_add_internal_call("MirelTests.Native::RaiseMirelExceptionOfLength",
                           reinterpret_cast<const void*>(&Native_RaiseMirelExceptionOfLength));
    mono_add_internal_call("MirelTests.Native::RaiseNullReference", reinterpret_cast<const void*>(&Native_RaiseNullReference));
    mono_add_internal_call("MirelTests.Native::RoundTripString", reinterpret_cast<const void*>(&Native_RoundTripString));
    // The engine's own bindings: the test scripts are behaviours that use them.
    RegisterInternalCalls();
    RegisterLifeCycleTestInternalCalls();
}

bool StartScripting()
{
    // Test discovery runs the program without the test environment: fall back to the build's
    // own test data folder.
    const char* data = std::getenv("MIREL_DATA_PATH");
    if (!data)
        data = MIREL_TEST_DATA_DIR;
    s_DataFolder = data;
    // Collision messages hand the scripts a managed Collision, as in the program.
    static ScopedSlot collisions(&GetCollisionToScripting, &SetCollisionToScripting, &CollisionToScripting);
    s_Manager = StartManagedTestRuntime(s_DataFolder, &RegisterTestInternalCalls, "MirelTestScripts.dll");
    return s_Manager != nullptr;
}
}

MonoImage* TestScriptsImage()
{
    return s_Manager->GetImage(2);
}

MonoImage* EngineImage()
{
    return s_Manager->GetImage(0);
}

MonoClass* TestScriptClass(const char* name)
{
    MonoClass* klass = mono_class_from_name(TestScriptsImage(), "MirelTests", name);
    EXPECT_NE(klass, nullptr) << "test script class MirelTests." << name << " is missing";
    return klass;
}

const std::string& TestDataFolder()
{
    return s_DataFolder;
}

int ReadStaticInt(MonoClass* klass, const char* field)
{
    MonoClassField* handle = mono_class_get_field_from_name(klass, field);
    int value = 0;
    if (handle)
        mono_field_static_get_value(mono_class_vtable(mono_domain_get(), klass), handle, &value);
    return value;
}

void WriteStaticInt(MonoClass* klass, const char* field, int value)
{
    MonoClassField* handle = mono_class_get_field_from_name(klass, field);
    if (handle)
        mono_field_static_set_value(mono_class_vtable(mono_domain_get(), klass), handle, &value);
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    StartObjectModel();
    if (!StartScripting())
    {
        std::fprintf(stderr, "the managed runtime or the test scripts did not start\n");
        return 1;
    }
    RegisterManagedTests(TestScriptsImage());
    const int result = RUN_ALL_TESTS();
    SetMonoManager(nullptr);
    delete s_Manager;
    CleanupMono();
    return result;
}
