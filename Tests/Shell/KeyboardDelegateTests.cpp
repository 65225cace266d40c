// The shell's keyboard delegate: one instance; show, hide, Done and Cancel; the input-hidden rules;
// the layout over the system keyboard's frame; re-orientation; and a secure request's text, which
// leaves the delegate's buffers when its request goes or the next one starts.
#include "Platform/Shell/KeyboardDelegate.h"
#include "Platform/Shell/NotificationCenter.h"
#include "Platform/Shell/TouchKeyboard.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// A shell that records what the delegate asks of the system keyboard.
class RecordingHost : public KeyboardShellHost
{
public:
    float viewHeight = 768.0f;
    float statusBar = 0.0f;
    float dpi = 260.0f;
    std::vector<std::string> calls;
    std::vector<bool> doneAtBecome; // whether the keyboard read done as each input took over
    float GetMainViewHeight() override { return viewHeight; }
    float GetStatusBarHeight() override { return statusBar; }
    float GetScreenDpi() override { return dpi; }
    void InputBecameFirstResponder(const KeyboardTextInput&, bool multiline) override
    {
        calls.push_back(multiline ? "become view" : "become field");
        doneAtBecome.push_back(IsKeyboardDone());
    }
    void InputResignedFirstResponder() override { calls.push_back("resign"); }
};

class KeyboardDelegateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetTouchKeyboard();
        SetKeyboardShellHost(&host);
    }
    void TearDown() override
    {
        SetKeyboardShellHost(nullptr);
        ResetTouchKeyboard();
    }

    // The system keyboard coming up at `top` (main-view points), as its notifications tell.
    static KeyboardNotification KeyboardAt(float top, float width = 1024.0f, float height = 352.0f)
    {
        KeyboardNotification notification;
        notification.hasUserInfo = true;
        notification.hasCenterEnd = true;
        notification.centerEndX = width / 2;
        notification.centerEndY = top + height / 2;
        notification.bounds.width = width;
        notification.bounds.height = height;
        notification.frameEnd.y = top;
        notification.frameEnd.width = width;
        notification.frameEnd.height = height;
        return notification;
    }
    static void PostShown(float top = 416.0f)
    {
        const KeyboardNotification notification = KeyboardAt(top);
        PostNotification("UIKeyboardDidShowNotification", &notification);
    }

    RecordingHost host;
};

bool Contains(const KeyboardText& buffer, const std::string& part)
{
    return std::string(buffer.c_str(), buffer.size()).find(part) != std::string::npos;
}
} // namespace

TEST_F(KeyboardDelegateTest, OneInstanceAndCallsBeforeItReportNothing)
{
    {
        LogCapture log;
        // Before the instance exists: not active, not done, no text, and a hide creates nothing.
        EXPECT_FALSE(IsKeyboardActive());
        EXPECT_FALSE(IsKeyboardDone());
        EXPECT_EQ("", GetKeyboardText());
        HideKeyboard();
        EXPECT_EQ(nullptr, KeyboardDelegate::InstanceIfExists());
        SetKeyboardInputHidden(true); // only stored
        EXPECT_EQ(nullptr, KeyboardDelegate::InstanceIfExists());
        EXPECT_EQ(0u, log.Count());

        KeyboardDelegate::Initialize();
        KeyboardDelegate* first = KeyboardDelegate::InstanceIfExists();
        ASSERT_NE(nullptr, first);
        EXPECT_EQ(first, &KeyboardDelegate::Instance());
        KeyboardDelegate::Initialize();
        EXPECT_EQ(first, KeyboardDelegate::InstanceIfExists());
        EXPECT_TRUE(log.ExactlyOneError("[KeyboardDelegate Initialize] called after creating keyboard"));
    }
    {
        LogCapture log;
        KeyboardDelegate second;
        EXPECT_NE(&second, KeyboardDelegate::InstanceIfExists());
        EXPECT_TRUE(log.ExactlyOneError("You can have only one instance of KeyboardDelegate"));
    }
    // The instance is made on first use when nothing initialised it.
    KeyboardDelegate::Release();
    ShowKeyboard(0, true, false, false, false, nullptr, "");
    EXPECT_NE(nullptr, KeyboardDelegate::InstanceIfExists());
    EXPECT_TRUE(IsKeyboardActive());
}

