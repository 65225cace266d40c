// Native side of the managed GUIStyle, GUIStyleState, RectOffset and Event: each managed object
// owns one native record, made by its constructor, whose delete its finaliser queues for the main
// thread, or points into a style's record, which then owns it. The master event is the engine's
// and is made current by name before every GUI pass.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include "Runtime/BaseClasses/InputEvent.h"
#include "Runtime/ExportGenerated/GUIEventServices.h"
#include "Runtime/ExportGenerated/GUIStyleServices.h"
#include "Runtime/ExportGenerated/ScriptingObjectConversion.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/IMGUIUtils.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/FinalizedNativeRecord.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/IMGUI/RectOffset.h"
#include "Runtime/Textures/Assets/Texture.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Utilities/Thread.h"

#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

namespace
{
// The field lookup by name costs more than most property calls themselves, and a layout pass
// makes thousands of them: the last few classes' fields are kept per thread (classes are never
// unloaded while the runtime runs; finalisers call in from their own thread).
// Classes are told apart by the object's vtable (one per class in the domain), read from the
// object header: cheaper than asking the runtime for the class on every property call.
MonoVTable* VTableOf(MonoObject* object)
{
    // Reads the header directly, so the object must not be null; the callers test for that first.
    return object->vtable;
}

// One cache entry, tying a class to the place of its record field. A class without the field is
// kept too, with a null field, so that the failed lookup is not repeated either.
struct KnownRecordField
{
    MonoVTable* vtable;
    MonoClassField* field;
    uint32_t offset; // from the object's start, header included
};

// Gives the cached place of the object's m_Ptr field, or null for a null object or a class without
// that field. The returned pointer is to a cache slot of this thread, which a later miss may
// overwrite, so callers use it at once and do not keep it.
const KnownRecordField* FindRecordField(MonoObject* self)
{
    if (!self)
        return nullptr;
    // Unused slots have a null vtable, which no live object has, so they cannot match in the loop.
    // The bindings here use four record classes (GUIStyle, GUIStyleState, RectOffset and
    // InputEvent's Event), and four slots hold them together. Being per thread, the cache needs no
    // lock.
    thread_local KnownRecordField known[4] = {};
    thread_local unsigned next = 0;
    MonoVTable* vtable = VTableOf(self);
    for (const KnownRecordField& entry : known)
        if (entry.vtable == vtable)
            return entry.field ? &entry : nullptr;
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(self), "m_Ptr");
    KnownRecordField& made = known[next];
    made = KnownRecordField{vtable, field, field ? uint32_t(mono_field_get_offset(field)) : 0};
    // Replacement goes round in turn: misses fill slots 0, 1, 2 and 3, and a fifth class then
    // takes slot 0 again.
    next = (next + 1) % 4;
    return field ? &made : nullptr;
}

// For the writers, which store through the runtime and need its field handle. Readers use the
// cached offset instead.
MonoClassField* RecordField(MonoObject* self)
{
    const KnownRecordField* known = FindRecordField(self);
    return known ? known->field : nullptr;
}

// The record's address as the field holds it: a plain pointer-sized read at the field's offset,
// which is what the runtime's field read does for a field of this kind, without its per-call checks.
void* ReadRecordPointer(MonoObject* self)
{
    // A null object and a class without the field both end as a null record here, so callers have
    // one failure to test for.
    const KnownRecordField* known = FindRecordField(self);
    if (!known)
        return nullptr;
    void* record = nullptr;
    // The cached offset already counts the object header, so it is added to the object's own
    // address without a correction. Copying the bytes avoids reading the field through a pointer
    // of an unrelated type.
    std::memcpy(&record, reinterpret_cast<const char*>(self) + known->offset, sizeof(record));
    return record;
}

template<class Record>
void InitRecord(MonoObject* self)
{
    MonoClassField* field = RecordField(self);
    // Without the field nothing is allocated, so no record is left without an owner. The object
    // then holds no address, and a later access through Native raises.
    if (!field)
        return;
    void* record = new Record();
    // The runtime sets a field of value type from the address of the value, hence the address of
    // the local and not the record pointer itself.
    mono_field_set_value(self, field, &record);
}

// The record a managed object holds; NullReferenceException (empty message) for a null object
// or a zero address, before anything is touched.
template<class Record>
Record& Native(MonoObject* self)
{
    void* record = ReadRecordPointer(self);
    // The raise must not return, since the next statement dereferences the record. The accessors
    // below rely on this and do no null test of their own.
    if (!record)
        RaiseNullReferenceException("%s", "");
    return *static_cast<Record*>(record);
}

// ---- GUIStyleState ----

void GUIStyleState_INTERNAL_set_textColor(MonoObject* self, const ColorRGBAf* value)
{
    Native<GUIStyleState>(self).m_TextColor = *value;
}

// ---- RectOffset ----

