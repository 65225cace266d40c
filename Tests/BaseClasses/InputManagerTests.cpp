// InputManager and its axes: key transitions (press and release in one frame), button axes with
// sensitivity, gravity, snap and invert, mouse and joystick axes with the dead zone, the merged
// joystick row, raw axis lookup by name, the default axes, the end of the frame, the reset, and
// the transfer of the axis list with buttons stored by name.
#include "Runtime/BaseClasses/InputManager.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Tests/BaseClasses/ObjectModelTestEnvironment.h"
#include "Tests/TestSupport/ContainerRecordingTransfer.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/ManualClock.h"

namespace
{
// The axis tests rely on these codes: 275 and 276 are the main buttons of default axis 0, 100 is
// its alternative positive button, and 323 is the alternative button of axis 2.
const KeyCode kRight = 275, kLeft = 276, kKeyD = 100, kSpace = 32, kMouse0 = 323;

// Builds a new pair of managers for each test, so held keys, axis values and edits to the axis
// list cannot leak from one test into the next.
class InputManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Time = static_cast<TimeManager*>(Object::Produce(TimeManager::kClassID, 0, kMemManager, kCreateObjectDefault));
        m_Input = static_cast<InputManager*>(Object::Produce(InputManager::kClassID, 0, kMemManager, kCreateObjectDefault));
        // ProcessInput takes no delta time, so the time manager that the test drives has to be the
        // one in the global slot before the first frame runs.
        SetGameManager(kTimeManager, m_Time);
        SetGameManager(kInputManager, m_Input);
    }
    void TearDown() override
    {
        // Destroying a manager also clears the slot that points at it, so the slots need no
        // separate reset. The input manager goes first, while the time manager still exists.
        DestroySingleObject(m_Input);
        DestroySingleObject(m_Time);
    }

    // A frame with the given delta time: the axes update, then the input frame ends.
    void Frame(double dt)
    {
        // SetTime takes an absolute time, so the step is added to the current one. The time has to
        // move before ProcessInput, or the axes would update with the previous frame's step.
        m_Time->SetTime(m_Time->GetCurTime() + dt);
        m_Input->ProcessInput();
    }
    // Drops the down and up flags. It is a separate call so that a test can look at the flags and
    // axes between the update and the end of the frame.
    void EndFrame() { m_Input->InputEndFrame(); }

    // Returns a reference into the manager's own list, so writing through it changes the live
    // axis. The index follows the default order: 0 is the "Horizontal" key axis, 2 is "Fire1", and
    // 6 to 8 are the mouse axes.
    InputAxis& Axis(int index) { return m_Input->GetAxes()[size_t(index)]; }

    ManualClock m_Clock;
    TimeManager* m_Time = nullptr;
    InputManager* m_Input = nullptr;
};

// The down flag follows a change of the held state, not the report itself. A repeated press report
// in the same frame leaves it set, and one in a later frame does not set it again.
TEST_F(InputManagerTest, KeyTransitionsSetDownAndUpOncePerChange)
{
    m_Input->SetKeyState(kSpace, true);
    m_Input->SetKeyState(kSpace, true); // repeated report
    EXPECT_TRUE(m_Input->GetKey(kSpace));
    EXPECT_TRUE(m_Input->GetKeyDown(kSpace));
    EXPECT_FALSE(m_Input->GetKeyUp(kSpace));
    // Ending the frame clears the down flag but leaves the key held, which is why GetKey stays
    // true below.
    EndFrame();
    EXPECT_TRUE(m_Input->GetKey(kSpace));
    EXPECT_FALSE(m_Input->GetKeyDown(kSpace));
    m_Input->SetKeyState(kSpace, true);
    EXPECT_FALSE(m_Input->GetKeyDown(kSpace)); // still held: no new down
    m_Input->SetKeyState(kSpace, false);
    EXPECT_FALSE(m_Input->GetKey(kSpace));
    EXPECT_TRUE(m_Input->GetKeyUp(kSpace));
    m_Input->SetKeyState(kSpace, false);
    EndFrame();
    EXPECT_FALSE(m_Input->GetKeyUp(kSpace));
}

