// The clip stack: pushes clipped against their parent, the pointer re-expressed in the top entry,
// the error texts of misuse, and the projection a repaint hands the device, checked against GLM.
#include "Runtime/BaseClasses/InputEvent.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Tests/TestSupport/LogCapture.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

#include <memory>

namespace
{
// Exercises the clip stack by passing one mutable input event through it and checking both the
// stack's top entry and what happened to the event. A test begins the GUI pass, which puts a root
// entry on the stack, then pushes rectangles given in their parent's coordinates; each push
// rewrites the event's pointer into the new entry's space, and pops and the end of the pass undo
// that. Error cases compare captured log text, and the repaint case compares the projection with
// an independent camera. Only that last test installs a screen manager, which it removes again.
InputEvent PointerEvent(int type, float x, float y, float dx = 0.0f, float dy = 0.0f)
{
    InputEvent event;
    event.type = type;
    event.mousePosition = Vector2f(x, y);
    event.delta = Vector2f(dx, dy);
    return event;
}

// Takes the expected rectangle first, as gtest does. The four checks are non-fatal, so one call
// can report several wrong fields.
void ExpectRect(const Rectf& expected, const Rectf& actual)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x);
    EXPECT_FLOAT_EQ(expected.y, actual.y);
    EXPECT_FLOAT_EQ(expected.width, actual.width);
    EXPECT_FLOAT_EQ(expected.height, actual.height);
}
} // namespace

