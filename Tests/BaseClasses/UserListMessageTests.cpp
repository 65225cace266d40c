// The user lists' message: every user gets it exactly once, even when users unlink during it.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/UserListMessage.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Utilities/UserList.h"
#include "Tests/BaseClasses/ObjectModelTestEnvironment.h"

namespace
{
// Users whose handler ("OnBecameVisible") unlinks their own node, or another user's.
std::vector<std::unique_ptr<UserListNode>> gNodes;
std::map<Object*, UserListNode*> gNodeOfOwner;
UserListNode* gAlsoUnlink = nullptr;

void UnlinkSelf(TestRecordingComponent& self)
{
    gNodeOfOwner[&self]->Clear();
    if (gAlsoUnlink)
    {
        gAlsoUnlink->Clear();
        gAlsoUnlink = nullptr;
    }
}
} // namespace

TEST(UserListMessage, EveryUserThatUnlinksItselfGetsTheMessageExactlyOnce)
{
    GameObject* gameObject = NewGameObject("users");
    UserList list(gameObject);
    std::vector<TestRecordingComponent*> users;
    for (int i = 0; i < 5; ++i)
    {
        TestRecordingComponent* user = AttachComponent<TestRecordingComponent>(*gameObject, std::to_string(i).c_str());
        user->m_OnBecameVisible = &UnlinkSelf;
        gNodes.push_back(std::make_unique<UserListNode>(user));
        gNodeOfOwner[user] = gNodes.back().get();
        list.AddUser(*gNodes.back());
        users.push_back(user);
    }
    // The user visited first (the last entry) also unlinks user 1, which must then be skipped.
    gAlsoUnlink = gNodeOfOwner[users[1]];
    TestEvents().clear();
    UserListSendMessage(list, kOnBecameVisible);
    // Unlinking user 1 moved user 3 into its place, so 3 is reached after 2; nobody twice, 1 never.
    EXPECT_EQ((std::vector<std::string>{"visible 4", "visible 2", "visible 3", "visible 0"}), TestEvents());
    EXPECT_TRUE(list.empty());

    // Objects whose class has no handler are skipped silently.
    UserListNode plain(gameObject);
    list.AddUser(plain);
    TestEvents().clear();
    UserListSendMessage(list, kOnBecameVisible);
    EXPECT_TRUE(TestEvents().empty());
    plain.Clear();
    gNodes.clear();
    gNodeOfOwner.clear();
    DestroyObjectHighLevel(gameObject);
}
