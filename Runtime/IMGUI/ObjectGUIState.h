// ObjectGUIState: one GUI script's (or one window's) control-id list and keyboard-scan record. The
// script owns it; the GUI state borrows it while that script's OnGUI runs. Header-only so that the
// scripting host can hold one without linking the GUI.
#pragma once

#include "Runtime/Utilities/Rect.h"

#include <cstdint>
#include <vector>

struct ObjectGUIState
{
    struct IDEntry
    {
        int32_t hint;
        int32_t id;
        bool keyboardFocusable;
        Rectf rect; // (-1, -1, -1, -1) until a control asks with a rect
    };

    // Resets the scan of one pass; the id list is kept so that ids stay stable from pass to pass.
    void BeginPass()
    {
        scanState = 1;
        firstFocusable = lastFocusable = beforeFocused = afterFocused = -1;
        hasFocusedControl = false;
        cursor = 0;
    }

    // 1: looking for the keyboard control; 2: just seen it; 3: its successor recorded.
    int32_t scanState = 1;
    // Control ids of this pass's key-down scan, -1 for none.
    int32_t firstFocusable = -1;
    int32_t lastFocusable = -1;
    int32_t beforeFocused = -1;
    int32_t afterFocused = -1;
    bool hasFocusedControl = false;
    std::vector<IDEntry> idList; // entries are never removed while the owner lives
    uint32_t cursor = 0;         // where the next id request starts its scan
};