int RectOffset_get_left(MonoObject* self) { return Native<RectOffset>(self).left; }
void RectOffset_set_left(MonoObject* self, int value) { Native<RectOffset>(self).left = value; }
int RectOffset_get_right(MonoObject* self) { return Native<RectOffset>(self).right; }
void RectOffset_set_right(MonoObject* self, int value) { Native<RectOffset>(self).right = value; }
int RectOffset_get_top(MonoObject* self) { return Native<RectOffset>(self).top; }
void RectOffset_set_top(MonoObject* self, int value) { Native<RectOffset>(self).top = value; }
int RectOffset_get_bottom(MonoObject* self) { return Native<RectOffset>(self).bottom; }
void RectOffset_set_bottom(MonoObject* self, int value) { Native<RectOffset>(self).bottom = value; }
int RectOffset_get_horizontal(MonoObject* self) { return Native<RectOffset>(self).Horizontal(); }
int RectOffset_get_vertical(MonoObject* self) { return Native<RectOffset>(self).Vertical(); }
// Results go through the out argument, as every rect-valued call of the bindings does.
void RectOffset_INTERNAL_CALL_Add(MonoObject* self, const Rectf* rect, Rectf* value)
{
    *value = Native<RectOffset>(self).Add(*rect);
}
void RectOffset_INTERNAL_CALL_Remove(MonoObject* self, const Rectf* rect, Rectf* value)
{
    *value = Native<RectOffset>(self).Remove(*rect);
}

// ---- GUIStyle ----

MonoString* GUIStyle_get_name(MonoObject* self) { return CreateScriptingStringFromStdString(Native<GUIStyle>(self).m_Name); }
void GUIStyle_set_name(MonoObject* self, MonoString* value)
{
    GUIStyle& style = Native<GUIStyle>(self);
    // A null name is stored as the empty string, so the getter gives an empty string and not null
    // afterwards.
    style.m_Name = value ? ScriptingStringToStdString(value) : std::string();
}
// Indices outside 0-7 and 0-3 would address memory beyond the style: they raise instead.
void* GUIStyle_GetStyleStatePtr(MonoObject* self, int index)
{
    GUIStyleState* state = Native<GUIStyle>(self).GetStyleState(index);
    // GetStyleState answers null for an index it does not accept, and that is turned into an
    // exception so that managed code never receives a null state. A valid result is the address of
    // a part of the style, not of a separate allocation.
    if (!state)
        RaiseSystemException("ArgumentException", "GUIStyle.GetStyleStatePtr: state index %d is outside 0 to 7", index);
    return state;
}
void* GUIStyle_GetRectOffsetPtr(MonoObject* self, int index)
{
    RectOffset* offset = Native<GUIStyle>(self).GetRectOffset(index);
    if (!offset)
        RaiseSystemException("ArgumentException", "GUIStyle.GetRectOffsetPtr: offset index %d is outside 0 to 3", index);
    return offset;
}
void GUIStyle_AssignRectOffset(MonoObject* self, int index, const RectOffset* source)
{
    // The index is looked at before the source, so a call that has both wrong raises
    // ArgumentException. The values are copied into the style's own offset, whose address does not
    // change: an object that already points at it through GetRectOffsetPtr sees the new values,
    // and later changes to the source do not reach the style.
    RectOffset* offset = Native<GUIStyle>(self).GetRectOffset(index);
    if (!offset)
        RaiseSystemException("ArgumentException", "GUIStyle.AssignRectOffset: offset index %d is outside 0 to 3", index);
    if (!source)
        RaiseNullReferenceException("%s", "");
    *offset = *source;
}
int GUIStyle_get_imagePosition(MonoObject* self) { return Native<GUIStyle>(self).m_ImagePosition; }
MonoBoolean GUIStyle_get_wordWrap(MonoObject* self) { return Native<GUIStyle>(self).m_WordWrap; }
void GUIStyle_set_wordWrap(MonoObject* self, MonoBoolean value) { Native<GUIStyle>(self).m_WordWrap = value != 0; }
void GUIStyle_INTERNAL_get_contentOffset(MonoObject* self, Vector2f* value) { *value = Native<GUIStyle>(self).m_ContentOffset; }
void GUIStyle_INTERNAL_set_contentOffset(MonoObject* self, const Vector2f* value) { Native<GUIStyle>(self).m_ContentOffset = *value; }
void GUIStyle_INTERNAL_set_Internal_clipOffset(MonoObject* self, const Vector2f* value) { Native<GUIStyle>(self).m_ClipOffset = *value; }
float GUIStyle_get_fixedWidth(MonoObject* self) { return Native<GUIStyle>(self).m_FixedWidth; }
float GUIStyle_get_fixedHeight(MonoObject* self) { return Native<GUIStyle>(self).m_FixedHeight; }
void GUIStyle_set_fixedHeight(MonoObject* self, float value) { Native<GUIStyle>(self).m_FixedHeight = value; }
MonoBoolean GUIStyle_get_stretchWidth(MonoObject* self) { return Native<GUIStyle>(self).m_StretchWidth; }
void GUIStyle_set_stretchWidth(MonoObject* self, MonoBoolean value) { Native<GUIStyle>(self).m_StretchWidth = value != 0; }
MonoBoolean GUIStyle_get_stretchHeight(MonoObject* self) { return Native<GUIStyle>(self).m_StretchHeight; }
void GUIStyle_set_stretchHeight(MonoObject* self, MonoBoolean value) { Native<GUIStyle>(self).m_StretchHeight = value != 0; }
void GUIStyle_set_fontStyle(MonoObject* self, int value) { Native<GUIStyle>(self).m_FontStyle = value; }