TEST_F(KeyboardDelegateTest, DoneKeepsTheTypedTextAndCancelReturnsTheInitialOne)
{
    // (initial text, what is typed, backspaces, ends by Cancel) -> the text read afterwards
    const struct
    {
        const char* initial;
        const char* typed;
        int backspaces;
        bool cancel;
        const char* expected;
    } cases[] = {
        {"Level 1", "0", 0, false, "Level 10"},  {"Level 1", "0", 0, true, "Level 1"},
        {"Level 1", "", 3, true, "Level 1"},     {"", "new name", 0, true, ""},
        {"abc", "", 3, false, ""},               {"\xC3\xA9t\xC3\xA9", "", 1, false, "\xC3\xA9t"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.initial) + " + " + c.typed + (c.cancel ? " cancelled" : " done"));
        for (int multiline = 0; multiline < 2; ++multiline)
        {
            const std::string initial = c.initial;
            TouchKeyboard request(initial, 0, true, multiline != 0, false, false, "");
            TypeIntoTouchKeyboard(c.typed);
            for (int i = 0; i < c.backspaces; ++i)
                BackspaceTouchKeyboard();
            c.cancel ? CancelTouchKeyboard() : FinishTouchKeyboard();
            EXPECT_TRUE(request.IsDone());
            EXPECT_FALSE(request.IsActive());
            EXPECT_EQ(c.cancel, KeyboardDelegate::Instance().IsCanceled());
            EXPECT_EQ(c.expected, request.GetText());
            // Nothing types into a finished request.
            TypeIntoTouchKeyboard("late");
            EXPECT_EQ(c.expected, request.GetText());
        }
    }
}

TEST_F(KeyboardDelegateTest, ReactivatingStartsEmptyWithTheStoredPlaceholderTypeAndFlags)
{
    TouchKeyboard request("Level 3", 3, false, false, true, true, "Level name");
    TypeIntoTouchKeyboard("!");
    request.SetActive(false);
    EXPECT_TRUE(request.IsDone());
    EXPECT_FALSE(TouchKeyboard::IsVisible());
    request.SetActive(true);
    EXPECT_TRUE(request.IsActive());
    EXPECT_FALSE(request.IsDone());
    const KeyboardDelegate& keyboard = KeyboardDelegate::Instance();
    const KeyboardTextInput& field = keyboard.GetTextField();
    EXPECT_EQ("", request.GetText());
    EXPECT_EQ("", std::string(keyboard.GetInitialText().c_str()));
    EXPECT_EQ("Level name", field.placeholder);
    EXPECT_EQ(3, field.keyboardType);
    EXPECT_EQ(1, field.autocorrectionType);
    EXPECT_TRUE(field.secureTextEntry);
    EXPECT_EQ(1, field.keyboardAppearance);
    EXPECT_TRUE(field.firstResponder);
}

TEST_F(KeyboardDelegateTest, SettingsMapToTheInputAndTypesOutsideTheLayoutsOpenTheDefaultWithOneWarning)
{
    // (autocorrection, alert) -> (autocorrection type, appearance)
    const struct
    {
        bool autocorrection, alert;
        int autocorrectionType, appearance;
    } flags[] = {{true, false, 0, 0}, {false, false, 1, 0}, {true, true, 0, 1}, {false, true, 1, 1}};
    for (const auto& f : flags)
    {
        ShowKeyboard(2, f.autocorrection, false, false, f.alert, nullptr, "");
        const KeyboardTextInput& field = KeyboardDelegate::Instance().GetTextField();
        EXPECT_EQ(f.autocorrectionType, field.autocorrectionType);
        EXPECT_EQ(f.appearance, field.keyboardAppearance);
    }
    // (requested type) -> (opened type, warnings)
    const struct
    {
        int requested, opened;
        size_t warnings;
    } types[] = {{0, 0, 0}, {7, 7, 0}, {4, 4, 0}, {8, 0, 1}, {-1, 0, 1}, {1000, 0, 1}};
    for (const auto& t : types)
    {
        SCOPED_TRACE(t.requested);
        LogCapture log;
        TouchKeyboard request("", t.requested, true, false, false, false, "");
        EXPECT_EQ(t.opened, KeyboardDelegate::Instance().GetKeyboardType());
        EXPECT_EQ(t.opened, KeyboardDelegate::Instance().GetTextField().keyboardType);
        EXPECT_EQ(t.warnings, log.Count());
        EXPECT_EQ(t.warnings, log.CountMatching(kLogTypeWarning, std::to_string(t.requested)));
    }
}

