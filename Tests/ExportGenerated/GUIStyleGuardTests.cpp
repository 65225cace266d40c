// The guards of the style bindings, called as the managed styles call them: the shared temporary
// content is filled only on the main thread, drawing happens only during a repaint, and a managed
// argument record whose layout differs from the native one is never read. Each guard is seen
// through the shared content: a call that passes the guard refills it from the managed content,
// one that is refused leaves the marker written before the call.
#include "Tests/ExportGenerated/BindingsTestHost.h"

#include "Runtime/BaseClasses/InputEvent.h"
#include "Runtime/ExportGenerated/GUIStyleServices.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The marker has to differ from the managed text, since RefillsSharedContent tells a refusal from
// a refill by comparing the two. kProbeText must equal the string SetUp writes into m_Text.
const std::u16string kMarker = u"left alone";
const std::u16string kProbeText = u"probe";

// Looks a binding up by its full managed name and casts it to the given function type. Nothing
// compares that type with the binding's real signature, so the alias must match it exactly. An
// unknown name records a test failure and gives null, which the caller has to handle before
// calling.
template<class Function>
Function* BoundCall(const char* name)
{
    // A static in a template belongs to one instantiation, so each call type fills its own table
    // on its first lookup and reuses it afterwards.
    static std::vector<InternalCallEntry> table;
    if (table.empty())
        AppendGUIStyleBindings(table);
    for (const InternalCallEntry& entry : table)
        if (std::strcmp(entry.name, name) == 0)
            return reinterpret_cast<Function*>(const_cast<void*>(entry.function));
    ADD_FAILURE() << "no binding " << name;
    return nullptr;
}

using CalcSizeCall = void(GUIStyle*, MonoObject*, Vector2f*);
using CalcHeightCall = float(GUIStyle*, MonoObject*, float);
using CalcMinMaxWidthCall = void(GUIStyle*, MonoObject*, float*, float*);
using CursorPixelPositionCall = void(GUIStyle*, const Rectf*, MonoObject*, int, Vector2f*);
using CursorStringIndexCall = int(GUIStyle*, const Rectf*, MonoObject*, const Vector2f*);
using DrawCall = void(MonoObject*, const GUIDrawArguments*);
using DrawWithControlIDCall = void(GUIStyle*, const Rectf*, MonoObject*, int, MonoBoolean);
using DrawCursorCall = void(GUIStyle*, const Rectf*, MonoObject*, int, const ColorRGBAf*);
using DrawWithTextSelectionCall = void(MonoObject*, const GUITextSelectionArguments*);