// By the time of the queries the button is already up, yet it still reads as held, because a press
// seen in this frame counts until the frame ends. Without that rule a click shorter than a frame
// would never reach an axis. Mouse button 0 is key code 323.
TEST_F(InputManagerTest, PressAndReleaseInOneFrameCountsAsPressedForThatFrame)
{
    m_Input->SetKeyState(kMouse0, true);
    m_Input->SetKeyState(kMouse0, false);
    EXPECT_TRUE(m_Input->GetMouseButton(0));
    EXPECT_TRUE(m_Input->GetMouseButtonDown(0));
    EXPECT_TRUE(m_Input->GetMouseButtonUp(0));
    Frame(0.02);
    // "Fire1" (button preset, sensitivity 1000) sees the press.
    EXPECT_FLOAT_EQ(1.0f, m_Input->GetAxisRaw("Fire1"));
    // One frame would move the value by 1000 * 0.02 = 20, so it is clamped to 1 straight away.
    EXPECT_FLOAT_EQ(1.0f, Axis(2).value);
    EndFrame();
    EXPECT_FALSE(m_Input->GetMouseButton(0));
    // The axis only sees the release now: the end of the frame dropped the press flag that kept
    // the button counting as held.
    Frame(0.02);
    EXPECT_FLOAT_EQ(0.0f, m_Input->GetAxisRaw("Fire1"));
    EXPECT_FLOAT_EQ(0.0f, Axis(2).value); // gravity 1000 brings it back at once
}

// The last valid code is 569, so 570 is the first one past the table. Such codes log an error and
// store nothing. Code 0 means no button: it is accepted silently but never reads as pressed, so an
// axis with unused button fields stays at rest.
TEST_F(InputManagerTest, KeyCodesOutsideTheTableAreRefusedAndNoButtonNeverPresses)
{
    LogCapture capture;
    m_Input->SetKeyState(570, true);
    m_Input->SetKeyState(-3, true);
    EXPECT_EQ(2u, capture.CountMatching(kLogTypeError, "InputManager::SetKeyState"));
    EXPECT_FALSE(m_Input->GetKey(570));
    // Forgets the two expected errors, so that the check below speaks for code 0 alone.
    capture.Clear();
    m_Input->SetKeyState(0, true);
    EXPECT_TRUE(capture.NothingLogged());
    EXPECT_FALSE(m_Input->GetKey(0));
    EXPECT_FALSE(m_Input->GetKeyDown(0));
}

// Sensitivity and gravity are both 3, so a 0.1 second frame moves the value by 0.3. Rising, 0.9 +
// 0.3 is clamped to 1; falling, 0.1 - 0.3 would cross zero and stops there. The raw value skips
// the smoothing and switches between 1 and 0 at once.
TEST_F(InputManagerTest, HorizontalRisesAtSensitivityAndFallsBackToExactlyZero)
{
    const float dt = 0.1f;
    m_Input->SetKeyState(kRight, true);
    const float rising[] = {0.3f, 0.6f, 0.9f, 1.0f, 1.0f};
    for (float expected : rising)
    {
        Frame(dt);
        EndFrame();
        EXPECT_NEAR(expected, Axis(0).value, 1e-5);
        EXPECT_FLOAT_EQ(1.0f, Axis(0).rawValue);
    }
    m_Input->SetKeyState(kRight, false);
    const float falling[] = {0.7f, 0.4f, 0.1f, 0.0f, 0.0f};
    for (float expected : falling)
    {
        Frame(dt);
        EndFrame();
        EXPECT_NEAR(expected, Axis(0).value, 1e-5);
        EXPECT_FLOAT_EQ(0.0f, Axis(0).rawValue);
    }
    // Compared exactly, unlike the checks with a tolerance above: an idle axis must rest at 0 and
    // not at a small rounding remainder.
    EXPECT_EQ(0.0f, Axis(0).value);
}