TEST_F(KeyboardDelegateTest, AHiddenInputLineHidesTheToolbarOnlyWhereTheLayoutAllows)
{
    // (keyboard type, multi-line) -> the line is hidden: toolbar hidden and the return key done
    const struct
    {
        int type;
        bool multiline;
        bool hidden;
    } cases[] = {{0, false, true}, {1, false, true},  {2, false, true},  {3, false, true}, {4, false, false},
                 {5, false, false}, {6, false, false}, {7, false, true}, {0, true, false}, {5, true, false}};
    SetKeyboardInputHidden(true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.type) + (c.multiline ? " multi-line" : " one line"));
        ShowKeyboard(c.type, true, c.multiline, false, false, nullptr, "");
        const KeyboardDelegate& keyboard = KeyboardDelegate::Instance();
        EXPECT_EQ(c.hidden, keyboard.IsInputHidden());
        EXPECT_EQ(c.hidden ? 9 : 0, keyboard.GetTextField().returnKeyType);
        PostShown();
        ASSERT_NE(nullptr, keyboard.GetToolbar());
        EXPECT_EQ(c.hidden, keyboard.GetToolbar()->hidden);
        EXPECT_EQ(c.hidden ? 9 : 0, keyboard.GetTextField().returnKeyType);
    }
    // Asking again while a default keyboard is up shows its line at once.
    ShowKeyboard(0, true, false, false, false, nullptr, "");
    PostShown();
    EXPECT_TRUE(KeyboardDelegate::Instance().GetToolbar()->hidden);
    SetKeyboardInputHidden(false);
    EXPECT_FALSE(KeyboardDelegate::Instance().GetToolbar()->hidden);
    EXPECT_EQ(0, KeyboardDelegate::Instance().GetTextField().returnKeyType);
    // Beyond the layouts the line always shows (the shell maps such types to 0 before this).
    KeyboardShowParam param;
    param.keyboardType = 8;
    KeyboardDelegate::Instance().Show(param);
    KeyboardDelegate::Instance().SetInputHidden(true);
    EXPECT_FALSE(KeyboardDelegate::Instance().IsInputHidden());
}