// Supplies what a managed style would pass: a native style, a pinned managed GUIContent holding
// "probe", and a GUI pass that a test opens with the event type it needs.
class GUIStyleGuardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MonoClass* klass = mono_class_from_name(EngineImage(), "MirelEngine", "GUIContent");
        ASSERT_NE(nullptr, klass);
        // mono_object_new allocates without running a constructor; mono_runtime_object_init then
        // runs the default one, so the fields have their managed initial values before m_Text is
        // replaced.
        m_Content = mono_object_new(mono_domain_get(), klass);
        mono_runtime_object_init(m_Content);
        MonoClassField* text = mono_class_get_field_from_name(klass, "m_Text");
        ASSERT_NE(nullptr, text);
        MonoString* value = mono_string_new(mono_domain_get(), "probe");
        // For a field of reference type Mono takes the object pointer itself as the value, not the
        // address of a variable holding it.
        mono_field_set_value(m_Content, text, value);
        // Pinned: the calls below hold the bare address.
        m_Handle = mono_gchandle_new(m_Content, true);
        // Padding makes every measurement non-zero even where no font is found.
        m_Style.m_Padding = RectOffset{3, 4, 5, 6};
    }
    void TearDown() override
    {
        // Closes a pass the test left open, so the global GUI state is out of it before
        // m_PassState is destroyed with the fixture.
        EndPass();
        mono_gchandle_free(m_Handle);
    }

    // Opens a pass in the order clip, then state; EndPass undoes it in reverse. The mouse sits at
    // (-100, -100), outside the rectangle drawn at (10, 10) with size 100 x 20.
    void BeginPass(int type)
    {
        GUIState& state = GetGUIState();
        InputEvent event;
        event.type = type;
        event.mousePosition = Vector2f(-100, -100);
        state.SetCurrentEvent(event);
        // The clip gets the state's own copy of the event, not the local one, so SetCurrentEvent
        // has to run first.
        state.m_Clip.BeginOnGUI(state.GetCurrentEvent());
        state.BeginOnGUI(m_PassState);
        m_InPass = true;
    }
    void EndPass()
    {
        // Makes a second call harmless: a test may end its pass itself and TearDown still calls
        // this.
        if (!m_InPass)
            return;
        GUIState& state = GetGUIState();
        state.EndOnGUI();
        state.m_Clip.EndOnGUI(state.GetCurrentEvent());
        m_InPass = false;
    }

    // Runs the call with the marker in the shared content; true when the call refilled it.
    static bool RefillsSharedContent(const std::function<void()>& call)
    {
        // The marker is written directly, past the guards, and on whichever thread runs this
        // function. When the call wraps several bindings, true means that at least one of them
        // refilled the content, while a marker still in place at the end gives false.
        GetTempGUIContent().m_Text = kMarker;
        call();
        const std::u16string& text = GetTempGUIContent().m_Text;
        if (text != kMarker && text != kProbeText)
            ADD_FAILURE() << "the shared content holds neither the marker nor the managed text";
        return text == kProbeText;
    }

    GUIDrawArguments DrawArguments()
    {
        // The empty initializer zeroes the fields not set below, so the hover, active, on and
        // focus flags all start off.
        GUIDrawArguments arguments = {};
        arguments.target = &m_Style;
        arguments.position = Rectf(10, 10, 100, 20);
        return arguments;
    }
    GUITextSelectionArguments SelectionArguments()
    {
        GUITextSelectionArguments arguments = {};
        arguments.target = &m_Style;
        arguments.position = Rectf(10, 10, 100, 20);
        // Positions 1 and 3 lie inside the five letters of "probe" and differ, so the selection is
        // not empty.
        arguments.firstPos = 1;
        arguments.lastPos = 3;
        arguments.cursorColor = ColorRGBAf(1, 1, 1, 1);
        arguments.selectionColor = ColorRGBAf(0.5f, 0.5f, 1, 1);
        arguments.hasKeyboardFocus = 1;
        return arguments;
    }

    // The four drawing calls, each through its binding.
    struct NamedCall
    {
        const char* name;
        std::function<void()> call;
    };
    // The order is part of the contract: the mismatch test takes entries 0 and 3 as the calls that
    // read an argument record, and 1 and 2 as those with separate arguments. The lambdas also
    // capture the fixture pointer, so they must not outlive the test, and they build their
    // arguments afresh on the thread that runs them.
    std::vector<NamedCall> DrawingCalls()
    {
        auto draw = BoundCall<DrawCall>("MirelEngine.GUIStyle::Internal_Draw");
        auto draw2 = BoundCall<DrawWithControlIDCall>("MirelEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2");
        auto cursor = BoundCall<DrawCursorCall>("MirelEngine.GUIStyle::INTERNAL_CALL_Internal_DrawCursor");
        auto selection = BoundCall<DrawWithTextSelectionCall>("MirelEngine.GUIStyle::Internal_DrawWithTextSelection");
        return {
            {"Internal_Draw", [=] { const GUIDrawArguments a = DrawArguments(); draw(m_Content, &a); }},
            {"Internal_Draw2", [=] { const Rectf r(10, 10, 100, 20); draw2(&m_Style, &r, m_Content, 7, false); }},
            {"Internal_DrawCursor", [=] {
                 const Rectf r(10, 10, 100, 20);
                 const ColorRGBAf white(1, 1, 1, 1);
                 cursor(&m_Style, &r, m_Content, 2, &white);
             }},
            {"Internal_DrawWithTextSelection", [=] { const GUITextSelectionArguments a = SelectionArguments(); selection(m_Content, &a); }},
        };
    }

    GUIStyle m_Style;
    MonoObject* m_Content = nullptr;
    uint32_t m_Handle = 0;
    // One state serves all passes of a test, so it has to live until the last EndPass.
    ObjectGUIState m_PassState;
    bool m_InPass = false;
};
} // namespace

