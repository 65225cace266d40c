// The type and method registries: cached misses, flag matching, base-class search, and
// invalidation.
#include "Tests/Scripting/ScriptingTestHost.h"

#include "Runtime/Scripting/ScriptingMethodFactory_Mono.h"

#include <gtest/gtest.h>

namespace
{
// Counts what the registries ask of the runtime, to show that hits are served from the cache.
class CountingFactory : public ScriptingMethodFactory_Mono
{
public:
    ScriptingMethod* Produce(MonoClass* klass, const char* name, int flags) override
    {
        ++byName;
        return ScriptingMethodFactory_Mono::Produce(klass, name, flags);
    }
    ScriptingMethod* Produce(MonoMethod* method) override
    {
        // Invalidation is later checked against this counter alone, so records found by name must
        // pass through here as well for the numbers to agree.
        ++byMethod;
        return ScriptingMethodFactory_Mono::Produce(method);
    }
    void Release(ScriptingMethod* method) override
    {
        // Counts and then hands the record on; the pointer must not be used after the base class
        // has released it.
        ++released;
        ScriptingMethodFactory_Mono::Release(method);
    }
    int byName = 0;
    int byMethod = 0;
    int released = 0;
};

// Stands between the type registry and the runtime and counts class searches. Classes belong to
// their loaded images, so nothing is taken in Provide or given back in Release.
class CountingProvider : public IScriptingTypeProvider
{
public:
    MonoClass* FindClass(const char* nameSpace, const char* name) override
    {
        ++finds;
        // The order of the two strings turns around here: the registry passes the namespace first,
        // while the manager wants the class name first.
        return GetMonoManager().FindClassInAssemblies(name, nameSpace);
    }
    MonoClass* Provide(MonoClass* klass) override { return klass; }
    void Release(MonoClass*) override {}
    int finds = 0;
};

// These registries are separate from the manager's, and each test gets new ones, so caches start
// empty and counters at 0.
class ScriptingRegistryTest : public ::testing::Test
{
protected:
    // Declaration order matters: the registries below take pointers to these two, and members are
    // destroyed in reverse order, so factory and provider outlive them.
    CountingFactory factory;
    CountingProvider provider;
    ScriptingTypeRegistry types{&provider};
    ScriptingMethodRegistry methods{&factory, &types};
    MonoClass* base = TestScriptClass("RegistryBase");
    MonoClass* derived = TestScriptClass("RegistryDerived");
};
}

TEST_F(ScriptingRegistryTest, AMissIsCachedWhateverFlagsLaterLookupsAskWith)
{
    // The miss is stored for the class and name without the flags that caused it. A first question
    // with the wrong flags therefore hides the method until the cache is invalidated.
    EXPECT_EQ(methods.GetMethod(derived, "Foo", kScriptingMethodInstanceOnly), nullptr);
    // Foo is static and would match flags 2, but the cached miss answers first.
    EXPECT_EQ(methods.GetMethod(derived, "Foo", kScriptingMethodStaticOnly), nullptr);
    methods.InvalidateCache();
    ScriptingMethod* foo = methods.GetMethod(derived, "Foo", kScriptingMethodStaticOnly);
    ASSERT_NE(foo, nullptr);
    EXPECT_FALSE(foo->instance);
}

TEST_F(ScriptingRegistryTest, BaseClassMethodsAreFoundUnlessTheSearchStaysInTheClass)
{
    ScriptingMethod* inherited = methods.GetMethod(derived, "OnlyInBase", 0);
    ASSERT_NE(inherited, nullptr);
    EXPECT_EQ(inherited, methods.GetMethod(base, "OnlyInBase", 0)); // cached under the base too
    // The first registry has already cached this name under the derived class. An empty one makes
    // sure that the flag itself, and not an earlier lookup, decides the result.
    ScriptingTypeRegistry otherTypes(&provider);
    ScriptingMethodRegistry fresh(&factory, &otherTypes);
    EXPECT_EQ(fresh.GetMethod(derived, "OnlyInBase", kScriptingMethodDontSearchBaseClasses), nullptr);
}

TEST_F(ScriptingRegistryTest, OneRecordServesEveryFlagSetItMatchesAndOthersAppendRecords)
{
    ScriptingMethod* any = methods.GetMethod(derived, "Bar", 0);
    ASSERT_NE(any, nullptr);
    const int produced = factory.byName;
    // Bar exists both as an instance and as a static method, and flags 0 accept either. Which one
    // comes back first is left to the runtime, so both outcomes have a branch.
    if (any->instance)
    {
        EXPECT_EQ(methods.GetMethod(derived, "Bar", kScriptingMethodInstanceOnly), any);
        EXPECT_EQ(factory.byName, produced); // served from the cache
        // The cached record is an instance method and doesn't match, so the lookup goes on to the
        // runtime and adds a second record under the same name.
        ScriptingMethod* statics = methods.GetMethod(derived, "Bar", kScriptingMethodStaticOnly);
        ASSERT_NE(statics, nullptr);
        EXPECT_NE(statics, any);
        EXPECT_EQ(ScriptingMethodGetParameterCount(statics->method), 1);
    }
    else
    {
        EXPECT_EQ(methods.GetMethod(derived, "Bar", kScriptingMethodStaticOnly), any);
        ScriptingMethod* instance = methods.GetMethod(derived, "Bar", kScriptingMethodInstanceOnly);
        ASSERT_NE(instance, nullptr);
        EXPECT_NE(instance, any);
    }
    ScriptingMethod* noParameters = methods.GetMethod(derived, "Bar", kScriptingMethodNoParameters);
    ASSERT_NE(noParameters, nullptr);
    EXPECT_EQ(ScriptingMethodGetParameterCount(noParameters->method), 0);
}

