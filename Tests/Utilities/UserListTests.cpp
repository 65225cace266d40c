/*
 * Exercises two-way links between user lists and their partners, which are single nodes or other
 * lists. Both ends of a link record it, and a node also knows its index in the list. Removing an
 * entry moves the last one into the hole, so the moved entry's partner must learn its new index;
 * much of the checking is about that back index. Links must also vanish from both ends on clearing
 * or destruction, and a visit must cope with users that unlink while it runs.
 */
#include "Runtime/Utilities/UserList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace
{
// Owners are only compared, never dereferenced.
Object* FakeObject(int id)
{
    // Ids give distinct, non-null addresses 16 bytes apart: 0 is 0x10000, 1 is 0x10010.
    return reinterpret_cast<Object*>(static_cast<uintptr_t>(0x10000 + 16 * id));
}

TEST(UserList, AddingANodeLinksBothHalves)
{
    UserList list(FakeObject(0));
    UserListNode node(FakeObject(1));
    list.AddUser(node);
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ(&list, node.GetList());
    EXPECT_EQ(0, node.GetIndex());
    EXPECT_EQ(FakeObject(1), list.GetUserOwner(0));
}

TEST(UserList, NodeAddedToASecondListLeavesTheFirst)
{
    UserList first(FakeObject(0));
    UserList second(FakeObject(1));
    UserListNode other(FakeObject(2));
    UserListNode moving(FakeObject(3));
    first.AddUser(moving);
    first.AddUser(other);
    // No explicit removal: adding takes moving out of index 0 of the first list, and other drops
    // from index 1 to 0.
    second.AddUser(moving);

    ASSERT_EQ(1u, first.size());
    EXPECT_EQ(FakeObject(2), first.GetUserOwner(0));
    EXPECT_EQ(0, other.GetIndex()) << "the entry moved into the hole must know its new place";
    EXPECT_EQ(&second, moving.GetList());
    EXPECT_EQ(0, moving.GetIndex());
    // Adding to the list it is already in keeps a single entry.
    second.AddUser(moving);
    EXPECT_EQ(1u, second.size());
}

class UserListWithNodes : public testing::Test
{
protected:
    UserListWithNodes() : m_List(FakeObject(0))
    {
        for (int i = 0; i < 4; ++i)
        {
            // Allocated one by one because the list is linked to the nodes themselves, which must
            // stay put when the vector grows. Node i has owner i + 1 and starts at index i.
            m_Nodes.emplace_back(new UserListNode(FakeObject(i + 1)));
            m_List.AddUser(*m_Nodes.back());
        }
    }

    // Every linked node sits at the index whose entry names its owner.
    void ExpectConsistent()
    {
        size_t linked = 0;
        for (const auto& node : m_Nodes)
        {
            if (!node->IsInList())
            {
                EXPECT_EQ(-1, node->GetIndex());
                continue;
            }
            ++linked;
            ASSERT_LT(node->GetIndex(), (int)m_List.size());
            EXPECT_EQ(node->GetOwner(), m_List.GetUserOwner(node->GetIndex()));
        }
        // The loop only looks from the nodes to the list; equal counts also rule out entries left
        // behind without a node.
        EXPECT_EQ(linked, m_List.size());
    }

    // Declared before the nodes, so it is destroyed after them and they can still unlink from a
    // living list.
    UserList m_List;
    std::vector<std::unique_ptr<UserListNode>> m_Nodes;
};

TEST_F(UserListWithNodes, RemovingMovesTheLastEntryIntoTheHole)
{
    m_List.RemoveIndex(1);
    EXPECT_FALSE(m_Nodes[1]->IsInList());
    // Index 3 was the last entry and fills hole 1; the entries at 0 and 2 keep their places.
    EXPECT_EQ(1, m_Nodes[3]->GetIndex());
    EXPECT_EQ(0, m_Nodes[0]->GetIndex());
    EXPECT_EQ(2, m_Nodes[2]->GetIndex());
    ExpectConsistent();
}

TEST_F(UserListWithNodes, RemovingTheLastEntryTouchesNoOtherPartner)
{
    m_List.RemoveIndex(3);
    EXPECT_FALSE(m_Nodes[3]->IsInList());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(i, m_Nodes[i]->GetIndex());
    ExpectConsistent();
}

TEST_F(UserListWithNodes, NodesUnlinkThemselvesByClearOrDestruction)
{
    m_Nodes[0]->Clear();
    m_Nodes[0]->Clear(); // a second clear of an unlinked node is harmless
    // Destroys a node that is still linked, so the destructor has to remove the entry.
    m_Nodes[2].reset();
    // Drops the null pointer left by the reset, which ExpectConsistent would otherwise
    // dereference.
    m_Nodes.erase(m_Nodes.begin() + 2);
    EXPECT_EQ(2u, m_List.size());
    ExpectConsistent();
}

TEST_F(UserListWithNodes, ClearUnlinksEveryNodeAndReleasesTheArray)
{
    m_List.Clear();
    EXPECT_TRUE(m_List.empty());
    EXPECT_EQ(0u, m_List.capacity());
    for (const auto& node : m_Nodes)
    {
        EXPECT_FALSE(node->IsInList());
        EXPECT_EQ(-1, node->GetIndex());
    }
}

TEST(UserList, LinkedListsSeeEachOtherAndClearingOneEmptiesTheOther)
{
    UserList a(FakeObject(1));
    UserList b(FakeObject(2));
    // A list can be a user of another list; one call creates an entry on both sides, each naming
    // the other's owner.
    a.AddUser(b);
    ASSERT_EQ(1u, a.size());
    ASSERT_EQ(1u, b.size());
    EXPECT_EQ(FakeObject(2), a.GetUserOwner(0));
    EXPECT_EQ(FakeObject(1), b.GetUserOwner(0));
    a.Clear();
    EXPECT_TRUE(a.empty());
    EXPECT_TRUE(b.empty());
}

TEST(UserList, ClearingAListWithSeveralLinksToOnePartnerKeepsThePartnerConsistent)
{
    // a is linked twice to b and once to c; b is also linked to d. Clearing a must leave exactly
    // the b-d link, with both back indices right (checked by clearing d afterwards).
    UserList a(FakeObject(1));
    UserList b(FakeObject(2));
    UserList c(FakeObject(3));
    UserList d(FakeObject(4));
    UserListNode node(FakeObject(5));
    b.AddUser(a);
    b.AddUser(d);
    a.AddUser(c);
    a.AddUser(b);
    a.AddUser(node);

    // Before this, b holds a, d, a. Both entries for a must go, and d's entry moves from index 1
    // to 0. Removing one link can also shift the other entry for a while a is being cleared.
    a.Clear();
    EXPECT_TRUE(a.empty());
    EXPECT_TRUE(c.empty());
    EXPECT_FALSE(node.IsInList());
    ASSERT_EQ(1u, b.size());
    EXPECT_EQ(FakeObject(4), b.GetUserOwner(0));
    ASSERT_EQ(1u, d.size());
    EXPECT_EQ(FakeObject(2), d.GetUserOwner(0));
    // This reaches b's entry through the back index d stores, so a stale index would leave b
    // filled or remove the wrong entry.
    d.Clear();
    EXPECT_TRUE(b.empty());
}

TEST(UserList, DestroyingAListUnlinksItsPartners)
{
    UserList survivor(FakeObject(1));
    // Both partners outlive the inner scope, so they can be inspected after the list is gone.
    UserListNode node(FakeObject(2));
    {
        UserList doomed(FakeObject(3));
        doomed.AddUser(node);
        doomed.AddUser(survivor);
    }
    EXPECT_FALSE(node.IsInList());
    EXPECT_TRUE(survivor.empty());
}

TEST(UserList, EntryArrayGrowsByDoublingFromOne)
{
    UserList list(FakeObject(0), kMemDefault);
    std::vector<std::unique_ptr<UserListNode>> nodes;
    // Capacity after each of five additions; the array grows at the first, second, third and
    // fifth.
    const size_t expected[] = {1, 2, 4, 4, 8};
    for (size_t i = 0; i < 5; ++i)
    {
        nodes.emplace_back(new UserListNode(FakeObject((int)i + 1)));
        list.AddUser(*nodes.back());
        EXPECT_EQ(expected[i], list.capacity()) << "after " << i + 1 << " users";
    }
    list.Reserve(20);
    EXPECT_GE(list.capacity(), 20u);
    EXPECT_EQ(5u, list.size());
}

// The users of a list, each of which may unlink users when visited.
struct VisitFixture
{
    // Declared first so that it outlives the nodes, which unlink from it on destruction.
    UserList list{FakeObject(0)};
    std::vector<std::unique_ptr<UserListNode>> nodes;
    std::map<Object*, int> visits;

    explicit VisitFixture(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            nodes.emplace_back(new UserListNode(FakeObject(i + 1)));
            list.AddUser(*nodes.back());
        }
    }
    UserListNode& NodeOf(Object* owner)
    {
        for (auto& node : nodes)
            if (node->GetOwner() == owner)
                return *node;
        // A reference must be returned even when no owner matches; the tests pass only owners
        // handed out by the visit.
        return *nodes.front();
    }
};