// Runs one Update per row on a separate axis, passing the delta time directly, so neither
// ProcessInput nor the time manager takes part.
TEST_F(InputManagerTest, ButtonAxisCasesFromOneFrame)
{
    struct Case
    {
        const char* what;
        float startValue;
        bool positive, negative, snap, invert;
        float dt;
        float expectedValue, expectedRaw;
    };
    // Sensitivity and gravity are 3 here as well. Without snap both act when the key opposes the
    // value: -0.5 + (3 + 3) * 0.1 = 0.1. At the limit, -0.9 - 0.3 is clamped to -1. With no key
    // held, -0.1 + 0.3 would overshoot and stops at 0. Two opposing keys cancel in the raw value,
    // and the smoothed value stays where it was instead of falling.
    const Case cases[] = {
        {"both directions keep the value", 0.4f, true, true, true, false, 0.1f, 0.4f, 0.0f},
        {"snap jumps to 0 against the motion", -0.5f, true, false, true, false, 0.1f, 0.0f, 1.0f},
        {"snap mirrored", 0.5f, false, true, true, false, 0.1f, 0.0f, -1.0f},
        {"without snap gravity helps turn around", -0.5f, true, false, false, false, 0.1f, 0.1f, 1.0f},
        {"negative clamps at -1", -0.9f, false, true, true, false, 0.1f, -1.0f, -1.0f},
        {"zero delta time: no motion, raw still reported", 0.2f, true, false, true, false, 0.0f, 0.2f, 1.0f},
        {"gravity stops at 0 from below", -0.1f, false, false, true, false, 0.1f, 0.0f, 0.0f},
        // Stored negated: -0.3 is 0.3 un-inverted, rises to 0.6, reported as -0.6.
        {"inverted axis smooths from the un-inverted value", -0.3f, true, false, true, true, 0.1f, -0.6f, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        InputAxis axis("Test");
        axis.MakeKeyAxis(kRight, kLeft, 0, 0);
        axis.snap = c.snap;
        axis.invert = c.invert;
        // The start value is given as the axis stores it, with the sign already flipped for an
        // inverted axis.
        axis.value = c.startValue;
        // Needed between rows: releasing a key leaves its down flag set until the frame ends, so a
        // direction pressed in one row would still count as pressed in the next.
        m_Input->ResetInputState();
        m_Input->SetKeyState(kRight, c.positive);
        m_Input->SetKeyState(kLeft, c.negative);
        axis.Update(*m_Input, c.dt);
        EXPECT_NEAR(c.expectedValue, axis.value, 1e-5);
        EXPECT_FLOAT_EQ(c.expectedRaw, axis.rawValue);
    }
}

// Snap uses up the whole frame of the press: the value goes from -0.8 to 0 and does not move on in
// the same update. The next frame then adds 3 * 0.1. The alternative button drives the axis just
// as the main one does.
TEST_F(InputManagerTest, SnapSetsZeroInThePressFrameAndMovesFromZeroNext)
{
    Axis(0).value = -0.8f;
    m_Input->SetKeyState(kKeyD, true); // alternative positive of "Horizontal"
    Frame(0.1);
    EXPECT_FLOAT_EQ(0.0f, Axis(0).value);
    Frame(0.1);
    EXPECT_NEAR(0.3f, Axis(0).value, 1e-5);
}

TEST_F(InputManagerTest, JoystickAxisAppliesSensitivityAndTheDeadZone)
{
    struct Case
    {
        float input, dead, sensitivity, expected;
    };
    const Case cases[] = {
        {0.1f, 0.19f, 1.0f, 0.0f},    {0.595f, 0.19f, 1.0f, 0.5f}, {-0.595f, 0.19f, 1.0f, -0.5f},
        {-1.0f, 0.19f, 1.0f, -1.0f},  {1.5f, 0.19f, 1.0f, 1.0f},   {0.19f, 0.19f, 1.0f, 0.0f},
        {0.3f, 0.19f, 4.0f, 1.0f},    {0.5f, 0.0f, 1.0f, 0.5f},
        // A dead zone covering the whole range must not divide by zero.
        {1.0f, 1.0f, 1.0f, 1.0f},     {0.99f, 1.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.input << " dead " << c.dead << " sensitivity " << c.sensitivity);
        InputAxis axis("Stick");
        axis.MakeJoystickAxis(3);
        axis.dead = c.dead;
        axis.sensitivity = c.sensitivity;
        // Row 0 is the merged row, which a new joystick axis reads. Writing it directly works only
        // because ProcessInput, which recomputes that row, is not called here.
        m_Input->SetJoystickPosition(0, 3, c.input);
        axis.Update(*m_Input, 0.02f);
        EXPECT_NEAR(c.expected, axis.value, 1e-5);
        // The raw value is the input before sensitivity, dead zone and clamping, so 1.5 stays 1.5.
        EXPECT_FLOAT_EQ(c.input, axis.rawValue);
    }
}

// ProcessInput rebuilds row 0 from the numbered joysticks and keeps the sign of the winner. On
// axis 0, -0.4 beats 0.3 by magnitude; on axis 1, 0.5 and -0.5 tie and joystick 3 wins over
// joystick 7.
TEST_F(InputManagerTest, MergedJoystickRowTakesTheLargestMagnitudeAndLowerJoystickOnTies)
{
    m_Input->SetJoystickPosition(0, 0, 0.9f); // stale merged value is recomputed
    m_Input->SetJoystickPosition(2, 0, -0.4f);
    m_Input->SetJoystickPosition(5, 0, 0.3f);
    m_Input->SetJoystickPosition(3, 1, 0.5f);
    m_Input->SetJoystickPosition(7, 1, -0.5f);
    m_Input->ProcessInput();
    EXPECT_FLOAT_EQ(-0.4f, m_Input->GetJoystickPosition(0, 0));
    EXPECT_FLOAT_EQ(0.5f, m_Input->GetJoystickPosition(0, 1));
    // Reads for a joystick or axis number without a position answer 0. A negative number must not
    // index in front of the table.
    EXPECT_FLOAT_EQ(0.0f, m_Input->GetJoystickPosition(12, 0));
    EXPECT_FLOAT_EQ(0.0f, m_Input->GetJoystickPosition(0, 20));
    EXPECT_FLOAT_EQ(0.0f, m_Input->GetJoystickPosition(-1, 0));
}

// Looks at each axis with the given name and returns the candidate farthest from zero, with its
// sign. A key axis offers its unsmoothed raw value, while a joystick axis offers the value after
// the dead zone, so -0.595 counts as -0.5.
TEST_F(InputManagerTest, AxisRawPicksTheLargestMagnitudeAmongAxesOfTheName)
{
    // Default "Horizontal": the key axis (raw value) and the joystick axis (value).
    m_Input->SetJoystickPosition(1, 0, -0.595f);
    // Joystick 1 reaches the axis through the merged row, so a new position has no effect on the
    // lookup until ProcessInput has run.
    m_Input->ProcessInput();
    EXPECT_NEAR(-0.5f, m_Input->GetAxisRaw("Horizontal"), 1e-5);

    m_Input->SetKeyState(kRight, true);
    m_Input->ProcessInput();
    // The key axis answers 1 as soon as the key is down, although its smoothed value has barely
    // started to rise.
    EXPECT_FLOAT_EQ(1.0f, m_Input->GetAxisRaw("Horizontal"));

    m_Input->SetJoystickPosition(1, 0, -1.0f); // equal magnitude: the earlier key axis wins
    m_Input->ProcessInput();
    EXPECT_FLOAT_EQ(1.0f, m_Input->GetAxisRaw("Horizontal"));

    EXPECT_FLOAT_EQ(0.0f, m_Input->GetAxisRaw("horizontal")); // case-sensitive
    EXPECT_FLOAT_EQ(0.0f, m_Input->GetAxisRaw("Nothing"));
}

// A mouse axis is the frame's movement times the sensitivity, with no clamp: 12 * 0.1 = 1.2.
// GetAxisRaw returns this scaled value for a mouse axis, not rawValue, hence the factor of 10
// below.
TEST_F(InputManagerTest, MouseAxesReadTheFrameDelta)
{
    m_Input->SetMouseDelta(Vector3f(12.0f, -4.0f, 2.0f));
    m_Input->ProcessInput();
    EXPECT_FLOAT_EQ(1.2f, Axis(6).value);
    EXPECT_FLOAT_EQ(12.0f, Axis(6).rawValue);
    EXPECT_FLOAT_EQ(-0.4f, Axis(7).value);
    EXPECT_FLOAT_EQ(0.2f, Axis(8).value);
    EXPECT_FLOAT_EQ(12.0f, m_Input->GetAxisRaw("Mouse X") * 10.0f);
    // The delta belongs to one frame. If it survived the end of the frame, a mouse at rest would
    // seem to keep moving.
    EndFrame();
    m_Input->ProcessInput();
    EXPECT_FLOAT_EQ(0.0f, Axis(6).value);
}

// The order is part of the contract: tests address axes by index, and on equal magnitudes a lookup
// by name prefers the earlier axis. Names repeat on purpose, with joystick axes and joystick
// buttons following the keyboard and mouse entries. Types 0, 1 and 2 are button, mouse and
// joystick axes, and a 0 in a button column means no button.
TEST_F(InputManagerTest, DefaultAxesMatchTheTable)
{
    struct Row
    {
        const char* name;
        int type;
        KeyCode positive, negative, altPositive, altNegative;
        float gravity, dead, sensitivity;
        bool snap, invert;
        int axis;
    };
    const Row rows[] = {
        {"Horizontal", 0, 275, 276, 100, 97, 3, 0.001f, 3, true, false, 0},
        {"Vertical", 0, 273, 274, 119, 115, 3, 0.001f, 3, true, false, 0},
        {"Fire1", 0, 306, 0, 323, 0, 1000, 0.001f, 1000, false, false, 0},
        {"Fire2", 0, 308, 0, 324, 0, 1000, 0.001f, 1000, false, false, 0},
        {"Fire3", 0, 310, 0, 325, 0, 1000, 0.001f, 1000, false, false, 0},
        {"Jump", 0, 32, 0, 0, 0, 1000, 0.001f, 1000, false, false, 0},
        {"Mouse X", 1, 0, 0, 0, 0, 0, 0, 0.1f, false, false, 0},
        {"Mouse Y", 1, 0, 0, 0, 0, 0, 0, 0.1f, false, false, 1},
        {"Mouse ScrollWheel", 1, 0, 0, 0, 0, 0, 0, 0.1f, false, false, 2},
        {"Horizontal", 2, 0, 0, 0, 0, 0, 0.19f, 1, false, false, 0},
        {"Vertical", 2, 0, 0, 0, 0, 0, 0.19f, 1, false, true, 1},
        {"Fire1", 0, 330, 0, 0, 0, 1000, 0.001f, 1000, false, false, 0},
        {"Fire2", 0, 331, 0, 0, 0, 1000, 0.001f, 1000, false, false, 0},
        {"Fire3", 0, 332, 0, 0, 0, 1000, 0.001f, 1000, false, false, 0},
        {"Jump", 0, 333, 0, 0, 0, 1000, 0.001f, 1000, false, false, 0},
    };
    // Has to stop the test on failure, since the loop below indexes 15 elements without checking
    // the size.
    ASSERT_EQ(15u, m_Input->GetAxes().size());
    for (size_t i = 0; i < 15; ++i)
    {
        SCOPED_TRACE(i);
        const Row& row = rows[i];
        const InputAxis& axis = m_Input->GetAxes()[i];
        EXPECT_EQ(row.name, axis.m_Name);
        EXPECT_EQ(row.type, axis.type);
        EXPECT_EQ(row.positive, axis.positiveButton);
        EXPECT_EQ(row.negative, axis.negativeButton);
        EXPECT_EQ(row.altPositive, axis.altPositiveButton);
        EXPECT_EQ(row.altNegative, axis.altNegativeButton);
        EXPECT_FLOAT_EQ(row.gravity, axis.gravity);
        EXPECT_FLOAT_EQ(row.dead, axis.dead);
        EXPECT_FLOAT_EQ(row.sensitivity, axis.sensitivity);
        EXPECT_EQ(row.snap, axis.snap);
        EXPECT_EQ(row.invert, axis.invert);
        EXPECT_EQ(row.axis, axis.axis);
        EXPECT_EQ(0, axis.joyNum);
        EXPECT_TRUE(axis.descriptiveName.empty());
    }
}

// A reset drops everything that could keep an axis moving: held keys, key flags, joystick
// positions and the mouse delta. The pointer position stays, because it is a place and not a
// motion.
TEST_F(InputManagerTest, ResetInputStateClearsKeysAxesAndMotionButKeepsThePosition)
{
    m_Input->SetKeyState(kRight, true);
    m_Input->SetMousePosition(Vector2f(100.0f, 50.0f));
    m_Input->SetMouseDelta(Vector3f(1.0f, 2.0f, 0.0f));
    m_Input->SetJoystickPosition(4, 2, 0.7f);
    Frame(0.1);
    // Makes sure the axis really moved; otherwise the zero checks after the reset would prove
    // nothing.
    ASSERT_GT(Axis(0).value, 0.0f);

    m_Input->ResetInputState();
    EXPECT_FALSE(m_Input->GetKey(kRight));
    EXPECT_FALSE(m_Input->GetKeyDown(kRight));
    for (const InputAxis& axis : m_Input->GetAxes())
    {
        EXPECT_EQ(0.0f, axis.value) << axis.m_Name;
        EXPECT_EQ(0.0f, axis.rawValue) << axis.m_Name;
    }
    EXPECT_FLOAT_EQ(0.0f, m_Input->GetJoystickPosition(4, 2));
    EXPECT_FLOAT_EQ(0.0f, m_Input->GetMouseDelta().x);
    EXPECT_FLOAT_EQ(100.0f, m_Input->GetMousePosition().x);
    // One more frame would expose a key or joystick position that had survived the reset, since
    // the axes are computed again from them.
    Frame(0.1);
    EXPECT_FLOAT_EQ(0.0f, m_Input->GetAxisRaw("Horizontal"));

    // Reset brings back the default axes and empties the composition string.
    m_Input->GetAxes().resize(2);
    // The list is first cut to two entries, so a size of 15 shows that Reset replaces the list;
    // appending the defaults would give 17.
    m_Input->Reset();
    EXPECT_EQ(15u, m_Input->GetAxes().size());
}

// Quitting is only a request: the flag stays set until it is cancelled, so it can still be
// withdrawn.
TEST_F(InputManagerTest, QuitRequestAndTextFieldFlag)
{
    EXPECT_FALSE(m_Input->ShouldQuit());
    m_Input->QuitApplication();
    EXPECT_TRUE(m_Input->ShouldQuit());
    m_Input->CancelQuitApplication();
    EXPECT_FALSE(m_Input->ShouldQuit());
    EXPECT_FALSE(m_Input->GetTextFieldInput());
    m_Input->SetTextFieldInput(true);
    EXPECT_TRUE(m_Input->GetTextFieldInput());
}

// Records what a write produces, edits the records, and loads them into a second manager. Buttons
// travel as names, so the checks cover both directions of the key name lookup.
TEST_F(InputManagerTest, TransferStoresButtonsByNameNegativeFirstAndReadsUnknownNamesAsNone)
{
    ContainerRecordingTransfer writer;
    m_Input->Transfer(writer);
    const std::vector<RecordedField>& fields = writer.Fields();
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ("m_Axes", fields[0].name);
    EXPECT_EQ(0x800, fields[0].metaFlags);
    EXPECT_EQ(15, int(writer.Find("size")->number));

    // The first element's fields, in file order.
    const std::vector<std::string> elementNames = writer.NamesAtDepth(2);
    ASSERT_GE(elementNames.size(), 15u);
    EXPECT_EQ((std::vector<std::string>{"m_Name", "descriptiveName", "descriptiveNegativeName", "negativeButton",
                                        "positiveButton", "altNegativeButton", "altPositiveButton", "gravity", "dead",
                                        "sensitivity", "snap", "invert", "type", "axis", "joyNum"}),
              std::vector<std::string>(elementNames.begin(), elementNames.begin() + 15));
    // The first axis holds codes 276 and 275, and the stored text is their key names.
    EXPECT_EQ("left", writer.Find("negativeButton")->text);
    EXPECT_EQ("right", writer.Find("positiveButton")->text);
    EXPECT_EQ(0x800, writer.Find("negativeButton")->metaFlags);
    EXPECT_EQ(0, writer.Find("altNegativeButton")->metaFlags);
    EXPECT_EQ(0x800, writer.Find("sensitivity")->metaFlags);
    EXPECT_EQ(0x800, writer.Find("type")->metaFlags);

    // Stored data replaces the defaults; an unknown or empty button name reads as no button.
    std::vector<RecordedField> stored = fields;
    // The size and the number of records must agree: the size tells the reader how many axes to
    // build, and the resize below drops the records of the other 14.
    for (RecordedField& field : stored)
    {
        if (field.name == "size")
            field.number = 1; // keep only the first axis
    }
    stored.resize(3 + 16); // group, size, the first element's group, its 15 fields and the alignment
    // Covers the three kinds of name: unknown, known and empty. The text of negativeButton stays
    // as written and serves as the control.
    for (RecordedField& field : stored)
    {
        if (field.name == "positiveButton")
            field.text = "no such key";
        if (field.name == "altPositiveButton")
            field.text = "space";
        if (field.name == "altNegativeButton")
            field.text = "";
    }
    // A new manager starts with its 15 default axes, so ending up with one shows that loading
    // replaces the list. It is never put into a slot, so the test has to destroy it itself.
    InputManager* loaded =
        static_cast<InputManager*>(Object::Produce(InputManager::kClassID, 0, kMemManager, kCreateObjectDefault));
    ContainerRecordingTransfer reader = ContainerRecordingTransfer::Reader(stored);
    loaded->Transfer(reader);
    EXPECT_TRUE(reader.Mismatches().empty());
    ASSERT_EQ(1u, loaded->GetAxes().size());
    const InputAxis& axis = loaded->GetAxes()[0];
    EXPECT_EQ("Horizontal", axis.m_Name);
    // The default here was 275. Reading 0 shows that an unknown name clears the button instead of
    // leaving the old one.
    EXPECT_EQ(0, axis.positiveButton);
    EXPECT_EQ(276, axis.negativeButton);
    EXPECT_EQ(32, axis.altPositiveButton);
    EXPECT_EQ(0, axis.altNegativeButton);
    EXPECT_FLOAT_EQ(3.0f, axis.sensitivity);
    DestroySingleObject(loaded);
}
} // namespace
