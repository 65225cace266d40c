/*
 * Turns nested GUI rects and the GUI matrix into pointer coordinates and a device projection.
 * BeginOnGUI saves the event's pointer, resets the matrix and puts down a top-level entry; Push,
 * Pop and SetMatrix then change the state and run Apply, which rewrites the event from the saved
 * pointer and, on repaint, sets up the device and the clip mask. EndOnGUI gives the event its
 * original pointer back, so the two calls must bracket everything else. An entry's rect is already
 * cut to its parent's, so the top entry alone describes the clip.
 */
#include "Runtime/IMGUI/GUIClip.h"

#include "Runtime/BaseClasses/InputEvent.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/IMGUI/GUIClipMask.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Textures/Assets/RenderTexture.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

// The point is taken at z = 0, so column 2 of the matrix plays no part. An affine matrix gives w =
// 1 and the divide changes nothing; a w close to zero gives the origin instead of a huge or
// infinite result.
Vector2f GUIClipTransformPoint(const Matrix4x4f& m, const Vector2f& p)
{
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 3);
    if (std::fabs(w) <= 1e-7f)
        return Vector2f(0.0f, 0.0f);
    const float x = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 3);
    const float y = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 3);
    return Vector2f(x / w, y / w);
}

GUIClipState::GUIClipState() : m_AbsoluteMousePosition(0.0f, 0.0f), m_AbsoluteLastMousePosition(0.0f, 0.0f)
{
}

void GUIClipState::BeginOnGUI(InputEvent& event)
{
    // Both absolute positions must be saved before Apply below overwrites the event's pointer and
    // delta.
    m_AbsoluteMousePosition = event.mousePosition;
    m_AbsoluteLastMousePosition = event.mousePosition - event.delta;
    m_Matrix.SetIdentity();
    m_InverseMatrix.SetIdentity();
    m_Stack.clear();
    // A top-level entry far larger than any screen whose scroll offset cancels its position, so
    // that Clip and Unclip are the bare matrix transforms at top level.
    GUIClipEntry top;
    // With an identity matrix a pointer at 50 gives 50 - 10000 + 10000 = 50 in Clip.
    top.physicalRect = Rectf(-10000.0f, -10000.0f, 40000.0f, 40000.0f);
    top.scrollOffset = Vector2f(10000.0f, 10000.0f);
    top.renderOffset = Vector2f(0.0f, 0.0f);
    m_Stack.push_back(top);
    Apply(event, m_Stack.back());
}

void GUIClipState::EndOnGUI(InputEvent& event)
{
    // An imbalance is let through silently when the event is used or ignored, which is why the
    // stack can still be empty at the pop below.
    if (m_Stack.size() != 1 && event.type != InputEvent::kIgnore && event.type != InputEvent::kUsed)
    {
        if (m_Stack.empty())
        {
            ErrorString("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)");
            return;
        }
        ErrorString("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)");
    }
    // One entry comes off here; any surplus stays until the next BeginOnGUI clears the stack.
    if (!m_Stack.empty())
        m_Stack.pop_back();
    event.mousePosition = m_AbsoluteMousePosition;
    event.delta = m_AbsoluteMousePosition - m_AbsoluteLastMousePosition;
}