TEST(UserListVisit, UsersUnlinkingThemselvesAreEachVisitedOnce)
{
    VisitFixture f(6);
    f.list.VisitUsersSafely([&](Object* owner) {
        ++f.visits[owner];
        // Removes the entry being visited during the callback, so the walk may neither skip nor
        // repeat whatever moves into its place.
        f.NodeOf(owner).Clear();
    });
    EXPECT_TRUE(f.list.empty());
    ASSERT_EQ(6u, f.visits.size());
    for (const auto& visit : f.visits)
        EXPECT_EQ(1, visit.second);
}

TEST(UserListVisit, UsersUnlinkingOthersNeverCauseARepeatOrAStrayRead)
{
    // The first visited user (the last entry) unlinks itself and three others at the front, so the
    // list shrinks well below the walk's position.
    VisitFixture f(8);
    bool first = true;
    f.list.VisitUsersSafely([&](Object* owner) {
        ++f.visits[owner];
        if (first)
        {
            first = false;
            f.NodeOf(owner).Clear();
            // With entry 7 gone, removing nodes 0, 1 and 2 pulls nodes 6, 5 and 4 to the front.
            // Four entries remain, so the next position down, 6, is already past the end.
            for (int i = 0; i < 3; ++i)
                f.nodes[i]->Clear();
        }
    });
    for (const auto& visit : f.visits)
        EXPECT_EQ(1, visit.second) << "visited twice";
    // The unlinked front users were not visited; everyone still linked was.
    EXPECT_EQ(1u + f.list.size(), f.visits.size());
    // The four survivors must each have been visited despite moving. Looking up an owner missing
    // from the map yields 0, so a skipped one fails here.
    for (size_t i = 0; i < f.list.size(); ++i)
        EXPECT_EQ(1, f.visits[f.list.GetUserOwner((int)i)]);
}
} // namespace
