// The per-script method cache: classification of script classes, the fixed message slots and
// the engine-message slots, and the exact errors for methods with the wrong shape.
#include "Tests/Scripting/ScriptingTestHost.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Creates a cache and releases it at the end of the scope.
struct CacheOf
{
    // Create hands over one reference, and the destructor gives it back. Do not copy this struct:
    // each copy would release that same reference again.
    explicit CacheOf(MonoClass* klass) : cache(MonoScriptCache::Create(klass, false, 42)) {}
    ~CacheOf() { cache->Release(); }
    MonoScriptCache* operator->() const { return cache; }
    MonoScriptCache* cache;
};

int MessageSlot(const char* name)
{
    MessageHandlers& handlers = GetMessageHandlers();
    // Engine messages come after the fixed slots, so message i sits at kMessageMethodSlotCount +
    // i; message 0 takes the first slot behind the fixed ones.
    for (int i = 0; i < handlers.GetMessageCount(); ++i)
        if (std::strcmp(handlers.GetMessageIdentifier(i).messageName, name) == 0)
            return kMessageMethodSlotCount + i;
    // An unknown name fails the test here, so a misspelt message is not mistaken for an empty
    // slot.
    ADD_FAILURE() << "no message " << name;
    return -1;
}

const char* SlotMethodName(const MonoScriptCache* cache, int slot)
{
    ScriptingMethod* method = cache->GetMethod(slot);
    // An empty slot gives null, which EXPECT_STREQ accepts and reports as a mismatch.
    return method ? mono_method_get_name(method->method) : nullptr;
}
}

TEST(MonoScriptCache, ScriptClassesAreClassified)
{
    struct Case
    {
        const char* className;
        int type;
    };
    // `GenericScript`1` is the name as stored in metadata, where the suffix gives the number of
    // type parameters.
    const Case cases[] = {
        {"PlainStart", kScriptTypeMonoBehaviourDerived},   {"AssetScript", kScriptTypeScriptableObjectDerived},
        {"AbstractScript", kScriptTypeClassIsAbstract},    {"GenericScript`1", kScriptTypeClassIsGeneric},
        {"NotAScript", kScriptTypeNothingDerived},
    };
    LogCapture capture;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        CacheOf cache(TestScriptClass(c.className));
        EXPECT_EQ(cache->GetScriptType(), c.type);
        // The negative types are those that cannot serve as scripts; for them no slots are set up
        // at all.
        if (c.type < 0)
        {
            EXPECT_TRUE(cache->GetMethods().empty());
        }
    }
    CacheOf missing(nullptr);
    EXPECT_EQ(missing->GetScriptType(), kScriptTypeClassNotFound);
    // The table of a missing class must not be indexed blindly: asking for any slot has to give
    // null.
    EXPECT_EQ(missing->GetMethod(kUpdate), nullptr);
    // Being unusable is a result and not an error, so classification logs nothing.
    EXPECT_TRUE(capture.NothingLogged());
}

TEST(MonoScriptCache, APlainStartFillsBothStartSlotsAndACoroutineOnlyTheCoroutineSlot)
{
    LogCapture capture;
    CacheOf plain(TestScriptClass("PlainStart"));
    EXPECT_STREQ(SlotMethodName(plain.cache, kStart), "Start");
    EXPECT_STREQ(SlotMethodName(plain.cache, kCoroutineStart), "Start");
    EXPECT_STREQ(SlotMethodName(plain.cache, kUpdate), "Update");
    // The slot has another name than the method it holds: kAddToManager is filled by OnEnable.
    EXPECT_STREQ(SlotMethodName(plain.cache, kAddToManager), "OnEnable");
    EXPECT_EQ(plain->GetMethod(kLateUpdate), nullptr);
    // The table has its full size however few methods the class defines; a slot without a method
    // is null, as kLateUpdate shows.
    EXPECT_EQ(plain->GetMethods().size(), size_t(kMessageMethodSlotCount + GetMessageHandlers().GetMessageCount()));

    CacheOf coroutine(TestScriptClass("CoroutineStart"));
    // A Start that is a coroutine leaves kStart empty, which is how it can be told apart from a
    // plain one.
    EXPECT_EQ(coroutine->GetMethod(kStart), nullptr);
    EXPECT_STREQ(SlotMethodName(coroutine.cache, kCoroutineStart), "Start");
    EXPECT_TRUE(capture.NothingLogged());
}