TEST(GUIClip, PushClipsAgainstTheParentAndKeepsTheContentInPlace)
{
    struct Case
    {
        const char* name;
        Rectf parent;  // pushed first, in top-level coordinates
        Rectf child;   // pushed inside it, in the parent's coordinates
        // The child is moved by the parent's position and then cut: (180, 190) in a parent at
        // (100, 100) starts at (280, 290), and the parent's edge at 300 leaves 20 by 10. A child
        // wholly outside keeps its position and gets a size of 0, never a negative one.
        Rectf physical; // the child's expected visible area, top-level coordinates
        Vector2f scroll;
    } cases[] = {
        {"inside", Rectf(100, 100, 200, 200), Rectf(10, 20, 50, 60), Rectf(110, 120, 50, 60), Vector2f(0, 0)},
        // Left of the parent: the visible part starts at the parent's edge, the scroll offset
        // moves by the part cut off so that local point 0 still lands at x 90.
        {"left of the parent", Rectf(100, 100, 200, 200), Rectf(-10, 0, 50, 50), Rectf(100, 100, 40, 50),
         Vector2f(-10, 0)},
        {"above the parent", Rectf(100, 100, 200, 200), Rectf(0, -30, 50, 50), Rectf(100, 100, 50, 20),
         Vector2f(0, -30)},
        {"past the right and bottom edges", Rectf(100, 100, 200, 200), Rectf(180, 190, 50, 50),
         Rectf(280, 290, 20, 10), Vector2f(0, 0)},
        {"entirely right of the parent", Rectf(100, 100, 200, 200), Rectf(300, 0, 50, 50), Rectf(400, 100, 0, 50),
         Vector2f(0, 0)},
        {"entirely below the parent", Rectf(100, 100, 200, 200), Rectf(0, 250, 50, 50), Rectf(100, 350, 50, 0),
         Vector2f(0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GUIClipState clip;
        InputEvent event = PointerEvent(InputEvent::kMouseDown, 0, 0);
        // Must come before any push, because pushing onto an empty stack is refused with an error.
        clip.BeginOnGUI(event);
        clip.Push(event, c.parent, Vector2f(0, 0), Vector2f(0, 0), false);
        clip.Push(event, c.child, Vector2f(0, 0), Vector2f(0, 0), false);
        // The root entry plus the two pushes. It is fatal because the lines below dereference the
        // top entry.
        ASSERT_EQ(3u, clip.GetDepth());
        ExpectRect(c.physical, clip.GetTop()->physicalRect);
        EXPECT_FLOAT_EQ(c.scroll.x, clip.GetTop()->scrollOffset.x);
        EXPECT_FLOAT_EQ(c.scroll.y, clip.GetTop()->scrollOffset.y);
        // Content drawn at local (0, 0) lands where the child rect began, clipped or not.
        const Vector2f origin = clip.Unclip(Vector2f(0, 0));
        // Holds because the scroll offset makes up for the cut: for the child at x -10 the visible
        // area starts at 100 and the offset is -10, giving 90 = 100 - 10.
        EXPECT_FLOAT_EQ(c.parent.x + c.child.x, origin.x);
        EXPECT_FLOAT_EQ(c.parent.y + c.child.y, origin.y);
    }
}

TEST(GUIClip, RenderOffsetsAddUpUnlessAnEntryResetsThem)
{
    GUIClipState clip;
    InputEvent event = PointerEvent(InputEvent::kRepaint, 0, 0);
    clip.BeginOnGUI(event);
    // After the rectangle come the scroll offset, the render offset and the reset flag.
    clip.Push(event, Rectf(50, 40, 300, 300), Vector2f(0, 0), Vector2f(5, 6), false);
    clip.Push(event, Rectf(10, 10, 100, 100), Vector2f(0, 0), Vector2f(1, 2), false);
    // Without a reset the child adds its render offset to its parent's: 5 + 1 and 6 + 2.
    EXPECT_FLOAT_EQ(6.0f, clip.GetTop()->renderOffset.x);
    EXPECT_FLOAT_EQ(8.0f, clip.GetTop()->renderOffset.y);
    // A reset entry starts from its own pixel position plus scroll and render offsets.
    clip.Push(event, Rectf(20, 30, 40, 40), Vector2f(3, 4), Vector2f(1, 1), true);
    // The 60 is the parent's pixel position, 50 + 10; adding the entry's own 20, 3 and 1 gives 84.
    // The parent's accumulated offset of 6 plays no part.
    EXPECT_FLOAT_EQ(60.0f + 20.0f + 3.0f + 1.0f, clip.GetTop()->renderOffset.x);
    EXPECT_FLOAT_EQ(50.0f + 30.0f + 4.0f + 1.0f, clip.GetTop()->renderOffset.y);
}

TEST(GUIClip, ThePointerFollowsTheTopEntryAndComesBackAtTheEnd)
{
    GUIClipState clip;
    InputEvent event = PointerEvent(InputEvent::kMouseDrag, 150, 130, 4, -2);
    clip.BeginOnGUI(event);
    EXPECT_TRUE(clip.IsMouseInsideClip());
    EXPECT_FLOAT_EQ(150.0f, event.mousePosition.x);
    // The group starts at (100, 100), so the pointer goes from (150, 130) to (50, 30). The drag
    // delta stays, since moving the origin does not change a distance.
    clip.Push(event, Rectf(100, 100, 100, 100), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_FLOAT_EQ(50.0f, event.mousePosition.x);
    EXPECT_FLOAT_EQ(30.0f, event.mousePosition.y);
    EXPECT_FLOAT_EQ(4.0f, event.delta.x);
    EXPECT_FLOAT_EQ(-2.0f, event.delta.y);
    EXPECT_TRUE(clip.IsMouseInsideClip());
    // The visible rectangle is given in the entry's own coordinates, so it starts at (0, 0) and
    // not at (100, 100).
    ExpectRect(Rectf(0, 0, 100, 100), clip.GetVisibleRect());
    // In top-level coordinates this entry starts at x 160, right of the pointer at 150. The
    // pointer is still converted, to -10, rather than being left at its old value.
    clip.Push(event, Rectf(60, 0, 20, 20), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_FALSE(clip.IsMouseInsideClip());
    EXPECT_FLOAT_EQ(-10.0f, event.mousePosition.x);
    // Both pushes have to be popped before the pass ends, or EndOnGUI logs an imbalance.
    clip.Pop(event);
    clip.Pop(event);
    // Removes the root entry, which brings the depth to 0 with the event back in the coordinates
    // it came with.
    clip.EndOnGUI(event);
    EXPECT_EQ(0u, clip.GetDepth());
    EXPECT_FLOAT_EQ(150.0f, event.mousePosition.x);
    EXPECT_FLOAT_EQ(130.0f, event.mousePosition.y);
    EXPECT_FLOAT_EQ(4.0f, event.delta.x);
    EXPECT_FLOAT_EQ(-2.0f, event.delta.y);
}

TEST(GUIClip, AScrollWheelKeepsItsDelta)
{
    GUIClipState clip;
    // For a wheel event the delta is an amount to scroll, not pointer movement, so converting the
    // pointer must leave it at (0, 3).
    InputEvent event = PointerEvent(InputEvent::kScrollWheel, 150, 130, 0, 3);
    clip.BeginOnGUI(event);
    clip.Push(event, Rectf(100, 100, 100, 100), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_FLOAT_EQ(0.0f, event.delta.x);
    EXPECT_FLOAT_EQ(3.0f, event.delta.y);
}

TEST(GUIClip, AProjectiveMatrixWithWNearZeroMapsToTheOrigin)
{
    // Row 3 gives w = 1e-8 * x: the divide is skipped and the point is (0, 0).
    Matrix4x4f nearlySingular;
    nearlySingular.Get(3, 0) = 1e-8f;
    // Clears the constant part of w; otherwise w would stay near 1. For the point (5, 7) it is now
    // 5 * 1e-8 = 5e-8.
    nearlySingular.Get(3, 3) = 0.0f;
    const Vector2f p = GUIClipTransformPoint(nearlySingular, Vector2f(5, 7));
    EXPECT_EQ(0.0f, p.x);
    EXPECT_EQ(0.0f, p.y);
    // Just above the bound the divide happens.
    nearlySingular.Get(3, 0) = 0.0f;
    // Now w is 2e-7 whatever the point, so x becomes 5 / 2e-7 = 2.5e7. Together the two halves
    // place the bound between 5e-8 and 2e-7.
    nearlySingular.Get(3, 3) = 2e-7f;
    const Vector2f q = GUIClipTransformPoint(nearlySingular, Vector2f(5, 7));
    EXPECT_FLOAT_EQ(5.0f / 2e-7f, q.x);
}

TEST(GUIClip, EmptyStackAnswersZero)
{
    // No BeginOnGUI here: the conversions have no entry to work from and must answer zero instead
    // of reading a top that does not exist.
    GUIClipState clip;
    const Vector2f unclipped = clip.Unclip(Vector2f(3, 4));
    const Vector2f clipped = clip.Clip(Vector2f(3, 4));
    const Rectf rect = clip.Unclip(Rectf(1, 2, 3, 4));
    // If the points came back unchanged the sum would be 3 + 4 + 3 + 4 = 14.
    EXPECT_EQ(0.0f, unclipped.x + unclipped.y + clipped.x + clipped.y);
    ExpectRect(Rectf(0, 0, 0, 0), rect);
}

TEST(GUIClip, MisuseIsLoggedWithItsTextAndSkipped)
{
    struct Case
    {
        // Compared character by character, so the unpaired closing bracket in two of the texts is
        // part of what is expected.
        const char* text;
        // Each lambda captures nothing, so it converts to a plain function pointer, and it begins
        // the pass itself where its case needs one.
        void (*misuse)(GUIClipState& clip, InputEvent& event);
        // A refused push leaves 0 and a refused pop leaves the root entry, 1. Ending with one push
        // too many removes a single entry from two, also leaving 1.
        size_t depthAfter;
    } cases[] = {
        {"GUIClip pushing empty stack not allowed.",
         [](GUIClipState& clip, InputEvent& event) { clip.Push(event, Rectf(0, 0, 1, 1), Vector2f(), Vector2f(), false); },
         0},
        {"Invalid GUIClip stack popping",
         [](GUIClipState& clip, InputEvent& event) {
             clip.BeginOnGUI(event);
             clip.Pop(event);
         },
         1},
        {"GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)",
         [](GUIClipState& clip, InputEvent& event) {
             clip.BeginOnGUI(event);
             clip.Push(event, Rectf(0, 0, 10, 10), Vector2f(), Vector2f(), false);
             clip.EndOnGUI(event);
         },
         1},
        {"GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)",
         [](GUIClipState& clip, InputEvent& event) {
             clip.BeginOnGUI(event);
             // Drops the root entry as well, so EndOnGUI finds nothing left to remove.
             clip.Clear();
             clip.EndOnGUI(event);
         },
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        GUIClipState clip;
        InputEvent event = PointerEvent(InputEvent::kMouseDown, 1, 1);
        LogCapture capture;
        c.misuse(clip, event);
        // Fatal, as the next line reads the first entry; it also rules out a second message for
        // the same mistake.
        ASSERT_EQ(1u, capture.Count());
        EXPECT_EQ(c.text, capture.Entries()[0].message);
        EXPECT_EQ(c.depthAfter, clip.GetDepth());
    }
}

TEST(GUIClip, AnUnbalancedUsedOrIgnoredEventIsNotReported)
{
    for (int type : {int(InputEvent::kUsed), int(InputEvent::kIgnore)})
    {
        GUIClipState clip;
        InputEvent event = PointerEvent(InputEvent::kMouseDown, 1, 1);
        clip.BeginOnGUI(event);
        clip.Push(event, Rectf(0, 0, 10, 10), Vector2f(), Vector2f(), false);
        // Changed only after the push, so the stack is really unbalanced and it is the type seen
        // by EndOnGUI that keeps the log quiet.
        event.type = type;
        LogCapture capture;
        clip.EndOnGUI(event);
        EXPECT_EQ(0u, capture.Count()) << type;
    }
}

TEST(GUIClip, ASingularMatrixIsRefusedAndTheOldOneStays)
{
    GUIClipState clip;
    InputEvent event = PointerEvent(InputEvent::kMouseDown, 20, 10);
    clip.BeginOnGUI(event);
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 2, 1));
    // The pointer goes through the inverse matrix: under a scale of 2, x 20 on screen is 10 in GUI
    // coordinates. That is why the matrix has to be invertible.
    clip.SetMatrix(event, scale);
    EXPECT_FLOAT_EQ(10.0f, event.mousePosition.x);
    Matrix4x4f flat;
    // A zero on z alone makes the determinant 0, although x and y could still be mapped back.
    flat.SetScale(Vector3f(1, 1, 0));
    LogCapture capture;
    clip.SetMatrix(event, flat);
    ASSERT_EQ(1u, capture.Count());
    // The misspelled word is part of the logged text and has to match it.
    EXPECT_EQ("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale by 0 "
              "on Z-axis?",
              capture.Entries()[0].message);
    // Checks the stored matrix, and the next line the conversion that uses its inverse, so a
    // half-applied update would show.
    EXPECT_FLOAT_EQ(2.0f, clip.GetMatrix().Get(0, 0));
    EXPECT_FLOAT_EQ(10.0f, clip.Clip(Vector2f(20, 10)).x);
}

// A point drawn at local p lands on the target at p + scrollOffset + physicalRect position -
// renderOffset (after the GUI matrix); the repaint projection must take it to the clip-space point
// that a pixel-space orthographic camera (GLM, y down) gives there.
TEST(GUIClip, RepaintProjectionMapsLocalPointsLikeAPixelOrthographicCamera)
{
    const int sw = 1024, sh = 768;
    ScreenManager* screen = new ScreenManager();
    screen->SetWidthAndHeight(sw, sh);
    // Installed before the loop because the repaint takes its viewport from the screen size, 1024
    // by 768.
    SetScreenManager(screen);
    // Passing the height as bottom and 0 as top turns y downward: pixel (0, 0) maps to (-1, 1) and
    // (1024, 768) to (1, -1).
    const glm::mat4 camera = glm::ortho(0.0f, float(sw), float(sh), 0.0f, -1.0f, 100.0f);

    struct Case
    {
        const char* name;
        float guiScale;        // the GUI matrix scales by this about the origin
        bool pushGroup;        // a group at (100, 50, 200, 100) with scroll (-7, 3), render (0, 0)
        glm::vec2 targetOffset; // where local (0, 0) lands on the target, in pixels
    } cases[] = {
        {"top level", 1.0f, false, glm::vec2(0, 0)},
        {"top level, GUI matrix scaling by 2", 2.0f, false, glm::vec2(0, 0)},
        {"inside a scrolled group", 1.0f, true, glm::vec2(100 - 7, 50 + 3)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GUIClipState clip;
        InputEvent event;
        event.type = InputEvent::kRepaint;
        clip.BeginOnGUI(event);
        Matrix4x4f matrix;
        matrix.SetScale(Vector3f(c.guiScale, c.guiScale, 1));
        // Set before the group is pushed, so the transform read below reflects both.
        clip.SetMatrix(event, matrix);
        if (c.pushGroup)
            clip.Push(event, Rectf(100, 50, 200, 100), Vector2f(-7, 3), Vector2f(0, 0), false);
        // Read after the last change to the stack, since SetMatrix and Push can each alter what
        // the device is given.
        const GUIDeviceTransform& device = clip.GetLastDeviceTransform();
        EXPECT_EQ(sw, device.viewport[2]);
        EXPECT_EQ(sh, device.viewport[3]);
        // GLM reads the 16 floats column by column, so the matrix must be stored in that order for
        // the comparison to mean anything.
        const glm::mat4 projection = glm::make_mat4(device.projection.GetPtr());
        // The three points do not lie on one line, so an affine mapping that agrees on all of them
        // agrees everywhere.
        for (const glm::vec2 local : {glm::vec2(0, 0), glm::vec2(10, 20), glm::vec2(150, 90)})
        {
            // In the group, local (10, 20) lands on pixel (93 + 10, 53 + 20) = (103, 73), which is
            // about (-0.799, 0.810) in clip space. With the scale of 2 and no group it lands on
            // (20, 40).
            const glm::vec4 expected = camera * glm::vec4(c.targetOffset + local * c.guiScale, 0, 1);
            const glm::vec4 actual = projection * glm::vec4(local, 0, 1);
            // Clip space spans 2 units over 1024 pixels, so 1e-4 is about 0.05 of a pixel. Depth
            // is not compared, as the two projections need not agree on it.
            EXPECT_NEAR(expected.x / expected.w, actual.x / actual.w, 1e-4) << local.x << "," << local.y;
            EXPECT_NEAR(expected.y / expected.w, actual.y / actual.w, 1e-4) << local.x << "," << local.y;
        }
    }
    // Uninstalls the manager so that later tests do not see this screen size.
    SetScreenManager(nullptr);
}