// What automatic layout reads of a style for every entry, in one call rather than ten property
// calls: the fixed sizes, the stretch flags, the margin, word wrap and the image position. The
// managed GUIStyleLayoutMetrics has this layout.
struct GUIStyleLayoutMetrics
{
    // Field order is part of the contract with the managed struct: both sides must list the same
    // fields in the same order. Swapping two of equal size would still pass the size check below
    // and silently exchange their values.
    float fixedWidth, fixedHeight;
    // The flags are 32 bits wide rather than bool, so each field has the same size and alignment
    // and there is no padding to reproduce on the managed side.
    int32_t stretchWidth, stretchHeight;
    int32_t marginLeft, marginRight, marginTop, marginBottom;
    int32_t wordWrap, imagePosition;
};
// Two sizes, two stretch flags, four margins and two last fields make 10 fields of 4 bytes, or 40.
// The check sees the size alone, not the order.
static_assert(sizeof(GUIStyleLayoutMetrics) == 40, "the managed struct has ten 4-byte fields");

void GUIStyle_Internal_GetLayoutMetrics(GUIStyle* style, GUIStyleLayoutMetrics* metrics)
{
    // Takes raw addresses and not managed objects, so Native cannot do the null test and it is
    // done here, before anything is written.
    if (!style || !metrics)
        RaiseNullReferenceException("%s", "");
    metrics->fixedWidth = style->m_FixedWidth;
    metrics->fixedHeight = style->m_FixedHeight;
    // Written as exactly 1 or 0, since the managed side receives an integer.
    metrics->stretchWidth = style->m_StretchWidth ? 1 : 0;
    metrics->stretchHeight = style->m_StretchHeight ? 1 : 0;
    const RectOffset& margin = style->m_Margin;
    metrics->marginLeft = margin.left;
    metrics->marginRight = margin.right;
    metrics->marginTop = margin.top;
    metrics->marginBottom = margin.bottom;
    metrics->wordWrap = style->m_WordWrap ? 1 : 0;
    metrics->imagePosition = style->m_ImagePosition;
}

// The static calls get the style's address from the managed side, which keeps its style alive
// for the call; they run only on the main thread, where the shared content lives.
GUIState* MainThreadGUIState(const char* call)
{
    // Fails in two ways that callers see alike as null: the wrong thread is reported with the name
    // of the call, while a missing GUI state is silent, because calls outside a GUI are simply
    // ignored.
    if (!CurrentThreadIsMainThread())
    {
        ErrorString(Format("%s: GUI calls are allowed on the main thread only", call));
        return nullptr;
    }
    return GetGUIStatePtr();
}

// Drawing belongs to the repaint pass, where the GUI has set the device up; a script that draws
// during another event would draw into the frame with whatever the device holds then.
GUIState* RepaintState(const char* call)
{
    GUIState* state = MainThreadGUIState(call);
    // Tests the event's stored type, not the one filtered by windows and controls that
    // Event_get_type gives. During a layout or mouse event this is null, and the draw calls below
    // return without a message.
    return state && state->GetCurrentEvent().type == InputEvent::kRepaint ? state : nullptr;
}