TEST_F(KeyboardDelegateTest, TheInputIsLaidOutAboveTheKeyboard)
{
    // One line: the toolbar 48 high above the keyboard less the status bar (whole points), the
    // field as wide as the keyboard less the buttons, its position and height kept.
    host.statusBar = 20.7f;
    ShowKeyboard(0, true, false, false, false, nullptr, "");
    const KeyboardDelegate& keyboard = KeyboardDelegate::Instance();
    PostShown(416.0f);
    EXPECT_TRUE(keyboard.IsActive());
    const KeyboardRect toolbar = keyboard.GetFieldToolbar().frame;
    EXPECT_FLOAT_EQ(0.0f, toolbar.x);
    EXPECT_FLOAT_EQ(416.0f - 48.0f - 20.0f, toolbar.y);
    EXPECT_FLOAT_EQ(1024.0f, toolbar.width);
    EXPECT_FLOAT_EQ(48.0f, toolbar.height);
    const KeyboardRect field = keyboard.GetTextField().frame;
    EXPECT_FLOAT_EQ(1024.0f - 154.0f, field.width);
    EXPECT_FLOAT_EQ(0.0f, field.y);
    EXPECT_FLOAT_EQ(30.0f, field.height);
    const KeyboardRect area = GetKeyboardArea();
    EXPECT_FLOAT_EQ(416.0f, area.y);
    EXPECT_FLOAT_EQ(352.0f, area.height);
    EXPECT_FALSE(keyboard.GetFieldToolbar().hidden);

    // Multi-line: a text view 75 high above 300 DPI, else 100, on the toolbar.
    const struct
    {
        float dpi, height;
    } densities[] = {{326.0f, 75.0f}, {300.5f, 75.0f}, {300.0f, 100.0f}, {260.0f, 100.0f}, {132.0f, 100.0f}};
    for (const auto& d : densities)
    {
        SCOPED_TRACE(d.dpi);
        host.dpi = d.dpi;
        ShowKeyboard(0, true, true, false, false, nullptr, "");
        PostShown(500.0f);
        const KeyboardRect view = keyboard.GetTextView().frame;
        EXPECT_FLOAT_EQ(d.height, view.height);
        EXPECT_FLOAT_EQ(500.0f - 48.0f - d.height, view.y);
        EXPECT_FLOAT_EQ(1024.0f, view.width);
        EXPECT_FALSE(keyboard.GetTextView().hidden);
        EXPECT_FLOAT_EQ(500.0f - 48.0f, keyboard.GetViewToolbar().frame.y);
    }

    // The keyboard hiding empties the area and hides the input.
    PostNotification("UIKeyboardWillHideNotification", nullptr);
    EXPECT_FALSE(keyboard.IsActive());
    EXPECT_FLOAT_EQ(0.0f, GetKeyboardArea().height);
    EXPECT_TRUE(keyboard.GetTextView().hidden);
    EXPECT_TRUE(keyboard.GetViewToolbar().hidden);
}

TEST_F(KeyboardDelegateTest, AKeyboardFrameAtOrBelowTheViewsBottomIsOffScreen)
{
    // (frame top) -> still active
    const struct
    {
        float top;
        bool active;
    } cases[] = {{767.0f, true}, {768.0f, false}, {900.0f, false}, {416.0f, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.top);
        ShowKeyboard(0, true, false, false, false, nullptr, "");
        PostShown();
        const KeyboardNotification frame = KeyboardAt(c.top);
        PostNotification("UIKeyboardDidChangeFrameNotification", &frame);
        const KeyboardDelegate& keyboard = KeyboardDelegate::Instance();
        EXPECT_EQ(c.active, keyboard.IsActive());
        EXPECT_EQ(!c.active, keyboard.GetFieldToolbar().hidden);
        if (c.active)
        {
            EXPECT_FLOAT_EQ(c.top - 48.0f, keyboard.GetFieldToolbar().frame.y);
        }
        EXPECT_FALSE(keyboard.IsDone()) << "off screen is not finished";
    }
    // Notifications without user info lay nothing out.
    ShowKeyboard(0, true, false, false, false, nullptr, "");
    KeyboardNotification empty;
    PostNotification("UIKeyboardDidShowNotification", &empty);
    PostNotification("UIKeyboardDidChangeFrameNotification", &empty);
    EXPECT_TRUE(KeyboardDelegate::Instance().IsActive());
    EXPECT_FLOAT_EQ(0.0f, GetKeyboardArea().height);
}

TEST_F(KeyboardDelegateTest, ANewRequestHidesTheActiveOneFirst)
{
    ShowKeyboard(0, true, true, false, false, nullptr, "");
    PostShown();
    const KeyboardDelegate& keyboard = KeyboardDelegate::Instance();
    EXPECT_TRUE(keyboard.GetTextView().inSuperview);
    host.calls.clear();
    host.doneAtBecome.clear();
    const std::string text = "second";
    ShowKeyboard(0, true, false, false, false, &text, "");
    // The old request was hidden, so it read done, before the new one started.
    EXPECT_EQ(std::vector<bool>{true}, host.doneAtBecome);
    // The old input resigned before the new one took over; the text view left the main view and
    // the field's toolbar came.
    EXPECT_EQ((std::vector<std::string>{"resign", "become field"}), host.calls);
    EXPECT_FALSE(keyboard.GetTextView().inSuperview);
    EXPECT_FALSE(keyboard.GetViewToolbar().inSuperview);
    EXPECT_TRUE(keyboard.GetFieldToolbar().inSuperview);
    EXPECT_FALSE(keyboard.GetTextView().firstResponder);
    EXPECT_TRUE(keyboard.GetTextField().firstResponder);
    EXPECT_EQ("second", GetKeyboardText());
    EXPECT_FALSE(IsKeyboardDone());
    // A hidden keyboard is not hidden again by a new request.
    HideKeyboard();
    host.calls.clear();
    ShowKeyboard(0, true, false, false, false, nullptr, "");
    EXPECT_EQ((std::vector<std::string>{"become field"}), host.calls);
}

