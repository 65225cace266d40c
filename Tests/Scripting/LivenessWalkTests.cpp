// The managed heap liveness walk over graphs built by the test scripts: what each kind of field,
// array and static reaches, single reports across walks, the root, and growth past the expected
// object count.
#include "Tests/Scripting/ScriptingTestHost.h"

#include "Runtime/Scripting/ScriptingLiveness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace
{
// Each test opens a walk state with begin, runs one or more walks on it and closes it with end,
// passing Collect as the callback and a Reports as its user data. Collect turns every batch of
// object pointers into class names and m_Id values, so the tests compare plain strings and ints.
// Call builds the graphs through static factories of a script class, and Pinned keeps a result
// alive while native code holds its raw address. The state remembers what it has reported, so in
// tests that walk twice the order of the walks matters.
struct Reports
{
    std::vector<int> ids;          // m_Id of each reported target, in report order
    std::vector<std::string> classes;
    bool reportedRoot = false;
    // Must be set before the walk starts, because Collect compares each object with it as the
    // batches arrive.
    MonoObject* root = nullptr;
    int batches = 0;
    int largestBatch = 0;
};

// Adds to what userData already holds, so totals run across batches and across walks until a test
// assigns a fresh Reports.
void Collect(MonoObject** objects, int count, void* userData)
{
    Reports& reports = *static_cast<Reports*>(userData);
    ++reports.batches;
    reports.largestBatch = std::max(reports.largestBatch, count);
    for (int i = 0; i < count; ++i)
    {
        MonoClass* klass = mono_object_get_class(objects[i]);
        reports.classes.push_back(mono_class_get_name(klass));
        if (objects[i] == reports.root)
            reports.reportedRoot = true;
        // An object whose class has no m_Id is counted in classes only, so ids can be shorter than
        // classes.
        if (MonoClassField* id = mono_class_get_field_from_name(klass, "m_Id"))
        {
            int value = 0;
            mono_field_get_value(objects[i], id, &value);
            reports.ids.push_back(value);
        }
    }
}

// A managed object from a static factory of the test scripts, pinned for the test.
class Pinned
{
public:
    // The pinned handle keeps the object alive and at a fixed address, which is what makes the raw
    // pointer in m_Object valid between calls. A null object gets handle 0.
    explicit Pinned(MonoObject* object) : m_Object(object), m_Handle(object ? mono_gchandle_new(object, true) : 0) {}
    ~Pinned()
    {
        if (m_Handle)
            mono_gchandle_free(m_Handle);
    }
    MonoObject* Get() const { return m_Object; }

private:
    MonoObject* m_Object;
    uint32_t m_Handle;
};

// Arguments follow the convention of mono_runtime_invoke: the address of a value type, but the
// object pointer itself for a reference. Hence Call("Target", {&one}) next to Call("Holding",
// {firstTargets}). The number of arguments takes part in the method lookup.
MonoObject* Call(const char* method, std::vector<void*> arguments = {})
{
    MonoClass* fixtures = TestScriptClass("LivenessFixtures");
    MonoMethod* found = mono_class_get_method_from_name(fixtures, method, int(arguments.size()));
    EXPECT_NE(found, nullptr) << method;
    MonoObject* exception = nullptr;
    // The null second argument is the instance, as the factories are static. A missing method
    // gives a null result and a failed expectation, but does not end the test.
    MonoObject* result = found ? mono_runtime_invoke(found, nullptr, arguments.data(), &exception) : nullptr;
    EXPECT_EQ(exception, nullptr);
    return result;
}

MonoClass* EngineObjectClass()
{
    return mono_class_from_name(EngineImage(), "MirelEngine", "Object");
}

std::vector<int> Sorted(std::vector<int> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}
} // namespace