float GUIStyle_Internal_GetLineHeight(GUIStyle* style)
{
    // Works from the style alone and needs neither the GUI state nor the shared content. A null
    // style gives zero.
    return style ? style->GetLineHeight() : 0.0f;
}
void GUIStyle_Internal_Draw(MonoObject* content, const GUIDrawArguments* arguments)
{
    GUIState* state = RepaintState("GUIStyle.Internal_Draw");
    // Ordered by dependency: first a repaint state, then the check that the managed argument
    // record has the native layout, then the content. A mismatch leaves native null, so the
    // function returns before the position and flags are taken from a record whose fields may lie
    // elsewhere.
    GUIContent* native = state && CheckGUIArgumentRecords() ? MonoGUIContentToTempNative(content) : nullptr;
    GUIStyle* style = static_cast<GUIStyle*>(arguments->target);
    if (!native || !style)
        return;
    style->Draw(*state, arguments->position, *native, arguments->isHover != 0, arguments->isActive != 0,
                arguments->on != 0, arguments->hasKeyboardFocus != 0);
}
void GUIStyle_INTERNAL_CALL_Internal_Draw2(GUIStyle* style, const Rectf* position, MonoObject* content, int controlID,
                                           MonoBoolean on)
{
    GUIState* state = RepaintState("GUIStyle.Internal_Draw2");
    // The arguments come one by one and not in a record, so no layout check is needed before they
    // are used.
    GUIContent* native = state ? MonoGUIContentToTempNative(content) : nullptr;
    if (native && style)
        style->DrawWithControlID(*state, *position, *native, controlID, on != 0);
}
float GUIStyle_Internal_GetCursorFlashOffset()
{
    GUIManager* manager = GetGUIManager();
    // The offset is kept by the GUI manager and is read without a GUI state; with no manager it is
    // zero.
    return manager ? manager->GetCursorFlashOffset() : 0.0f;
}
void GUIStyle_INTERNAL_CALL_Internal_DrawCursor(GUIStyle* style, const Rectf* position, MonoObject* content, int index,
                                                const ColorRGBAf* color)
{
    GUIState* state = RepaintState("GUIStyle.Internal_DrawCursor");
    GUIContent* native = state ? MonoGUIContentToTempNative(content) : nullptr;
    // Null content still arrives as the emptied shared content, so the cursor is drawn for an
    // empty text rather than skipped.
    if (native && style)
        style->DrawCursor(*state, *position, *native, index, *color);
}
void GUIStyle_Internal_DrawWithTextSelection(MonoObject* content, const GUITextSelectionArguments* arguments)
{
    GUIState* state = RepaintState("GUIStyle.Internal_DrawWithTextSelection");
    // Same order of tests as in Internal_Draw, with the same layout verdict: a mismatch in either
    // record stops both calls from drawing.
    GUIContent* native = state && CheckGUIArgumentRecords() ? MonoGUIContentToTempNative(content) : nullptr;
    GUIStyle* style = static_cast<GUIStyle*>(arguments->target);
    if (!native || !style)
        return;
    style->DrawWithTextSelection(*state, arguments->position, *native, arguments->isHover != 0,
                                 arguments->isActive != 0, arguments->on != 0, arguments->hasKeyboardFocus != 0,
                                 arguments->drawSelectionAsComposition != 0, arguments->firstPos, arguments->lastPos,
                                 arguments->cursorColor, arguments->selectionColor);
}
// Null or a destroyed font selects the built-in font.
void GUIStyle_SetDefaultFont(MonoObject* font)
{
    // The managed object is converted to a native Font before the call, so the style code works
    // with the native object alone.
    GUIStyle::SetDefaultFont(ScriptingObjectToObjectOfClass<Font>(font));
}
void GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition(GUIStyle* style, const Rectf* position, MonoObject* content,
                                                            int index, Vector2f* value)
{
    *value = Vector2f(0, 0);
    // Measuring asks for the main thread and a GUI state but not for a repaint, because layout and
    // mouse handling need sizes and positions too. The zero written above stays as the answer when
    // a test fails.
    GUIContent* native = MainThreadGUIState("GUIStyle.Internal_GetCursorPixelPosition") ? MonoGUIContentToTempNative(content) : nullptr;
    if (native && style)
        *value = style->GetCursorPixelPosition(*position, *native, index);
}
int GUIStyle_INTERNAL_CALL_Internal_GetCursorStringIndex(GUIStyle* style, const Rectf* position, MonoObject* content,
                                                         const Vector2f* point)
{
    GUIContent* native = MainThreadGUIState("GUIStyle.Internal_GetCursorStringIndex") ? MonoGUIContentToTempNative(content) : nullptr;
    // Index 0, the start of the text, is the answer when nothing can be measured.
    return native && style ? style->GetCursorStringIndex(*position, *native, *point) : 0;
}
void GUIStyle_Internal_CalcSize(GUIStyle* style, MonoObject* content, Vector2f* value)
{
    *value = Vector2f(0, 0);
    GUIContent* native = MainThreadGUIState("GUIStyle.Internal_CalcSize") ? MonoGUIContentToTempNative(content) : nullptr;
    if (native && style)
        *value = style->CalcSize(*native);
}
float GUIStyle_Internal_CalcHeight(GUIStyle* style, MonoObject* content, float width)
{
    GUIContent* native = MainThreadGUIState("GUIStyle.Internal_CalcHeight") ? MonoGUIContentToTempNative(content) : nullptr;
    // Without content or a style the height is zero, so the entry takes no vertical room from this
    // result.
    return native && style ? style->CalcHeight(*native, width) : 0.0f;
}
void GUIStyle_Internal_CalcMinMaxWidth(GUIStyle* style, MonoObject* content, float* minWidth, float* maxWidth)
{
    *minWidth = *maxWidth = 0;
    // Both widths were set to zero above, so the caller has a valid pair even when the style is
    // not asked.
    GUIContent* native = MainThreadGUIState("GUIStyle.Internal_CalcMinMaxWidth") ? MonoGUIContentToTempNative(content) : nullptr;
    if (native && style)
        style->CalcMinMaxWidth(*native, minWidth, maxWidth);
}

// ---- Event ----

InputEvent* EventRecord(MonoObject* self)
{
    // Answers null instead of raising, which lets Event_InitCopy test its source itself. The
    // accessors go through Record.
    return static_cast<InputEvent*>(ReadRecordPointer(self));
}

// Every accessor: NullReferenceException with an empty message when there is no record.
InputEvent& Record(MonoObject* self)
{
    InputEvent* record = EventRecord(self);
    if (!record)
        RaiseNullReferenceException("%s", "");
    return *record;
}

