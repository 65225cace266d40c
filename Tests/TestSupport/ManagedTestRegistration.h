// Test helper shared by the engine hosts that run C# tests: every method marked [Test] of a class
// marked [TestFixture] in an assembly becomes a GoogleTest test named Managed_<Class>.<Method>,
// run on a fresh instance with its [SetUp] and [TearDown]; a managed exception fails the test with
// the managed message and stack trace.
#pragma once

#include "Runtime/Mono/ManagedRuntimeStartup.h"
#include "Runtime/Mono/MirelEngineAOT.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Tests/TestSupport/ManagedHostSlots.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

inline bool HasAttributeNamed(MonoCustomAttrInfo* attributes, const char* name)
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

inline MonoMethod* FindMethodWithAttribute(MonoClass* klass, const char* attribute)
{
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        if (HasAttributeNamed(mono_custom_attrs_from_method(method), attribute))
            return method;
    return nullptr;
}

inline std::string DescribeException(MonoObject* exception)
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

inline void RegisterManagedTests(MonoImage* image)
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

// Starts the managed runtime as an engine host does (the engine's static image registered, the
// scripting host's slots filled for the rest of the process) with the host's internal calls, and
// loads MirelEngine.dll and the host's test assembly from dataFolder. Null on failure.
inline MonoManager* StartManagedTestRuntime(const std::string& dataFolder, void (*registerInternalCalls)(),
                                            const char* testAssembly)
{
    static ScopedManagedHostSlots slots;
    RegisterMirelEngineAOTModule();
    ManagedHostAssemblies host;
    host.dataFolder = dataFolder;
    host.assemblyNames = {"MirelEngine.dll", "MirelEngine-firstpass.dll", testAssembly};
    host.registerInternalCalls = registerInternalCalls;
    std::string error;
    MonoManager* manager = StartManagedRuntimeWithAssemblies(host, error);
    return manager && manager->GetImage(0) && manager->GetImage(2) ? manager : nullptr;
}
