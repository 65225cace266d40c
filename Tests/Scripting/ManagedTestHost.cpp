// main of test_scripting: starts the object model and the managed runtime, loads the test
// scripts through the MonoManager, registers every C# [Test] method as a test, runs them all.
#include "Tests/Scripting/ScriptingTestHost.h"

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
}

bool HasAttributeNamed(MonoCustomAttrInfo* attributes, const char* name)
{
    if (!attributes)
        return false;
    bool found = false;
    for (int i = 0; i < attributes->num_attrs && !found; ++i)
    {
        MonoClass* klass = mono_method_get_class(attributes->attrs[i].ctor);
        found = std::strcmp(mono_class_get_name(klass), name) == 0;
    }
    mono_custom_attrs_free(attributes);
    return found;
}

MonoMethod* FindMethodWithAttribute(MonoClass* klass, const char* attribute)
{
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        if (HasAttributeNamed(mono_custom_attrs_from_method(method), attribute))
            return method;
    return nullptr;
}

std::string DescribeException(MonoObject* exception)
{
    const CommonScriptingClasses& common = GetMonoManager().GetCommonClasses();
    MonoString* message = nullptr;
    MonoString* trace = nullptr;
    if (common.extractStringFromExceptionInternal)
    {
        void* arguments[] = {exception, &message, &trace};
        MonoObject* nested = nullptr;
        mono_runtime_invoke(common.extractStringFromExceptionInternal, nullptr, arguments, &nested);
        if (!nested)
            return ScriptingStringToStdString(message) + "\n" + ScriptingStringToStdString(trace);
    }
    return ScriptingStringToStdString(mono_object_to_string(exception, nullptr));
}

// Runs one C# test method on a fresh instance of its fixture, with [SetUp] and [TearDown].
class ManagedTest : public ::testing::Test
{
public:
    ManagedTest(MonoClass* fixture, MonoMethod* method) : m_Fixture(fixture), m_Method(method) {}

    void TestBody() override
    {
        // The instance lives on this native stack, which the collector scans conservatively.
        MonoObject* instance = mono_object_new(mono_domain_get(), m_Fixture);
        MonoObject* exception = nullptr;
        ScriptingObjectCallDefaultConstructor(instance, &exception);
        ASSERT_EQ(exception, nullptr) << DescribeException(exception);
        MonoMethod* setUp = FindMethodWithAttribute(m_Fixture, "SetUpAttribute");
        if (setUp)
        {
            mono_runtime_invoke(setUp, instance, nullptr, &exception);
            ASSERT_EQ(exception, nullptr) << DescribeException(exception);
        }
        mono_runtime_invoke(m_Method, instance, nullptr, &exception);
        EXPECT_EQ(exception, nullptr) << DescribeException(exception);
        if (MonoMethod* tearDown = FindMethodWithAttribute(m_Fixture, "TearDownAttribute"))
        {
            MonoObject* tearDownException = nullptr;
            mono_runtime_invoke(tearDown, instance, nullptr, &tearDownException);
            EXPECT_EQ(tearDownException, nullptr) << DescribeException(tearDownException);
        }
    }

private:
    MonoClass* m_Fixture;
    MonoMethod* m_Method;
};

void RegisterManagedTests(MonoImage* image)
{
    const int rows = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
    for (int row = 1; row < rows; ++row)
    {
        MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | uint32_t(row + 1));
        if (!klass || !HasAttributeNamed(mono_custom_attrs_from_class(klass), "TestFixtureAttribute"))
            continue;
        const std::string suite = std::string("Managed_") + mono_class_get_name(klass);
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        {
            if (!HasAttributeNamed(mono_custom_attrs_from_method(method), "TestAttribute"))
                continue;
            ::testing::RegisterTest(suite.c_str(), mono_method_get_name(method), nullptr, nullptr, __FILE__, __LINE__,
                                    [klass, method]() -> ::testing::Test* { return new ManagedTest(klass, method); });
        }
    }
}

void StartObjectModel()
{
    Thread::InitializeMainThreadID();
    RegisterAllClasses();
    InitializeAllClasses();
    CreateMessageHandlers();
    InitializeGameManagerTable();
    CallPostInitializeClassCallbacks();
    CallInitializeGraphicsClassCallbacks();
    BuildMessageHandlerTables();
}

bool StartScripting()
{
    // Test discovery runs the program without the test environment: fall back to the build's
    // own test data folder.
    const char* data = std::getenv("MIREL_DATA_PATH");
    if (!data)
        data = MIREL_TEST_DATA_DIR;
    s_DataFolder = data;
    RegisterMirelEngineAOTModule();
    SetRegisterInternalCallsCallback(&RegisterTestInternalCalls);
    char libraryFolder[PATH_MAX];
    if (!realpath(MIREL_MONO_LIBDIR, libraryFolder))
        return false;
    if (!InitializeMonoFromMain({libraryFolder, std::string(libraryFolder) + "/mono/4.5"}, "/etc"))
        return false;
    InstallMonoScriptingHost();
    if (chdir(s_DataFolder.c_str()) != 0)
        return false;
    s_Manager = new MonoManager();
    SetMonoManager(s_Manager);
    s_Manager->GetAssemblyNames() = {"MirelEngine.dll", "MirelEngine-firstpass.dll", "MirelTestScripts.dll"};
    s_Manager->AwakeFromLoad();
    return s_Manager->GetImage(0) && s_Manager->GetImage(2);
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