void Event_InitCopy(MonoObject* self, MonoObject* other)
{
    // The other object is null-tested before its record is read, and both failures raise before
    // anything is allocated, so a failed copy leaves no stray record behind. Unlike InitRecord, a
    // class without the field raises here.
    InputEvent* source = other ? EventRecord(other) : nullptr;
    MonoClassField* field = RecordField(self);
    if (!source || !field)
        RaiseNullReferenceException("%s", "");
    // A new record is made for self, so the two managed events have separate records and marking
    // one as used does not change the other.
    void* record = new InputEvent(*source);
    mono_field_set_value(self, field, &record);
}

// The record stays the engine's: nothing is copied or allocated.
void Event_InitPtr(MonoObject* self, void* record)
{
    // Stores the given address as it is, so this event and any other holder of the address see
    // each other's changes. An object without the field is left alone.
    if (MonoClassField* field = RecordField(self))
        mono_field_set_value(self, field, &record);
}

// The type as stored in the record, with no regard to windows or the hot control; get_type may
// answer differently for the same event.
int Event_get_rawType(MonoObject* self) { return Record(self).type; }
int Event_get_type(MonoObject* self)
{
    InputEvent& event = Record(self);
    GUIState* state = GetGUIStatePtr();
    // With a GUI state the type is decided by the GUI code from both the state and the event.
    // Without one there is nothing to decide by, and the raw type is returned.
    return state ? IMGUI::GetEventType(*state, event) : event.type;
}
void Event_set_type(MonoObject* self, int type) { Record(self).type = type; }
int Event_GetTypeForControl(MonoObject* self, int controlID)
{
    InputEvent& event = Record(self);
    GUIState* state = GetGUIStatePtr();
    // Like get_type but decided for one control, so the same event can have different types for
    // different ids. Without a state the id plays no part.
    return state ? IMGUI::GetEventTypeForControl(*state, event, controlID) : event.type;
}
void Event_Internal_GetMousePosition(MonoObject* self, Vector2f* value) { *value = Record(self).mousePosition; }
void Event_INTERNAL_CALL_Internal_SetMousePosition(MonoObject* self, const Vector2f* value)
{
    Record(self).mousePosition = *value;
}
void Event_Internal_GetMouseDelta(MonoObject* self, Vector2f* value) { *value = Record(self).delta; }
void Event_INTERNAL_CALL_Internal_SetMouseDelta(MonoObject* self, const Vector2f* value) { Record(self).delta = *value; }
int Event_get_button(MonoObject* self) { return Record(self).button; }
void Event_set_button(MonoObject* self, int value) { Record(self).button = value; }
int Event_get_modifiers(MonoObject* self) { return Record(self).modifiers; }
void Event_set_modifiers(MonoObject* self, int value) { Record(self).modifiers = value; }
float Event_get_pressure(MonoObject* self) { return Record(self).pressure; }
void Event_set_pressure(MonoObject* self, float value) { Record(self).pressure = value; }
int Event_get_clickCount(MonoObject* self) { return Record(self).clickCount; }
void Event_set_clickCount(MonoObject* self, int value) { Record(self).clickCount = value; }
// One UTF-16 unit, so a character outside the 16-bit range does not fit into a single value.
mono_unichar2 Event_get_character(MonoObject* self) { return Record(self).character; }
void Event_set_character(MonoObject* self, mono_unichar2 value) { Record(self).character = value; }
// Returns what the setter kept: after setting 65537, which is 0x10001, the low 16 bits read back
// as 1.
int Event_get_keyCode(MonoObject* self) { return Record(self).keyCode; }
// Key codes are 16 bits wide in the record: higher bits are dropped.
void Event_set_keyCode(MonoObject* self, int value) { Record(self).keyCode = uint16_t(value); }
MonoString* Event_get_commandName(MonoObject* self) { return CreateScriptingString(Record(self).GetCommandName()); }
// Null stores no name, which reads back as the empty string.
void Event_set_commandName(MonoObject* self, MonoString* value)
{
    InputEvent& event = Record(self);
    if (!value)
    {
        event.SetCommandName(nullptr);
        return;
    }
    // The converted name is a temporary that dies at the end of the statement, so the pointer is
    // good for this call only.
    event.SetCommandName(ScriptingStringToStdString(value).c_str());
}
void Event_Internal_SetNativeEvent(void* record)
{
    // Takes a native address and not a managed event, and does nothing when no GUI state exists to
    // receive it.
    if (GUIState* state = GetGUIStatePtr())
        state->SetEvent(static_cast<InputEvent*>(record));
}
// Changes the record in place, so each managed event that shares it reads as used from here on.
// The former type is not kept anywhere, and get_rawType gives the used type as well.
void Event_Use(MonoObject* self) { Record(self).type = InputEvent::kUsed; }
} // namespace

// Builds names and addresses as class, underscore, method, so STYLE_CALL(RectOffset, get_left)
// registers RectOffset_get_left. The cast drops the signature, so a changed parameter list must be
// matched by hand in the managed declaration.
#define STYLE_CALL(klass, method) table.push_back({"MirelEngine." #klass "::" #method, reinterpret_cast<const void*>(&klass##_##method)})

