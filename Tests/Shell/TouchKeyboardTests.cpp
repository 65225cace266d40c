// The shell's one on-screen keyboard: requests show it with their settings, typing goes into it
// while it is up, Return and hiding end the request, and the keyboard never reads a freed request.
#include "Platform/Shell/TouchKeyboard.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
class TouchKeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetTouchKeyboard(); }
    void TearDown() override { ResetTouchKeyboard(); }
};
} // namespace

TEST_F(TouchKeyboardTest, ARequestShowsItsTextAndSettingsAndTypingFollows)
{
    TouchKeyboard request("name", 4, false, true, true, false, "Your name");
    TouchKeyboardView view = GetTouchKeyboardView();
    EXPECT_TRUE(view.active);
    EXPECT_FALSE(view.done);
    EXPECT_EQ(4, view.keyboardType);
    EXPECT_FALSE(view.autocorrection);
    EXPECT_TRUE(view.multiline);
    EXPECT_TRUE(view.secure);
    EXPECT_FALSE(view.alert);
    EXPECT_EQ("", view.placeholder) << "a multi-line text view shows no placeholder";
    EXPECT_EQ(1, view.requests);

    TypeIntoTouchKeyboard("s \xC3\xA9"); // "s é"
    EXPECT_EQ("names \xC3\xA9", request.GetText());
    BackspaceTouchKeyboard(); // the whole two-byte character goes
    EXPECT_EQ("names ", request.GetText());
    FinishTouchKeyboard();
    EXPECT_TRUE(request.IsDone());
    EXPECT_FALSE(TouchKeyboard::IsVisible());
    TypeIntoTouchKeyboard("late");
    BackspaceTouchKeyboard();
    EXPECT_EQ("names ", request.GetText()) << "a finished keyboard takes no more typing; its text stays";
}

TEST_F(TouchKeyboardTest, SetActiveReopensWithTheRequestsSettingsAndAnEmptyText)
{
    TouchKeyboard request("first", 1, true, false, false, true, "Level name");
    TypeIntoTouchKeyboard("!");
    request.SetActive(false);
    EXPECT_FALSE(request.IsActive());
    EXPECT_TRUE(request.IsDone());
    request.SetActive(true);
    const TouchKeyboardView view = GetTouchKeyboardView();
    EXPECT_TRUE(view.active);
    EXPECT_FALSE(view.done);
    EXPECT_EQ("", view.text);
    EXPECT_EQ("Level name", view.placeholder);
    EXPECT_EQ(1, view.keyboardType);
    EXPECT_TRUE(view.alert);
    EXPECT_EQ(2, view.requests);
    HideTouchKeyboard();
    EXPECT_TRUE(request.IsDone());
    HideTouchKeyboard(); // hiding a hidden keyboard changes nothing
    EXPECT_TRUE(request.IsDone());
}

TEST_F(TouchKeyboardTest, BackspaceOnAnEmptyTextAndTheHiddenInputLine)
{
    TouchKeyboard request("", 0, true, false, false, false, "");
    BackspaceTouchKeyboard();
    EXPECT_EQ("", request.GetText());
    TouchKeyboard::SetInputHidden(true);
    EXPECT_TRUE(GetTouchKeyboardView().inputHidden);
    TouchKeyboard::SetInputHidden(false);
    EXPECT_FALSE(GetTouchKeyboardView().inputHidden);
}

// The keyboard copies what it shows: freeing requests (a finaliser does, at any time) leaves it
// whole. The sanitizer build reports any read of a freed request. (The last request is not secure:
// a secure one takes its text with it.)
TEST_F(TouchKeyboardTest, FreedRequestsAreNeverReadAgain)
{
    {
        std::vector<std::unique_ptr<TouchKeyboard>> requests;
        for (int i = 0; i < 1000; ++i)
            requests.emplace_back(new TouchKeyboard("text " + std::to_string(i), i % 8, i % 2 == 0, false, i % 3 == 1,
                                                    false, "a placeholder long enough to live on the heap " +
                                                               std::to_string(i)));
    }
    TouchKeyboardView view = GetTouchKeyboardView();
    EXPECT_EQ("text 999", view.text);
    EXPECT_EQ("a placeholder long enough to live on the heap 999", view.placeholder);
    EXPECT_EQ(999 % 8, view.keyboardType);
    EXPECT_EQ(1000, view.requests);
    TypeIntoTouchKeyboard(" and more");
    EXPECT_EQ("text 999 and more", GetTouchKeyboardView().text);
}