TEST_F(ScriptingRegistryTest, GetMethodsListsTheClassOwnMethodsBeforeItsBase)
{
    std::vector<ScriptingMethod*> all;
    methods.GetMethods(derived, all, kScriptingMethodInstanceOnly);
    // -1 means not seen yet. For Shadowed the first position is kept, because the class and its
    // base each have a method of that name.
    int shadowedDerived = -1, shadowedBase = -1, onlyInBase = -1;
    for (size_t i = 0; i < all.size(); ++i)
    {
        ASSERT_TRUE(all[i]->instance);
        MonoClass* owner = mono_method_get_class(all[i]->method);
        const std::string name = mono_method_get_name(all[i]->method);
        if (name == "Shadowed" && owner == derived && shadowedDerived < 0)
            shadowedDerived = int(i);
        if (name == "Shadowed" && owner == base && shadowedBase < 0)
            shadowedBase = int(i);
        if (name == "OnlyInBase")
            onlyInBase = int(i);
    }
    // Asserted first, since with -1 left in place the two comparisons below would hold for a base
    // method at index 0 as well.
    ASSERT_GE(shadowedDerived, 0);
    // The base version is still listed although the derived class has one of its own, so a caller
    // that wants only the effective method should take the first match.
    EXPECT_GT(shadowedBase, shadowedDerived);
    EXPECT_GT(onlyInBase, shadowedDerived);

    std::vector<ScriptingMethod*> own;
    // Without the instance flag this list may hold static methods too; only the owner is checked.
    methods.GetMethods(derived, own, kScriptingMethodDontSearchBaseClasses);
    for (ScriptingMethod* record : own)
        EXPECT_EQ(mono_method_get_class(record->method), derived);
}

TEST_F(ScriptingRegistryTest, InvalidationReleasesEveryRecordOnceAndMakesNewOnes)
{
    MonoMethod* runtimeMethod = mono_class_get_method_from_name(derived, "Shadowed", 0);
    ScriptingMethod* first = methods.GetMethodForRuntimeMethod(runtimeMethod);
    EXPECT_EQ(methods.GetMethodForRuntimeMethod(runtimeMethod), first);
    methods.GetMethod(derived, "OnlyInBase", 0);                            // one record, two lists
    methods.GetMethod(derived, "OnlyInBase", kScriptingMethodInstanceOnly); // served, not appended
    // Taken before the invalidation, as the number of records made up to this point.
    const int live = factory.byMethod;
    methods.InvalidateCache();
    // The inherited method is listed under both classes but has one record, so releasing list by
    // list without noticing this would count, and free, it twice.
    EXPECT_EQ(factory.released, live);
    ScriptingMethod* second = methods.GetMethodForRuntimeMethod(runtimeMethod);
    ASSERT_NE(second, nullptr);
    // Compared with the runtime's method and not with the earlier record: that one has been
    // released, and a new record may even get its address.
    EXPECT_EQ(second->method, runtimeMethod);
}

TEST_F(ScriptingRegistryTest, TypesAreCachedIncludingMissesUntilInvalidated)
{
    EXPECT_EQ(types.GetType("System", "String"), mono_get_string_class());
    EXPECT_EQ(types.GetType("System", "String"), mono_get_string_class());
    // Two lookups but one search. The unknown class adds exactly one more, to 2, because a null
    // answer is remembered as well.
    EXPECT_EQ(provider.finds, 1);
    EXPECT_EQ(types.GetType("MirelTests", "NoSuchClass"), nullptr);
    EXPECT_EQ(types.GetType("MirelTests", "NoSuchClass"), nullptr);
    EXPECT_EQ(provider.finds, 2);
    types.InvalidateCache();
    EXPECT_EQ(types.GetType("MirelTests", "RegistryBase"), base);
    // Resolves the class through the type registry first and then the method, so an unknown class
    // in the next check gives null without a method search.
    EXPECT_EQ(methods.GetMethodByNames("MirelTests", "RegistryDerived", "Foo", kScriptingMethodStaticOnly)->method,
              mono_class_get_method_from_name(derived, "Foo", 0));
    EXPECT_EQ(methods.GetMethodByNames("MirelTests", "Missing", "Foo", 0), nullptr);

    // A System.Type instance as a script would pass it; the registry has to lead it back to the
    // class it describes.
    MonoObject* systemType = reinterpret_cast<MonoObject*>(mono_type_get_object(mono_domain_get(), mono_class_get_type(derived)));
    EXPECT_EQ(types.GetTypeFromSystemType(systemType), derived);
    EXPECT_EQ(types.GetTypeFromSystemType(nullptr), nullptr);
}

TEST(ScriptingMethodFlags, MatchTable)
{
    struct Case
    {
        int flags;
        bool instance;
        int parameters;
        bool matches;
    };
    // Read as bits: 1 demands an instance method, 2 a static one, 4 no parameters, and 8 restricts
    // nothing here. Combined bits must all hold: 5 rejects a static method without parameters, and
    // 6 rejects a static one with two.
    const Case cases[] = {
        {0, true, 3, true},   {0, false, 0, true},  {1, true, 0, true},  {1, false, 0, false},
        {2, false, 1, true},  {2, true, 0, false},  {4, true, 0, true},  {4, true, 1, false},
        {5, true, 0, true},   {5, false, 0, false}, {6, false, 2, false}, {8, true, 2, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " instance " << c.instance << " params " << c.parameters);
        EXPECT_EQ(MethodMatchesFlags(c.flags, c.instance, c.parameters), c.matches);
    }
}