// Cuts r, given in the parent's content space, to the parent's visible area and makes the result
// the new top. Example: parent at x = 100 without scroll, r.x = -30, width 100: left is 70, so
// scroll.x becomes -30, left 100 and right stays 170. Content at x = 30 then lands on 30 - 30 +
// 100 = 100, just where it was before the cut.
void GUIClipState::Push(InputEvent& event, const Rectf& r, Vector2f scroll, const Vector2f& render, bool resetOffset)
{
    if (m_Stack.empty())
    {
        ErrorString("GUIClip pushing empty stack not allowed.");
        return;
    }
    const GUIClipEntry parent = m_Stack.back();
    const Rectf& p = parent.physicalRect;
    float left = r.x + p.x + parent.scrollOffset.x;
    float top = r.y + p.y + parent.scrollOffset.y;
    // The far edges are taken before the near ones are cut, so cutting on the left or top does not
    // move them.
    float right = left + r.width;
    float bottom = top + r.height;
    // A part left of (or above) the parent's visible area is cut off, and the scroll offset moves
    // by as much so that the content keeps its place.
    if (left < p.x)
    {
        scroll.x += left - p.x;
        left = p.x;
    }
    if (top < p.y)
    {
        scroll.y += top - p.y;
        top = p.y;
    }
    right = std::min(right, p.x + p.width);
    bottom = std::min(bottom, p.y + p.height);

    GUIClipEntry entry;
    // A rect wholly outside the parent ends with right < left; the max turns that into a size of
    // zero rather than a negative one.
    entry.physicalRect = Rectf(left, top, std::max(right, left) - left, std::max(bottom, top) - top);
    entry.scrollOffset = scroll;
    // With a reset, the offset is the entry's own content origin plus render, dropping what the
    // parents gathered: left 50 with no scroll and no render gives 50, and the content is drawn
    // from the target's origin. Otherwise offsets add up down the stack. Pointer mapping ignores
    // this value.
    entry.renderOffset = resetOffset ? Vector2f(left + scroll.x + render.x, top + scroll.y + render.y)
                                     : parent.renderOffset + render;
    m_Stack.push_back(entry);
    Apply(event, m_Stack.back());
}

void GUIClipState::Pop(InputEvent& event)
{
    // The top-level entry cannot be popped here; EndOnGUI takes it off.
    if (m_Stack.size() < 2)
    {
        ErrorString("Invalid GUIClip stack popping");
        return;
    }
    m_Stack.pop_back();
    Apply(event, m_Stack.back());
}

Vector2f GUIClipState::Unclip(const Vector2f& point) const
{
    if (m_Stack.empty())
        return Vector2f(0.0f, 0.0f);
    const GUIClipEntry& top = m_Stack.back();
    const Vector2f p = GUIClipTransformPoint(m_Matrix, point);
    return Vector2f(p.x + top.scrollOffset.x + top.physicalRect.x, p.y + top.scrollOffset.y + top.physicalRect.y);
}

// Adds the entry's offsets but leaves the GUI matrix out, so the result is in the space of
// physicalRect and the size is unchanged.
Rectf GUIClipState::Unclip(const Rectf& rect) const
{
    if (m_Stack.empty())
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    const GUIClipEntry& top = m_Stack.back();
    return Rectf(rect.x + top.scrollOffset.x + top.physicalRect.x, rect.y + top.scrollOffset.y + top.physicalRect.y,
                 rect.width, rect.height);
}

// Undoes the GUI matrix first and then takes off the offsets, because the entries are stored in
// the space before the matrix.
Vector2f GUIClipState::Clip(const Vector2f& absolutePoint) const
{
    if (m_Stack.empty())
        return Vector2f(0.0f, 0.0f);
    const GUIClipEntry& top = m_Stack.back();
    const Vector2f p = GUIClipTransformPoint(m_InverseMatrix, absolutePoint);
    return Vector2f(p.x - top.scrollOffset.x - top.physicalRect.x, p.y - top.scrollOffset.y - top.physicalRect.y);
}

void GUIClipState::SetMatrix(InputEvent& event, const Matrix4x4f& matrix)
{
    // Inverted into a local, so that a refused matrix leaves both members as a matching pair.
    Matrix4x4f inverse;
    if (!Matrix4x4f::Invert(matrix, inverse))
    {
        ErrorString("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale "
                    "by 0 on Z-axis?");
        return;
    }
    m_Matrix = matrix;
    m_InverseMatrix = inverse;
    if (!m_Stack.empty())
        Apply(event, m_Stack.back());
}

// Clip reads the back of the stack, so `top` must be that same entry. Works from the saved
// absolute positions rather than the event's current ones, so repeated calls do not pile up.
void GUIClipState::Apply(InputEvent& event, const GUIClipEntry& top)
{
    event.mousePosition = Clip(m_AbsoluteMousePosition);
    // physicalRect holds no scroll, so the pointer is tested with the matrix undone but without
    // the entry's offsets.
    const Vector2f inverse = GUIClipTransformPoint(m_InverseMatrix, m_AbsoluteMousePosition);
    m_MouseInsideClip = top.physicalRect.Contains(inverse.x, inverse.y);
    // A wheel's delta is a scroll amount, not a pointer movement.
    if (event.type != InputEvent::kScrollWheel)
        event.delta = event.mousePosition - Clip(m_AbsoluteLastMousePosition);
    // Content scrolled by -30 shows from x = 30 on, hence the negated offset.
    m_VisibleRect = Rectf(-top.scrollOffset.x, -top.scrollOffset.y, top.physicalRect.width, top.physicalRect.height);
    if (event.type == InputEvent::kRepaint)
    {
        ApplyDeviceTransform(top);
        // What is drawn next is clipped to the new visible area (an empty one hides it all).
        SetGUIClipTextureMatrix(m_VisibleRect);
    }
}