void AppendGUIStyleBindings(std::vector<InternalCallEntry>& table)
{
    // Init and Cleanup are template instances and have no name that the macro could paste, so they
    // are entered by hand. The two entries of a class must name the same record type: what
    // InitRecord allocates with new has to be deleted as that type.
    table.push_back({"MirelEngine.RectOffset::Init", reinterpret_cast<const void*>(&InitRecord<RectOffset>)});
    table.push_back({"MirelEngine.RectOffset::Cleanup", reinterpret_cast<const void*>(&QueueDeleteOfManagedRecord<RectOffset>)});
    table.push_back({"MirelEngine.GUIStyle::Init", reinterpret_cast<const void*>(&InitRecord<GUIStyle>)});
    table.push_back({"MirelEngine.GUIStyle::Cleanup", reinterpret_cast<const void*>(&QueueDeleteOfManagedRecord<GUIStyle>)});
    table.push_back({"MirelEngine.GUIStyleState::Init", reinterpret_cast<const void*>(&InitRecord<GUIStyleState>)});
    table.push_back({"MirelEngine.GUIStyleState::Cleanup", reinterpret_cast<const void*>(&QueueDeleteOfManagedRecord<GUIStyleState>)});
    STYLE_CALL(GUIStyleState, INTERNAL_set_textColor);
    STYLE_CALL(RectOffset, get_left);
    STYLE_CALL(RectOffset, set_left);
    STYLE_CALL(RectOffset, get_right);
    STYLE_CALL(RectOffset, set_right);
    STYLE_CALL(RectOffset, get_top);
    STYLE_CALL(RectOffset, set_top);
    STYLE_CALL(RectOffset, get_bottom);
    STYLE_CALL(RectOffset, set_bottom);
    STYLE_CALL(RectOffset, get_horizontal);
    STYLE_CALL(RectOffset, get_vertical);
    STYLE_CALL(RectOffset, INTERNAL_CALL_Add);
    STYLE_CALL(RectOffset, INTERNAL_CALL_Remove);
    STYLE_CALL(GUIStyle, get_name);
    STYLE_CALL(GUIStyle, set_name);
    STYLE_CALL(GUIStyle, GetStyleStatePtr);
    STYLE_CALL(GUIStyle, GetRectOffsetPtr);
    STYLE_CALL(GUIStyle, AssignRectOffset);
    STYLE_CALL(GUIStyle, get_imagePosition);
    STYLE_CALL(GUIStyle, get_wordWrap);
    STYLE_CALL(GUIStyle, set_wordWrap);
    STYLE_CALL(GUIStyle, INTERNAL_get_contentOffset);
    STYLE_CALL(GUIStyle, INTERNAL_set_contentOffset);
    STYLE_CALL(GUIStyle, INTERNAL_set_Internal_clipOffset);
    STYLE_CALL(GUIStyle, get_fixedWidth);
    STYLE_CALL(GUIStyle, get_fixedHeight);
    STYLE_CALL(GUIStyle, set_fixedHeight);
    STYLE_CALL(GUIStyle, get_stretchWidth);
    STYLE_CALL(GUIStyle, set_stretchWidth);
    STYLE_CALL(GUIStyle, get_stretchHeight);
    STYLE_CALL(GUIStyle, set_stretchHeight);
    STYLE_CALL(GUIStyle, set_fontStyle);
    STYLE_CALL(GUIStyle, Internal_GetLineHeight);
    STYLE_CALL(GUIStyle, Internal_GetLayoutMetrics);
    STYLE_CALL(GUIStyle, Internal_Draw);
    STYLE_CALL(GUIStyle, INTERNAL_CALL_Internal_Draw2);
    STYLE_CALL(GUIStyle, Internal_GetCursorFlashOffset);
    STYLE_CALL(GUIStyle, INTERNAL_CALL_Internal_DrawCursor);
    STYLE_CALL(GUIStyle, Internal_DrawWithTextSelection);
    STYLE_CALL(GUIStyle, SetDefaultFont);
    STYLE_CALL(GUIStyle, INTERNAL_CALL_Internal_GetCursorPixelPosition);
    STYLE_CALL(GUIStyle, INTERNAL_CALL_Internal_GetCursorStringIndex);
    STYLE_CALL(GUIStyle, Internal_CalcSize);
    STYLE_CALL(GUIStyle, Internal_CalcHeight);
    STYLE_CALL(GUIStyle, Internal_CalcMinMaxWidth);
}

// The class is fixed here because the table below serves Event alone. The native record is called
// InputEvent, which is why Init and Cleanup name that type while the functions carry the prefix
// Event_.
#define EVENT_CALL(method) table.push_back({"MirelEngine.Event::" #method, reinterpret_cast<const void*>(&Event_##method)})

