// What the GUI bindings share: the managed content copied into the GUI's shared temporary
// content, and the argument records the managed styles pass by reference to the drawing calls.
#pragma once

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Rect.h"

#include <cstddef>
#include <cstdint>

struct GUIContent;

// The records start with the style's 8-byte address; every other field is 32 bits wide. The
// managed twins (GUIStyle.Internal_DrawArguments and Internal_DrawWithTextSelectionArguments)
// are checked against these offsets through the runtime before the first call reads one.
struct GUIDrawArguments
{
    void* target;
    Rectf position;
    int32_t isHover;
    int32_t isActive;
    int32_t on;
    int32_t hasKeyboardFocus;
};
static_assert(offsetof(GUIDrawArguments, position) == 8 && offsetof(GUIDrawArguments, isHover) == 24 &&
                  offsetof(GUIDrawArguments, hasKeyboardFocus) == 36 && sizeof(GUIDrawArguments) == 40,
              "the draw arguments' managed layout");

struct GUITextSelectionArguments
{
    void* target;
    Rectf position;
    int32_t firstPos;
    int32_t lastPos;
    ColorRGBAf cursorColor;
    ColorRGBAf selectionColor;
    int32_t isHover;
    int32_t isActive;
    int32_t on;
    int32_t hasKeyboardFocus;
    int32_t drawSelectionAsComposition;
};
static_assert(offsetof(GUITextSelectionArguments, firstPos) == 24 && offsetof(GUITextSelectionArguments, cursorColor) == 32 &&
                  offsetof(GUITextSelectionArguments, selectionColor) == 48 &&
                  offsetof(GUITextSelectionArguments, isHover) == 64 &&
                  offsetof(GUITextSelectionArguments, drawSelectionAsComposition) == 80,
              "the text-selection arguments' managed layout");

// Fills the shared temporary content from a managed GUIContent (text and tooltip copied as
// UTF-16, the image as its instance ID) and returns it; null content gives empty fields. Main
// thread only: elsewhere it logs and returns null.
GUIContent* MonoGUIContentToTempNative(MonoObject* content);

// A managed struct (namespace MirelEngine) whose instance fields must sit at these offsets, in order.
struct ManagedRecordLayout
{
    const char* className;
    const size_t* offsets;
    int count;
};

// Checks its layouts through the runtime on the first call and remembers the answer: a mismatch
// or a missing class logs `failure` once and answers false from then on.
class ManagedRecordCheck
{
public:
    ManagedRecordCheck(const ManagedRecordLayout* layouts, int count, const char* failure)
        : m_Layouts(layouts), m_Count(count), m_Failure(failure)
    {
    }
    bool Passes();

private:
    const ManagedRecordLayout* m_Layouts;
    int m_Count;
    const char* m_Failure;
    int m_Verdict = -1; // -1 not yet checked, 0 mismatch, 1 match
};

// The check of the two GUI argument records that the drawing calls consult.
ManagedRecordCheck& GUIArgumentRecordCheck();

// True when both managed argument records have the native twins' field offsets (checked once
// through the runtime); false, after one logged error, when they differ or are missing.
bool CheckGUIArgumentRecords();
