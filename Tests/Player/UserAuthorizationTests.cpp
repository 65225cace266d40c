// User authorization: modes granted from the start, one outstanding request, replies, the dialog.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Player/UserAuthorizationManager.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
int gCompletions = 0;
// The completion callback needs a live target object; its clean-up runs once the completion has
// been delivered, which is what these tests count.
void Ignore(Object*, void*) {}
void CountCompletion(void*)
{
    ++gCompletions;
}
} // namespace

TEST(UserAuthorization, ModesGrantedFromTheStartCompleteAtOnce)
{
    UserAuthorizationManager manager;
    for (int modes : {1, 2, 3, 0})
    {
        SCOPED_TRACE(modes);
        AsyncOperation* operation = manager.RequestUserAuthorization(modes);
        EXPECT_TRUE(operation->IsDone());
        EXPECT_EQ(0, manager.GetRequestedModes());
        operation->Release();
    }
    EXPECT_FALSE(manager.HasUserAuthorization(4));
}

TEST(UserAuthorization, RequestStaysOpenUntilTheReplyAndASecondOneIsRefused)
{
    UserAuthorizationManager manager;
    gCompletions = 0;
    AsyncOperation* request = manager.RequestUserAuthorization(4);
    request->SetCompletionCallback(&Ignore, nullptr, nullptr, &CountCompletion);
    EXPECT_FALSE(request->IsDone());
    EXPECT_EQ(2, request->GetRetainCount()); // the manager's and the caller's
    EXPECT_EQ(4, manager.GetRequestedModes());

    {
        LogCapture capture;
        AsyncOperation* second = manager.RequestUserAuthorization(8);
        EXPECT_TRUE(capture.ExactlyOneError("A RequestUserAuthorization is already pending."));
        EXPECT_TRUE(second->IsDone());
        second->Release();
    }
    EXPECT_FALSE(request->IsDone());
    EXPECT_EQ(4, manager.GetRequestedModes());

    manager.ReplyToUserAuthorizationRequest(true);
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(1, gCompletions);
    EXPECT_EQ(1, request->GetRetainCount());
    EXPECT_TRUE(manager.HasUserAuthorization(4 | 1));
    request->Release();
}

TEST(UserAuthorization, DenialCompletesWithoutGrantingAndAnEmptyReplyOnlyClears)
{
    UserAuthorizationManager manager;
    gCompletions = 0;
    AsyncOperation* request = manager.RequestUserAuthorization(4);
    request->SetCompletionCallback(&Ignore, nullptr, nullptr, &CountCompletion);
    manager.ReplyToUserAuthorizationRequest(false, true);
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(1, gCompletions);
    EXPECT_FALSE(manager.HasUserAuthorization(4));
    request->Release();

    AsyncOperation* again = manager.RequestUserAuthorization(4); // a new request starts
    EXPECT_FALSE(again->IsDone());
    manager.ReplyToUserAuthorizationRequest(false);
    again->Release();

    manager.ReplyToUserAuthorizationRequest(true); // nothing pending: nothing granted
    EXPECT_EQ(3, manager.GetAuthorizedModes());
}

TEST(UserAuthorization, DialogLivesWhileARequestIsOpen)
{
    UserAuthorizationManager manager;
    EXPECT_EQ(nullptr, manager.ShowDialog());
    EXPECT_EQ(0, manager.GetDialogInstanceID());
    AsyncOperation* request = manager.RequestUserAuthorization(4);
    {
        // Without a scripting host the dialog script cannot be added; the GameObject still comes.
        LogCapture capture;
        manager.ShowDialog();
        EXPECT_EQ(1u, capture.CountMatching(kLogTypeError, "UserAuthorizationDialog"));
    }
    const int dialogID = manager.GetDialogInstanceID();
    Object* dialog = FindObjectInIDMap(dialogID);
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(1, dialog->GetHideFlags());
    manager.ShowDialog();
    EXPECT_EQ(dialogID, manager.GetDialogInstanceID()); // one dialog per request
    manager.ReplyToUserAuthorizationRequest(true);
    EXPECT_EQ(nullptr, manager.ShowDialog());
    EXPECT_EQ(nullptr, FindObjectInIDMap(dialogID));
    request->Release();
}