// Adds to the table it is given, like AppendGUIStyleBindings, and does not depend on which of the
// two runs first.
void AppendEventBindings(std::vector<InternalCallEntry>& table)
{
    table.push_back({"MirelEngine.Event::Init", reinterpret_cast<const void*>(&InitRecord<InputEvent>)});
    table.push_back({"MirelEngine.Event::Cleanup", reinterpret_cast<const void*>(&QueueDeleteOfManagedRecord<InputEvent>)});
    EVENT_CALL(InitCopy);
    EVENT_CALL(InitPtr);
    EVENT_CALL(get_rawType);
    EVENT_CALL(get_type);
    EVENT_CALL(set_type);
    EVENT_CALL(GetTypeForControl);
    EVENT_CALL(Internal_GetMousePosition);
    EVENT_CALL(INTERNAL_CALL_Internal_SetMousePosition);
    EVENT_CALL(Internal_GetMouseDelta);
    EVENT_CALL(INTERNAL_CALL_Internal_SetMouseDelta);
    EVENT_CALL(get_button);
    EVENT_CALL(set_button);
    EVENT_CALL(get_modifiers);
    EVENT_CALL(set_modifiers);
    EVENT_CALL(get_pressure);
    EVENT_CALL(set_pressure);
    EVENT_CALL(get_clickCount);
    EVENT_CALL(set_clickCount);
    EVENT_CALL(get_character);
    EVENT_CALL(set_character);
    EVENT_CALL(get_keyCode);
    EVENT_CALL(set_keyCode);
    EVENT_CALL(get_commandName);
    EVENT_CALL(set_commandName);
    EVENT_CALL(Internal_SetNativeEvent);
    EVENT_CALL(Use);
}


namespace
{
// A reference field of a class: its offset from the object's start (header included), or none.
struct ReferenceField
{
    // Kept apart from the offset so that a missing field is stated outright instead of being read
    // from a special offset value.
    bool present = false;
    uint32_t offset = 0;

    void Resolve(MonoClass* klass, const char* name)
    {
        MonoClassField* field = mono_class_get_field_from_name(klass, name);
        // Both members are set on every call, so resolving again for another class leaves nothing
        // of the old one, even when the new class lacks the field.
        present = field != nullptr;
        offset = field ? uint32_t(mono_field_get_offset(field)) : 0;
    }
    // The field's value: a pointer-sized read at its offset, as the runtime's own read of a
    // reference field is; null without the field.
    MonoObject* Read(MonoObject* holder) const
    {
        // The holder must be a non-null object of the class that was resolved; with another class
        // the offset would point at unrelated bytes.
        MonoObject* value = nullptr;
        if (present)
            std::memcpy(&value, reinterpret_cast<const char*>(holder) + offset, sizeof(value));
        return value;
    }
};

// A cache for a single class, valid for objects whose vtable equals the stored one.
struct ContentFields
{
    MonoVTable* vtable = nullptr;
    ReferenceField text, image, tooltip;
};

void CopyString(MonoObject* holder, const ReferenceField& field, std::u16string& out)
{
    // Cleared first, so a missing field and a null string both leave an empty text and nothing of
    // the previous content remains.
    out.clear();
    MonoString* value = reinterpret_cast<MonoString*>(field.Read(holder));
    if (value)
        out.assign(reinterpret_cast<const char16_t*>(mono_string_chars(value)), size_t(mono_string_length(value)));
}

// Whether the managed struct's instance fields sit at the native offsets, in order.
bool FieldOffsetsMatch(const char* className, const size_t* offsets, int count)
{
    // Compares by position: the n-th instance field of the managed struct must lie at the n-th
    // native offset. Without a runtime manager, or when the class is not found, the answer is
    // false, the same as for a real mismatch.
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass = manager ? manager->FindClassInAssemblies(className, "MirelEngine") : nullptr;
    if (!klass)
        return false;
    void* iterator = nullptr;
    int index = 0;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
    {
        // Static fields take no room in an instance, so they are passed over without advancing the
        // index.
        if (mono_field_get_flags(field) & 0x10) // static
            continue;
        // A value type's field offsets count the object header that its boxed form has.
        const size_t offset = size_t(mono_field_get_offset(field)) - sizeof(MonoObject);
        // The count is tested before the array is read. With six offsets, a seventh instance field
        // arrives with index 6 and fails here without touching offsets[6].
        if (index >= count || offset != offsets[index])
            return false;
        ++index;
    }
    // Catches the opposite case, a managed struct with fewer fields than the native one, all of
    // them at matching places.
    return index == count;
}
} // namespace

