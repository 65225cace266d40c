// The keyboard inside the shell: the system keyboard comes up over the bottom of the game view
// when an input takes the first responder, and its notifications reach the keyboard at the next
// frame's input, laid out for the view then, with the screen's density from the screen manager;
// a turn of the view lays an open keyboard out anew.

#include "Classes/Keyboard.h"
#include "Classes/ScreenManager.h"
#include "Classes/ScreenManagerIPhone.h"
#include "Classes/ViewHierarchy.h"
#include "Platform/Shell/DeviceProfile.h"
#include "Platform/Shell/KeyboardDelegate.h"
#include "Platform/Shell/TouchKeyboard.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/TestSupport/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
// Sets up a landscape tablet with the game view showing, so that a test only has to open a request
// and deliver the keyboard's notifications.
class ShellKeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Kept whole, because a test may replace the profile for the entire process.
        m_Profile = GetDeviceProfile();
        CreateScreenManager();
        ScreenManagerIPhone* screen = static_cast<ScreenManagerIPhone*>(GetScreenManagerPtr());
        // Native size is in pixels: the 1024x768 points given to the view below, times its scale
        // of 2.
        screen->SetNativeSize(2048, 1536);
        screen->SetScreenOrientation(kLandscapeLeft);
        m_PreviousNpot = GetGraphicsCaps().npotRT;
        GetGraphicsCaps().npotRT = kNPOTFull;
        // All four orientation bits are allowed, or the turn to portrait in the last test would
        // not be followed.
        for (int bit : {1, 2, 4, 8})
            screen->SetAllowedOrientation(bit, true);
        screen->SetRequestedOrientation(5);
        ResetTouchKeyboard();
        InstallShellKeyboard();

        // An iPad held in landscape left, the game view shown.
        ViewHierarchySetup setup;
        setup.dataFolder = home.Path();
        setup.screenWidthPoints = 1024;
        setup.screenHeightPoints = 768;
        setup.scale = 2.0f;
        setup.deviceOrientation = 4;
        // The keyboard is laid out from the view's bounds, so the view has to be created, shown
        // and settled in its orientation before a test opens a request. Both fixture tests count
        // on a width of 1024 points at this stage.
        CreateViewHierarchy(setup, ViewHierarchyCallbacks());
        SyncOrientationWithSplash();
        SetViewRunLoopPrepared();
        ShowGameView();
        CheckOrientationChange();
    }
    void TearDown() override
    {
        // The shell's keyboard is uninstalled while the views and the screen manager still exist.
        UninstallShellKeyboard();
        ResetTouchKeyboard();
        ReleaseViewHierarchy();
        GetGraphicsCaps().npotRT = m_PreviousNpot;
        ReleaseScreenManager();
        SetDeviceProfileForTests(m_Profile);
    }

    TemporaryHome home;
    DeviceProfile m_Profile;
    int m_PreviousNpot = 0;
};
} // namespace

TEST(SystemKeyboardFrame, TheViewsWidthAtItsBottomInATabletsProportions)
{
    // (view width, height) -> keyboard top and height
    const struct
    {
        // Top and height add up to the view's height, as in 416 + 352 = 768. The height follows
        // the view's height, by 352/768 in landscape and 264/1024 in portrait: 720 gives 330, and
        // 480 gives 123.75, expected as 124.
        float width, height, top, keyboardHeight;
    } cases[] = {{1024, 768, 416, 352}, {768, 1024, 760, 264}, {1280, 720, 390, 330}, {320, 480, 356, 124}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const KeyboardRect frame = SystemKeyboardFrame(c.width, c.height);
        EXPECT_FLOAT_EQ(0.0f, frame.x);
        EXPECT_FLOAT_EQ(c.top, frame.y);
        EXPECT_FLOAT_EQ(c.width, frame.width);
        EXPECT_FLOAT_EQ(c.keyboardHeight, frame.height);
    }
}

