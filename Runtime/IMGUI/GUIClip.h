// GUIClipState: the GUI's clip stack and GUI matrix. Each group or scroll view pushes a rect; the
// current event's pointer is always expressed in the top entry's space, and on repaint the top
// entry also sets the device projection that GUI drawing uses.
#pragma once

#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector2.h"

#include <vector>

class InputEvent;

struct GUIClipEntry
{
    Rectf physicalRect;   // visible area in top-level GUI coordinates, clipped against the parent
    Vector2f scrollOffset; // content origin relative to physicalRect's position
    // Subtracted from the entry's position when its content is rendered (repaint only).
    Vector2f renderOffset;
};

// What the top entry gave the device at its last repaint (kept so that it can be checked).
struct GUIDeviceTransform
{
    int viewport[4] = {0, 0, 0, 0};
    Matrix4x4f projection;
};

class GUIClipState
{
public:
    GUIClipState();

    // Around each script's OnGUI and around window drawing.
    void BeginOnGUI(InputEvent& event);
    void EndOnGUI(InputEvent& event);
    // After a script threw: the stack is emptied without checks.
    void Clear() { m_Stack.clear(); }

    void Push(InputEvent& event, const Rectf& screenRect, Vector2f scrollOffset, const Vector2f& renderOffset,
              bool resetOffset);
    void Pop(InputEvent& event);

    // Between the top entry's space and top-level GUI coordinates; zero with an empty stack.
    Vector2f Unclip(const Vector2f& point) const;
    Rectf Unclip(const Rectf& rect) const;
    Vector2f Clip(const Vector2f& absolutePoint) const;

    const Matrix4x4f& GetMatrix() const { return m_Matrix; }
    // A matrix without inverse is refused with a logged error and the old one stays.
    void SetMatrix(InputEvent& event, const Matrix4x4f& matrix);

    // The top entry's visible area in its own coordinates.
    const Rectf& GetVisibleRect() const { return m_VisibleRect; }
    bool IsMouseInsideClip() const { return m_MouseInsideClip; }
    // The event's pointer in top-level coordinates, as it was when OnGUI began.
    const Vector2f& GetAbsoluteMousePosition() const { return m_AbsoluteMousePosition; }
    size_t GetDepth() const { return m_Stack.size(); }
    const GUIClipEntry* GetTop() const { return m_Stack.empty() ? nullptr : &m_Stack.back(); }
    const GUIDeviceTransform& GetLastDeviceTransform() const { return m_DeviceTransform; }

private:
    // Re-expresses the event's pointer in the top entry's space; on repaint also sets the device.
    void Apply(InputEvent& event, const GUIClipEntry& top);
    void ApplyDeviceTransform(const GUIClipEntry& top);

    std::vector<GUIClipEntry> m_Stack; // entry 0 is the pass's top-level entry
    Matrix4x4f m_Matrix;               // the GUI matrix, identity at the start of each OnGUI
    Matrix4x4f m_InverseMatrix;
    Vector2f m_AbsoluteMousePosition;     // the event's pointer when OnGUI began (top level)
    Vector2f m_AbsoluteLastMousePosition; // that pointer minus the event's delta
    Rectf m_VisibleRect;
    bool m_MouseInsideClip = false;
    GUIDeviceTransform m_DeviceTransform;
};

// p through the matrix with the perspective divide; (0, 0) when |w| <= 1e-7.
Vector2f GUIClipTransformPoint(const Matrix4x4f& matrix, const Vector2f& p);