TEST_F(KeyboardDelegateTest, ReorientationHidesAnActiveInputAndBringsItBack)
{
    for (int multiline = 0; multiline < 2; ++multiline)
    {
        SCOPED_TRACE(multiline ? "multi-line" : "one line");
        ShowKeyboard(0, true, multiline != 0, false, false, nullptr, "");
        PostShown();
        const KeyboardDelegate& keyboard = KeyboardDelegate::Instance();
        ASSERT_FALSE(keyboard.GetToolbar()->hidden);
        host.calls.clear();
        KeyboardDelegate::StartReorientation();
        EXPECT_TRUE(keyboard.GetToolbar()->hidden);
        EXPECT_TRUE(keyboard.GetTextView().hidden);
        EXPECT_TRUE(host.calls.empty());
        KeyboardDelegate::FinishReorientation();
        EXPECT_FALSE(keyboard.GetToolbar()->hidden);
        EXPECT_EQ(multiline == 0, keyboard.GetTextView().hidden);
        const std::string become = multiline ? "become view" : "become field";
        EXPECT_EQ((std::vector<std::string>{"resign", become}), host.calls);
        EXPECT_TRUE(keyboard.IsActive());
    }
    // A finished keyboard stays as it is.
    HideKeyboard();
    host.calls.clear();
    KeyboardDelegate::StartReorientation();
    KeyboardDelegate::FinishReorientation();
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(KeyboardDelegate::Instance().GetToolbar()->hidden);
}

TEST_F(KeyboardDelegateTest, ASecureTextLeavesTheBuffersWhenItsRequestGoesOrTheNextStarts)
{
    const std::string secret = "hunter2";
    const auto anywhere = [&] {
        const KeyboardDelegate& keyboard = KeyboardDelegate::Instance();
        return Contains(keyboard.GetInitialText(), secret) || Contains(keyboard.GetTextField().text, secret) ||
               Contains(keyboard.GetTextView().text, secret);
    };
    for (int multiline = 0; multiline < 2; ++multiline)
    {
        // Freed: the keyboard stays, its texts go.
        {
            std::unique_ptr<TouchKeyboard> request(new TouchKeyboard("hunter", 0, false, multiline != 0, true, false, ""));
            TypeIntoTouchKeyboard("2");
            EXPECT_EQ(secret, request->GetText());
            EXPECT_TRUE(anywhere());
            request.reset();
            EXPECT_FALSE(anywhere());
            EXPECT_EQ("", GetKeyboardText());
            EXPECT_TRUE(IsKeyboardActive());
        }
        // Cancelled, then replaced by the next request.
        {
            TouchKeyboard request(secret, 0, false, multiline != 0, true, false, "");
            CancelTouchKeyboard();
            EXPECT_EQ(secret, request.GetText());
            TouchKeyboard next("", 0, false, false, false, false, "");
            EXPECT_FALSE(anywhere());
            EXPECT_EQ("", next.GetText());
        }
    }
    // A request that no longer shows wipes nothing of the one that does, and a plain request
    // leaves its text when it goes.
    std::unique_ptr<TouchKeyboard> secure(new TouchKeyboard("old", 0, false, false, true, false, ""));
    std::unique_ptr<TouchKeyboard> plain(new TouchKeyboard("kept", 0, false, false, false, false, ""));
    secure.reset();
    EXPECT_EQ("kept", GetKeyboardText());
    plain.reset();
    EXPECT_EQ("kept", GetKeyboardText());
}
