// One GUI input event (mouse, key, or one of the GUI's own layout and repaint passes), as the
// platform layer queues it and as each managed Event object wraps it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/Vector2.h"

class InputEvent
{
public:
    enum Type
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3,
        kKeyDown = 4,
        kKeyUp = 5,
        kScrollWheel = 6, // delta holds the scroll amount
        kRepaint = 7,     // made by the GUI once a frame; the only type that draws
        kLayout = 8,      // made by the GUI before every other event
        // Pointer codes without a native producer: routed like MouseDown, dropped outside the clip.
        kDragUpdated = 9,
        kDragPerform = 10,
        kIgnore = 11, // nothing to do: the default of a new record; the GUI's queue drops it
        kUsed = 12,   // a control consumed the event
        // The two command types (they carry a command name) and one more pointer code; nothing
        // native makes them.
        kValidateCommand = 13,
        kExecuteCommand = 14,
        kDragExited = 15
    };

    InputEvent();
    InputEvent(const InputEvent& source) { CopyConstruct(source); }
    InputEvent& operator=(const InputEvent& source);
    ~InputEvent();

    void CopyConstruct(const InputEvent& source);

    // Never null: a missing command name reads as the empty string.
    const char* GetCommandName() const { return commandName ? commandName : ""; }
    // Replaces the owned copy; null or "" leaves no name.
    void SetCommandName(const char* name);

    // The fields keep the record's order and widths (type first, the command name last).
    int32_t type;
    Vector2f mousePosition;
    Vector2f delta;
    int32_t button;
    int32_t modifiers;
    float pressure;
    int32_t clickCount;
    uint16_t character;
    uint16_t keyCode; // a KeyCode

    // Where the command name sits, for the layout check (the field itself stays private).
    static size_t CommandNameOffset();

private:
    // Owned, zero-terminated copy allocated with new[]; null when there is none.
    char* commandName;
};