TEST(MonoScriptCache, WrongSignaturesAreReportedExactlyAndLeaveTheirSlotsEmpty)
{
    // The capture has to exist before the cache, because the errors are logged while the cache is
    // being created.
    LogCapture capture;
    CacheOf cache(TestScriptClass("WrongSignatures"));
    const char* expected[] = {
        "Script error: Update() can not take parameters.",
        "Script error: OnGUI() can not be a coroutine.",
        "Script error: OnAudioFilterRead.\nThe function must have exactly 2 parameters.\nThe function will be ignored.",
        "Script error: OnCollisionEnter\nThis message parameter has to be of type: Collision\nThe message will be ignored.",
        "Script error: OnLevelWasLoaded\nThe message must have 0 or 1 parameters.\nThe message will be ignored.",
    };
    for (const char* message : expected)
    {
        SCOPED_TRACE(message);
        EXPECT_EQ(capture.CountMatching(kLogTypeError, message), 1u);
    }
    // Each message was found once, and a total of 5 rules out any further output, such as a second
    // report for the same method.
    EXPECT_EQ(capture.Count(), 5u);
    EXPECT_EQ(cache->GetMethod(kUpdate), nullptr);
    EXPECT_EQ(cache->GetMethod(kGUI), nullptr);
    EXPECT_EQ(cache->GetMethod(kAudioFilterRead), nullptr);
    // A rejected engine message leaves its slot empty just like a rejected fixed one, so it is
    // never invoked with the wrong arguments.
    EXPECT_EQ(cache->GetMethod(MessageSlot("OnCollisionEnter")), nullptr);
    EXPECT_EQ(cache->GetMethod(MessageSlot("OnLevelWasLoaded")), nullptr);
}

TEST(MonoScriptCache, MessageHandlersWithFittingParametersAreAccepted)
{
    LogCapture capture;
    CacheOf cache(TestScriptClass("MessageHandlersShapes"));
    EXPECT_TRUE(capture.NothingLogged());
    const char* accepted[] = {"OnJointBreak", "OnLevelWasLoaded", "OnTriggerEnter", "OnCollisionExit"};
    for (const char* name : accepted)
    {
        SCOPED_TRACE(name);
        EXPECT_STREQ(SlotMethodName(cache.cache, MessageSlot(name)), name);
    }
    // This one has a fixed slot and is not looked up among the engine messages.
    EXPECT_STREQ(SlotMethodName(cache.cache, kAudioFilterRead), "OnAudioFilterRead");
}

TEST(MonoScriptCache, ADerivedMethodHidesTheBaseMethodOfTheSameName)
{
    MonoClass* derived = TestScriptClass("HidingDerived");
    CacheOf cache(derived);
    ASSERT_NE(cache->GetMethod(kUpdate), nullptr);
    // Both classes define Update, so the name alone would not show which was taken; the declaring
    // class does.
    EXPECT_EQ(mono_method_get_class(cache->GetMethod(kUpdate)->method), derived);
    ASSERT_NE(cache->GetMethod(kLateUpdate), nullptr);
    // LateUpdate comes from the base, so hiding works per method name and the rest of the base is
    // still picked up.
    EXPECT_EQ(mono_method_get_class(cache->GetMethod(kLateUpdate)->method), TestScriptClass("HiddenBase"));
}

TEST(MonoScriptCache, ReferencesAreCounted)
{
    // Held without CacheOf so that each step is explicit: 1 after Create, 2 after Retain, 1 after
    // the first Release. The last Release gives up the final reference, and the pointer must not
    // be used after it.
    MonoScriptCache* cache = MonoScriptCache::Create(TestScriptClass("PlainStart"), false, 0);
    EXPECT_EQ(cache->GetReferenceCount(), 1);
    cache->Retain();
    EXPECT_EQ(cache->GetReferenceCount(), 2);
    cache->Release();
    EXPECT_EQ(cache->GetReferenceCount(), 1);
    cache->Release();
}
