// The registration table and the start-up check that every internal call an assembly declares
// has a native side.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"
#include "Tests/ExportGenerated/BindingsTestHost.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Opens the assembly in the current Mono domain, so a domain has to exist before the call. A
// failed open gives null, and callers assert on that first because FindUnboundInternalCalls
// accepts null and returns an empty list, which would hide the real cause behind a list mismatch.
MonoImage* LoadUnboundCallsImage()
{
    const std::string path = BindingsDataFolder() + "/Unbound/MirelUnboundCalls.dll";
    MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), path.c_str());
    return assembly ? mono_assembly_get_image(assembly) : nullptr;
}
}

TEST(InternalCallRegistry, EveryNameIsRegisteredOnceUnderItsFullManagedName)
{
    std::set<std::string> names;
    for (const InternalCallEntry& entry : GetInternalCallTable())
    {
        SCOPED_TRACE(entry.name);
        // insert() returns false in second when the name is already in the set, which is how a
        // duplicate entry shows up.
        EXPECT_TRUE(names.insert(entry.name).second) << "registered twice";
        EXPECT_NE(entry.function, nullptr);
        // Position 0 makes this a prefix check; the text appearing later in the name would not
        // pass.
        EXPECT_EQ(0u, std::string(entry.name).find("MirelEngine."));
        EXPECT_NE(std::string::npos, std::string(entry.name).find("::"));
        EXPECT_TRUE(IsInternalCallRegistered(entry.name));
    }
    EXPECT_FALSE(IsInternalCallRegistered("MirelEngine.Time::get_frameCount"));
    EXPECT_FALSE(IsInternalCallRegistered(nullptr));
}

TEST(InternalCallRegistry, TheEngineAssemblyDeclaresOnlyBoundCalls)
{
    // This goes from managed declarations to the table; the next test goes from the table back to
    // the declarations, so together they catch a name missing on either side.
    EXPECT_TRUE(FindUnboundInternalCalls(EngineImage()).empty());
}

TEST(InternalCallRegistry, EveryRegisteredCallIsDeclaredByTheEngineAssembly)
{
    // A binding whose managed side was renamed would never be reached; the runtime resolves by
    // name, so look each name up the same way it does.
    for (const InternalCallEntry& entry : GetInternalCallTable())
    {
        SCOPED_TRACE(entry.name);
        const std::string name = entry.name;
        // For "MirelEngine.Time::get_deltaTime" the separator is at 16 and the last dot at 11,
        // giving namespace "MirelEngine", class "Time" and method "get_deltaTime" from index 18.
        // Searching from the right keeps a dotted namespace whole.
        const size_t separator = name.find("::");
        const std::string fullClass = name.substr(0, separator);
        const size_t dot = fullClass.rfind('.');
        MonoClass* klass = mono_class_from_name(EngineImage(), fullClass.substr(0, dot).c_str(), fullClass.substr(dot + 1).c_str());
        // Fatal, since the method lookup below needs a class; it also ends the loop at the first
        // unresolved one.
        ASSERT_NE(klass, nullptr);
        // -1 accepts any parameter count, as the registered name is looked up without a signature.
        EXPECT_NE(mono_class_get_method_from_name(klass, name.substr(separator + 2).c_str(), -1), nullptr);
    }
}

TEST(InternalCallRegistry, UnboundCallsOfAnAssemblyAreNamedAtStartUp)
{
    MonoImage* image = LoadUnboundCallsImage();
    ASSERT_NE(image, nullptr);
    const std::vector<std::string> unbound = FindUnboundInternalCalls(image);
    // Vector equality makes the order part of the check, and a nested class is joined to its outer
    // one with '/'.
    const std::vector<std::string> expected = {"MirelEngine.Time::get_frameCountThatNothingBinds",
                                               "MirelTests.Unbound.Probe::Missing",
                                               "MirelTests.Unbound.Probe/Nested::AlsoMissing"};
    EXPECT_EQ(expected, unbound) << "bound names (Time::get_deltaTime) and plain methods are not reported; "
                                    "overloads are named once";

    // Has to exist before the verification runs, so that its errors are captured.
    LogCapture log;
    EXPECT_FALSE(VerifyInternalCallsBound(image));
    // A total of three plus one match per name leaves no room for a repeated or additional
    // message.
    EXPECT_EQ(3u, log.Count());
    for (const std::string& name : expected)
        EXPECT_EQ(1u, log.CountMatching(kLogTypeError, name)) << name;
}

TEST(InternalCallRegistry, NamesBoundByTheHostCountAsBound)
{
    MonoImage* image = LoadUnboundCallsImage();
    ASSERT_NE(image, nullptr);
    // The extra names are treated as bound for this call, so two of the image's three unbound
    // calls drop out and one remains.
    const std::vector<std::string> unbound =
        FindUnboundInternalCalls(image, {"MirelTests.Unbound.Probe::Missing", "MirelTests.Unbound.Probe/Nested::AlsoMissing"});
    EXPECT_EQ(std::vector<std::string>{"MirelEngine.Time::get_frameCountThatNothingBinds"}, unbound);
    EXPECT_TRUE(FindUnboundInternalCalls(nullptr).empty());
}