GUIContent* MonoGUIContentToTempNative(MonoObject* content)
{
    if (!CurrentThreadIsMainThread())
    {
        ErrorString("MonoGUIContentToTempNative: the shared GUI content is used on the main thread only");
        return nullptr;
    }
    // One object serves all callers, and each call rewrites it. The pointer returned is therefore
    // good until the next conversion, and nobody may delete it.
    GUIContent& native = GetTempGUIContent();
    // Everything is reset before the null test, so null content yields an empty content and not
    // the last one converted. That leaves a null result to mean the wrong thread and nothing else.
    native.m_Text.clear();
    native.m_Tooltip.clear();
    native.m_Image = 0;
    if (!content)
        return &native;
    // Shared and unlocked, which is sound because of the thread test at the top. If the thread
    // test went, this cache would need protection as well as the content.
    static ContentFields fields;
    MonoVTable* vtable = VTableOf(content);
    // The fields are looked up by name only when the class differs from that of the last call.
    // Content of one class pays for it once, while two classes used in turn would resolve on each
    // call.
    if (vtable != fields.vtable)
    {
        MonoClass* klass = mono_object_get_class(content);
        fields.vtable = vtable;
        fields.text.Resolve(klass, "m_Text");
        fields.image.Resolve(klass, "m_Image");
        fields.tooltip.Resolve(klass, "m_Tooltip");
    }
    CopyString(content, fields.text, native.m_Text);
    CopyString(content, fields.tooltip, native.m_Tooltip);
    MonoObject* image = fields.image.Read(content);
    // An image that does not convert to a Texture leaves the ID at the zero set above, meaning no
    // image. The ID is kept and not the pointer, so the shared content holds no address of a
    // texture.
    if (Texture* texture = ScriptingObjectToObjectOfClass<Texture>(image))
        native.m_Image = texture->GetInstanceID();
    return &native;
}

bool ManagedRecordCheck::Passes()
{
    // A negative verdict means not yet checked, 1 passed and 0 failed. The comparison runs once
    // and its result is kept, so later calls cost one test. A failure is kept too, including one
    // caused by a class that was not found, so the first call has to come after the managed
    // assemblies are loaded.
    if (m_Verdict < 0)
    {
        m_Verdict = 1;
        // Starts from a pass and stops at the first layout that fails, so a single mismatch
        // decides the verdict for the whole set.
        for (int i = 0; i < m_Count && m_Verdict == 1; ++i)
            m_Verdict = FieldOffsetsMatch(m_Layouts[i].className, m_Layouts[i].offsets, m_Layouts[i].count) ? 1 : 0;
        // Inside the first-time branch, so the message appears once and not for each draw call.
        if (m_Verdict == 0)
            ErrorString(m_Failure);
    }
    return m_Verdict == 1;
}

ManagedRecordCheck& GUIArgumentRecordCheck()
{
    // Listed in the order of the managed struct's fields, because the comparison goes by position.
    // A field added to the native record needs an entry here and its counterpart in the managed
    // struct.
    static const size_t draw[] = {offsetof(GUIDrawArguments, target), offsetof(GUIDrawArguments, position),
                                  offsetof(GUIDrawArguments, isHover), offsetof(GUIDrawArguments, isActive),
                                  offsetof(GUIDrawArguments, on), offsetof(GUIDrawArguments, hasKeyboardFocus)};
    // Here the flags follow the positions and colours, unlike in the first list, where they come
    // right after the rectangle. The order has to be kept as it is on the managed side.
    static const size_t selection[] = {offsetof(GUITextSelectionArguments, target),
                                       offsetof(GUITextSelectionArguments, position),
                                       offsetof(GUITextSelectionArguments, firstPos),
                                       offsetof(GUITextSelectionArguments, lastPos),
                                       offsetof(GUITextSelectionArguments, cursorColor),
                                       offsetof(GUITextSelectionArguments, selectionColor),
                                       offsetof(GUITextSelectionArguments, isHover),
                                       offsetof(GUITextSelectionArguments, isActive),
                                       offsetof(GUITextSelectionArguments, on),
                                       offsetof(GUITextSelectionArguments, hasKeyboardFocus),
                                       offsetof(GUITextSelectionArguments, drawSelectionAsComposition)};
    // The counts are computed from the arrays, so an added offset is included without further
    // change. The strings are the managed class names to search for, so renaming a class there
    // means changing them here.
    static const ManagedRecordLayout layouts[] = {
        {"Internal_DrawArguments", draw, int(sizeof(draw) / sizeof(draw[0]))},
        {"Internal_DrawWithTextSelectionArguments", selection, int(sizeof(selection) / sizeof(selection[0]))},
    };
    // The 2 is the number of layouts above and must grow with them, or an added layout would go
    // unchecked. As a function-local static the check is made once and keeps its verdict for all
    // callers.
    static ManagedRecordCheck check(layouts, 2,
                                    "GUIStyle drawing: the managed argument records do not match the native ones; nothing is drawn");
    return check;
}

bool CheckGUIArgumentRecords()
{
    // Both draw calls that take a record share this verdict, so whichever runs first does the
    // comparison.
    return GUIArgumentRecordCheck().Passes();
}

void MakeScriptingMasterEventCurrent()
{
    MonoManager* manager = GetMonoManagerPtr();
    // Without a runtime manager or the method there is nothing to make current, and the call
    // returns quietly.
    MonoMethod* method = manager ? manager->GetCommonClasses().makeMasterEventCurrent : nullptr;
    if (!method)
        return;
    MonoObject* exception = nullptr;
    // The null second argument is the target object, as for a static method, which has none.
    InvokeScriptingMethod(method, nullptr, &exception);
}