TEST_F(GUIStyleGuardTest, OffTheMainThreadTheCallsLogAnswerNothingAndLeaveTheSharedContentAlone)
{
    auto calcSize = BoundCall<CalcSizeCall>("MirelEngine.GUIStyle::Internal_CalcSize");
    auto calcHeight = BoundCall<CalcHeightCall>("MirelEngine.GUIStyle::Internal_CalcHeight");
    auto minMax = BoundCall<CalcMinMaxWidthCall>("MirelEngine.GUIStyle::Internal_CalcMinMaxWidth");
    auto pixel = BoundCall<CursorPixelPositionCall>("MirelEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorPixelPosition");
    auto index = BoundCall<CursorStringIndexCall>("MirelEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorStringIndex");
    // Stops here if a lookup failed, as the calls below would go through a null pointer.
    ASSERT_TRUE(calcSize && calcHeight && minMax && pixel && index);

    // What each measuring call answers: non-zero on the main thread, zero elsewhere.
    struct Answers
    {
        // The starting values, -1 and the address 1, are none of the expected answers. A zero or
        // null found later was therefore written by the refused call and is not just an untouched
        // default.
        Vector2f size{-1, -1};
        float height = -1, low = -1, high = -1;
        Vector2f cursor{-1, -1};
        int stringIndex = -1;
        bool contentRefilled = false;
        GUIContent* direct = reinterpret_cast<GUIContent*>(1);
    };
    const Rectf rect(0, 0, 200, 40);
    const Vector2f point(30, 5);
    // Runs the five bindings and the direct content copy under one marker. The same closure serves
    // both threads, so a difference in the answers comes from the thread alone.
    auto measure = [&](Answers& out) {
        out.contentRefilled = RefillsSharedContent([&] {
            calcSize(&m_Style, m_Content, &out.size);
            out.height = calcHeight(&m_Style, m_Content, 200);
            minMax(&m_Style, m_Content, &out.low, &out.high);
            pixel(&m_Style, &rect, m_Content, 2, &out.cursor);
            out.stringIndex = index(&m_Style, &rect, m_Content, &point);
            out.direct = MonoGUIContentToTempNative(m_Content);
        });
    };

    // A layout event is enough here: measuring, unlike drawing, is expected to work outside a
    // repaint.
    BeginPass(InputEvent::kLayout);
    Answers main;
    measure(main);
    EXPECT_TRUE(main.contentRefilled);
    EXPECT_EQ(&GetTempGUIContent(), main.direct);
    // The style's padding gives the lower bounds: 3 + 4 = 7 across and 5 + 6 = 11 down. They hold
    // even if the text itself measures nothing.
    EXPECT_LE(3 + 4, main.size.x);
    EXPECT_LE(5 + 6, main.height);
    EXPECT_LE(3 + 4, main.low);

    // Capturing starts after the main-thread run, so the counts below cover the worker's calls
    // alone.
    LogCapture log;
    Answers worker;
    // Joined at once, so the worker has finished with the answers and the shared content before
    // the main thread reads them.
    std::thread([&] { measure(worker); }).join();
    EXPECT_FALSE(worker.contentRefilled);
    EXPECT_EQ(kMarker, GetTempGUIContent().m_Text);
    EXPECT_EQ(nullptr, worker.direct);
    EXPECT_EQ(0, worker.size.x);
    EXPECT_EQ(0, worker.size.y);
    EXPECT_EQ(0, worker.height);
    EXPECT_EQ(0, worker.low);
    EXPECT_EQ(0, worker.high);
    EXPECT_EQ(0, worker.cursor.x);
    EXPECT_EQ(0, worker.cursor.y);
    EXPECT_EQ(0, worker.stringIndex);
    // One error per refused call: five bindings and the content copy itself.
    EXPECT_EQ(5u, log.CountMatching(kLogTypeError, "GUI calls are allowed on the main thread only"));
    EXPECT_EQ(1u, log.CountMatching(kLogTypeError, "shared GUI content is used on the main thread only"));
    // The total, 5 + 1, rules out any further line of any type.
    EXPECT_EQ(6u, log.Count());
}

TEST_F(GUIStyleGuardTest, DrawingCallsReadTheirContentOnlyDuringARepaintOnTheMainThread)
{
    const std::vector<NamedCall> calls = DrawingCalls();
    const int events[] = {InputEvent::kLayout, InputEvent::kMouseDown, InputEvent::kRepaint};
    for (int type : events)
    {
        BeginPass(type);
        for (const NamedCall& call : calls)
        {
            SCOPED_TRACE(std::string(call.name) + " during event " + std::to_string(type));
            LogCapture log;
            // Of the three event types the repaint alone refills the content. A refusal because of
            // the event is silent, whereas a refusal because of the thread, checked below, logs an
            // error.
            EXPECT_EQ(type == InputEvent::kRepaint, RefillsSharedContent(call.call));
            EXPECT_EQ(0u, log.CountMatching(kLogTypeError, ""));
        }
        EndPass();
    }

    // The pass is a repaint again, so the event cannot be the reason for a refusal and the thread
    // is the one left. TearDown closes this pass.
    BeginPass(InputEvent::kRepaint);
    for (const NamedCall& call : calls)
    {
        SCOPED_TRACE(std::string(call.name) + " on a worker thread");
        LogCapture log;
        // Starts as true so that the expectation passes only if the worker really stored false.
        bool refilled = true;
        std::thread([&] { refilled = RefillsSharedContent(call.call); }).join();
        EXPECT_FALSE(refilled);
        EXPECT_TRUE(log.ExactlyOneError("main thread only"));
    }
}