TEST_F(ShellKeyboardTest, TheKeyboardIsLaidOutAtTheNextFramesInputWithTheScreensDensity)
{
    ASSERT_EQ(1024.0f, GetMainViewTransform().bounds.width);
    // (model, scale) -> the multi-line text view's height
    const struct
    {
        // Scale alone does not decide the height: at scale 2, iPad3,4 gets 100 and iPad2,5 gets
        // 75, so the model counts too.
        const char* model;
        float scale;
        float textViewHeight;
    } devices[] = {{"iPad3,4", 2.0f, 100.0f}, {"iPad2,5", 2.0f, 75.0f}, {"iPhone5,2", 2.0f, 75.0f}, {"iPad1,1", 1.0f, 100.0f}};
    for (const auto& d : devices)
    {
        SCOPED_TRACE(d.model);
        // Starts from the saved profile, so rounds differ in model and scale alone.
        DeviceProfile profile = m_Profile;
        profile.machineModel = d.model;
        profile.screenScale = d.scale;
        SetDeviceProfileForTests(profile);
        // Constructing the request already opens the keyboard; the second true makes it
        // multi-line, which is why the text view is examined and not the field.
        TouchKeyboard request("", 0, true, true, false, false, "");
        const KeyboardDelegate& keyboard = KeyboardDelegate::Instance();
        EXPECT_TRUE(keyboard.GetTextView().hidden) << "laid out only once the system keyboard answers";
        // Stands in for the next frame's input: until this call the delegate has not laid anything
        // out.
        DeliverShellKeyboardNotifications();
        EXPECT_TRUE(keyboard.IsActive());
        EXPECT_FALSE(keyboard.GetTextView().hidden);
        EXPECT_FLOAT_EQ(d.textViewHeight, keyboard.GetTextView().frame.height);
        // The text view ends 48 above the keyboard's top at 416, so one 100 high starts at 268 and
        // one 75 high at 293.
        EXPECT_FLOAT_EQ(416.0f - 48.0f - d.textViewHeight, keyboard.GetTextView().frame.y);
        EXPECT_FLOAT_EQ(1024.0f, keyboard.GetTextView().frame.width);
        EXPECT_FLOAT_EQ(416.0f, GetKeyboardArea().y);
        // Done: the system keyboard goes down and the area empties.
        FinishTouchKeyboard();
        // Going down also reaches the delegate through its notifications, so a second delivery is
        // needed before it turns inactive.
        DeliverShellKeyboardNotifications();
        EXPECT_TRUE(request.IsDone());
        EXPECT_FALSE(keyboard.IsActive());
        EXPECT_FLOAT_EQ(0.0f, GetKeyboardArea().height);
    }
}

TEST_F(ShellKeyboardTest, ATurnOfTheViewLaysTheOpenKeyboardOutForTheNewOrientation)
{
    // Single-line this time, so the text field and its toolbar are used.
    TouchKeyboard request("", 0, true, false, false, false, "");
    DeliverShellKeyboardNotifications();
    const KeyboardDelegate& keyboard = KeyboardDelegate::Instance();
    EXPECT_FLOAT_EQ(416.0f - 48.0f, keyboard.GetFieldToolbar().frame.y);
    // The field is 154 narrower than the view: 870 in landscape and 614 after the turn.
    EXPECT_FLOAT_EQ(1024.0f - 154.0f, keyboard.GetTextField().frame.width);
    SetDeviceOrientation(1);
    ASSERT_EQ(768.0f, GetMainViewTransform().bounds.width);
    // The toolbar stays visible between the turn and the delivery that lays it out again.
    EXPECT_FALSE(keyboard.GetFieldToolbar().hidden);
    DeliverShellKeyboardNotifications();
    EXPECT_TRUE(keyboard.IsActive());
    EXPECT_FALSE(request.IsDone());
    EXPECT_FALSE(keyboard.GetFieldToolbar().hidden);
    // 760 is the keyboard's top in a 768x1024 view, which puts the toolbar at 712.
    EXPECT_FLOAT_EQ(760.0f - 48.0f, keyboard.GetFieldToolbar().frame.y);
    EXPECT_FLOAT_EQ(768.0f, keyboard.GetFieldToolbar().frame.width);
    EXPECT_FLOAT_EQ(768.0f - 154.0f, keyboard.GetTextField().frame.width);
    // Typing still reaches the same request, so the turn has not ended it.
    TypeIntoTouchKeyboard("still typing");
    EXPECT_EQ("still typing", request.GetText());
}