TEST(LivenessWalk, EveryKindOfReferenceIsFollowedAndEachObjectReportedOnce)
{
    Pinned root(Call("EveryKindOfReference"));
    Reports reports;
    reports.root = root.Get();
    LivenessWalkState* state = mirel_liveness_begin(EngineObjectClass(), 0, &Collect, &reports);
    mirel_liveness_walk_root(root.Get(), state);
    mirel_liveness_end(state);
    // Comparing the whole sorted list also catches repeats: an id reported twice would make an
    // eighth element. Sorting keeps the test independent of the order of the walk.
    EXPECT_EQ(Sorted(reports.ids), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_FALSE(reports.reportedRoot) << "the root is not reached again";
}

TEST(LivenessWalk, AnObjectReachedFromTwoRootsIsReportedByTheFirstWalkOnly)
{
    int one = 1, two = 2;
    Pinned shared(Call("Target", {&one}));
    Pinned second(Call("Target", {&two}));
    MonoClass* targetClass = TestScriptClass("LivenessTarget");
    MonoArray* firstTargets = mono_array_new(mono_domain_get(), targetClass, 1);
    mono_array_setref(firstTargets, 0, shared.Get());
    Pinned firstRoot(Call("Holding", {firstTargets}));
    MonoArray* secondTargets = mono_array_new(mono_domain_get(), targetClass, 2);
    mono_array_setref(secondTargets, 0, shared.Get());
    mono_array_setref(secondTargets, 1, second.Get());
    Pinned secondRoot(Call("Holding", {secondTargets}));
    // The second root also holds the first root, which the first walk did not report.
    MonoClassField* direct = mono_class_get_field_from_name(TestScriptClass("LivenessRoot"), "m_Direct");
    // A reference field takes the object pointer itself here, not the address of a variable
    // holding it.
    mono_field_set_value(secondRoot.Get(), direct, firstRoot.Get());

    Reports reports;
    LivenessWalkState* state = mirel_liveness_begin(EngineObjectClass(), 10, &Collect, &reports);
    mirel_liveness_walk_root(firstRoot.Get(), state);
    // Checked before end is called, so the walk has to deliver its last, partly filled batch
    // before it returns.
    EXPECT_EQ(reports.ids, (std::vector<int>{1}));
    EXPECT_TRUE(std::find(reports.classes.begin(), reports.classes.end(), "LivenessRoot") == reports.classes.end());
    // Clears only the recorder. The walk state keeps its memory of target 1, which is why the
    // second walk reports 2 alone.
    reports = Reports();
    mirel_liveness_walk_root(secondRoot.Get(), state);
    mirel_liveness_end(state);
    EXPECT_EQ(reports.ids, (std::vector<int>{2})) << "target 1 was reported by the first walk";
    EXPECT_EQ(std::count(reports.classes.begin(), reports.classes.end(), "LivenessRoot"), 1)
        << "the first root, reached through m_Direct, is reported now";
}

TEST(LivenessWalk, PlainRootsIntegerArraysAndStringsLeadToNoReport)
{
    MonoClass* plainClass = TestScriptClass("LivenessPlain");
    Pinned plain(mono_object_new(mono_domain_get(), plainClass));
    // mono_object_new only allocates; the constructor runs here.
    mono_runtime_object_init(plain.Get());
    Reports reports;
    // A null class means no filter, so even an unrelated object reached from the plain root would
    // show up in classes.
    LivenessWalkState* state = mirel_liveness_begin(nullptr, 0, &Collect, &reports);
    mirel_liveness_walk_root(plain.Get(), state);
    EXPECT_TRUE(reports.classes.empty());

    // With no filter every reachable object is reported, but never a string field's value; the
    // integer and enum arrays are objects without references and are reported, not scanned.
    Pinned root(Call("EveryKindOfReference"));
    mirel_liveness_walk_root(root.Get(), state);
    mirel_liveness_end(state);
    EXPECT_EQ(std::count(reports.classes.begin(), reports.classes.end(), "String"), 0);
    EXPECT_EQ(std::count(reports.classes.begin(), reports.classes.end(), "LivenessNode"), 2);
    // The same seven targets that the first test finds by id, now counted by class since the
    // nodes, arrays and other objects are reported too.
    EXPECT_EQ(std::count(reports.classes.begin(), reports.classes.end(), "LivenessTarget"), 7);
}

TEST(LivenessWalk, StaticFieldsOfScriptAndLibraryClassesAreRoots)
{
    int held = 41, inStruct = 42, inLibrary = 43;
    Call("SetStatics", {&held, &inStruct});
    Call("SetLibraryStatic", {&inLibrary});
    Reports reports;
    LivenessWalkState* state = mirel_liveness_begin(EngineObjectClass(), 0, &Collect, &reports);
    mirel_liveness_walk_statics(state);
    mirel_liveness_end(state);
    // Looked up one by one, because statics of other classes may lead to further objects and the
    // full list is not known here.
    EXPECT_NE(std::find(reports.ids.begin(), reports.ids.end(), 41), reports.ids.end());
    EXPECT_NE(std::find(reports.ids.begin(), reports.ids.end(), 42), reports.ids.end());
    // The library's static counts too, though only the runtime loaded its assembly.
    EXPECT_NE(std::find(reports.ids.begin(), reports.ids.end(), 43), reports.ids.end());
    // Statics outlive this test, as the whole program shares one domain, hence the second round of
    // calls with 0.
    int none = 0;
    Call("SetStatics", {&none, &none});
    Call("SetLibraryStatic", {&none});
}

TEST(LivenessWalk, AWalkBeyondTheExpectedCountReportsEveryObjectOnceInBatchesOf64)
{
    int count = 5000;
    Pinned root(Call("Many", {&count}));
    Reports reports;
    // An expected count of 1 against 5000 objects makes the state outgrow its first estimate
    // during the walk.
    LivenessWalkState* state = mirel_liveness_begin(EngineObjectClass(), 1, &Collect, &reports);
    mirel_liveness_walk_root(root.Get(), state);
    mirel_liveness_end(state);
    ASSERT_EQ(reports.ids.size(), 5000u);
    // 5000 reports and 5000 distinct ids together mean that no object came twice.
    EXPECT_EQ(std::set<int>(reports.ids.begin(), reports.ids.end()).size(), 5000u);
    EXPECT_EQ(reports.largestBatch, 64);
    // Rounds up: 5063 / 64 is 79, which is 78 full batches with 4992 objects and a last one with
    // 8.
    EXPECT_EQ(reports.batches, (5000 + 63) / 64);
}