TEST_F(GUIStyleGuardTest, RecordLayoutsAreCheckedOnceAndAMismatchIsLoggedOnce)
{
    const size_t native[] = {offsetof(GUIDrawArguments, target), offsetof(GUIDrawArguments, position),
                             offsetof(GUIDrawArguments, isHover), offsetof(GUIDrawArguments, isActive),
                             offsetof(GUIDrawArguments, on), offsetof(GUIDrawArguments, hasKeyboardFocus)};
    // A native twin whose position starts after a 4-byte address, as a 32-bit build would lay it.
    const size_t shifted[] = {0, 4, 20, 24, 28, 32};
    // Moved offsets, a wrong field count in either direction and an unknown struct name must each
    // fail, although the rest of the layout is right.
    struct Case
    {
        const char* what;
        ManagedRecordLayout layout;
        bool passes;
    } cases[] = {
        {"the native offsets", {"Internal_DrawArguments", native, 6}, true},
        {"one offset moved", {"Internal_DrawArguments", shifted, 6}, false},
        {"a field fewer", {"Internal_DrawArguments", native, 5}, false},
        {"a field more", {"Internal_DrawWithTextSelectionArguments", native, 6}, false},
        {"no such struct", {"NoSuchArguments", native, 6}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        // A new check for each case, because a check remembers what it has logged: three calls to
        // Passes give the same answer but a single error line.
        ManagedRecordCheck check(&c.layout, 1, "probe records differ");
        for (int call = 0; call < 3; ++call)
            EXPECT_EQ(c.passes, check.Passes());
        EXPECT_EQ(c.passes ? 0u : 1u, log.Count());
        EXPECT_EQ(c.passes ? 0u : 1u, log.CountMatching(kLogTypeError, "probe records differ"));
    }
    LogCapture log;
    // The check the bindings really use must accept the loaded assembly's records, and do so
    // quietly.
    EXPECT_TRUE(GUIArgumentRecordCheck().Passes());
    EXPECT_TRUE(log.NothingLogged());
}

TEST_F(GUIStyleGuardTest, MismatchedArgumentRecordsAreNeverReadAndTheRefusalIsLoggedOnce)
{
    const std::vector<NamedCall> calls = DrawingCalls();
    const NamedCall& draw = calls[0];
    const NamedCall& selection = calls[3];
    BeginPass(InputEvent::kRepaint);
    // Shows first that both calls draw with the real check, so the refusals below can be put down
    // to the replaced one. These asserts also stand before the replacement, where an early return
    // leaves the shared check as it was.
    ASSERT_TRUE(RefillsSharedContent(draw.call));
    ASSERT_TRUE(RefillsSharedContent(selection.call));

    // With a 4-byte address the rectangle's four floats fill bytes 4 to 20, and the four flags
    // follow in steps of 4.
    const size_t shifted[] = {0, 4, 20, 24, 28, 32};
    const ManagedRecordLayout mismatched[] = {{"Internal_DrawArguments", shifted, 6}};
    // The check is shared by the whole process, so a copy is kept and put back below; otherwise
    // later tests would have their drawing refused.
    const ManagedRecordCheck saved = GUIArgumentRecordCheck();
    GUIArgumentRecordCheck() = ManagedRecordCheck(mismatched, 1, "records differ: nothing is drawn");
    {
        LogCapture log;
        // Six refused calls over three frames give one error line. Both record calls depend on the
        // same check: a mismatch in the Internal_DrawArguments layout refuses the text selection
        // call too.
        for (int frame = 0; frame < 3; ++frame)
        {
            EXPECT_FALSE(RefillsSharedContent(draw.call));
            EXPECT_FALSE(RefillsSharedContent(selection.call));
        }
        EXPECT_TRUE(log.ExactlyOneError("records differ: nothing is drawn"));
        // The calls that take their arguments one by one read no record and still draw.
        EXPECT_TRUE(RefillsSharedContent(calls[1].call));
        EXPECT_TRUE(RefillsSharedContent(calls[2].call));
    }
    GUIArgumentRecordCheck() = saved;
    // With the saved check back, the record is read again.
    EXPECT_TRUE(RefillsSharedContent(draw.call));
}