// Builds a projection over the whole target that puts content point x at pixel x + position +
// scroll, under the GUI matrix. The entry's size cancels out: on an 800 pixel target an entry at
// 100, 200 wide, has scale 0.25; its x = 0 goes to 25, which in an ortho range of 200 is one
// eighth of the target, pixel 100.
void GUIClipState::ApplyDeviceTransform(const GUIClipEntry& top)
{
    // Rounded to whole pixels, halves upwards, after the render offset is taken off.
    const float px = std::floor(top.physicalRect.x - top.renderOffset.x + 0.5f);
    const float py = std::floor(top.physicalRect.y - top.renderOffset.y + 0.5f);
    const float pw = std::floor(std::max(0.0f, top.physicalRect.width) + 0.5f);
    const float ph = std::floor(std::max(0.0f, top.physicalRect.height) + 0.5f);

    int sw = 0, sh = 0;
    // An active render texture takes the place of the screen as the target.
    if (RenderTexture* target = RenderTexture::GetActive())
    {
        sw = target->GetWidth();
        sh = target->GetHeight();
    }
    else if (ScreenManager* screen = GetScreenManagerPtr())
    {
        sw = screen->GetWidth();
        sh = screen->GetHeight();
    }
    if (sw <= 0 || sh <= 0)
        return; // nothing to draw into
    const Vector3f scale(pw / float(sw), ph / float(sh), 1.0f);

    const Vector2f origin = GUIClipTransformPoint(m_Matrix, Vector2f(px, py));
    Matrix4x4f a;
    a.SetScale(scale);
    a.SetPosition(Vector3f(origin.x * scale.x, origin.y * scale.y, 0.0f));
    const Matrix4x4f b = a * m_Matrix;

    const Vector2f scrolled = GUIClipTransformPoint(m_Matrix, Vector2f(-top.scrollOffset.x, -top.scrollOffset.y));
    const float width = std::floor(top.physicalRect.width + 0.5f);
    const float height = std::floor(top.physicalRect.height + 0.5f);
    const float left = scrolled.x * scale.x;
    const float topEdge = scrolled.y * scale.y;
    Matrix4x4f ortho;
    // y runs downwards: the top edge is the smaller value.
    ortho.SetOrtho(left, left + width, topEdge + height, topEdge, -1.0f, 100.0f);

    m_DeviceTransform.viewport[0] = 0;
    m_DeviceTransform.viewport[1] = 0;
    m_DeviceTransform.viewport[2] = sw;
    m_DeviceTransform.viewport[3] = sh;
    m_DeviceTransform.projection = ortho * b;

    // The transform is stored before this test, so it can be read back even without a device.
    if (!IsGfxDeviceValid())
        return;
    GfxDevice& device = GetGfxDevice();
    if (device.UsesHalfTexelOffset())
    {
        // Pixel centres sit half a pixel off on such devices: shift the whole picture by it.
        Matrix4x4f shift;
        // Clip space is 2 units wide, so 1 / sw is half a pixel; multiplying from the left applies
        // it after the projection.
        shift.SetTranslate(Vector3f(-1.0f / float(sw), 1.0f / float(sh), 0.0f));
        m_DeviceTransform.projection = shift * m_DeviceTransform.projection;
    }
    device.SetViewport(0, 0, sw, sh);
    device.SetProjectionMatrix(m_DeviceTransform.projection.GetPtr());
    // The projection carries the whole transform. An identity view leaves eye-space positions in
    // the entry's own coordinates, which the mask matrix built from m_VisibleRect relies on.
    device.SetViewMatrix(Matrix4x4f::identity.GetPtr());
}
