/*
 * Covers process-wide slots and intrusive lists. The slots must start undecided or null, and a
 * test that stores something puts the starting value back, because the slots outlive it. The lists
 * link nodes owned by the caller, so a node has to leave the list before it goes away, either by
 * an explicit removal or through its own destructor.
 */
#include "Runtime/Utilities/GlobalServices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
TEST(GlobalServices, SlotsStartEmptyAndKeepWhatIsSet)
{
    EXPECT_EQ(kColorSpaceUndecided, GetActiveColorSpace());
    EXPECT_EQ(nullptr, GetNavMeshManager());
    EXPECT_EQ(nullptr, GetRaycastInterface());

    SetActiveColorSpace(1);
    EXPECT_EQ(1, GetActiveColorSpace());
    SetActiveColorSpace(kColorSpaceUndecided);

    struct Counting : INavMeshManager
    {
        int updates = 0;
        void Update() override { ++updates; }
    } manager;
    SetNavMeshManager(&manager);
    EXPECT_EQ(&manager, GetNavMeshManager());
    GetNavMeshManager()->Update();
    EXPECT_EQ(1, manager.updates);
    // The slot holds a bare pointer to a local object, so it must be cleared before the test
    // returns.
    SetNavMeshManager(nullptr);
    EXPECT_EQ(nullptr, GetNavMeshManager());
}

TEST(GlobalServices, WindZoneListIsOneListCreatedEmpty)
{
    WindZoneList& list = GetStaticIntrusiveList();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(&list, &GetStaticIntrusiveList());

    // A made-up address is enough, since the list carries the pointer and nothing here
    // dereferences it.
    WindZone* zone = reinterpret_cast<WindZone*>(static_cast<uintptr_t>(0x5000));
    ListNode<WindZone> node(zone);
    list.push_back(node);
    ASSERT_EQ(1u, list.size_slow());
    EXPECT_EQ(zone, list.begin()->GetData());
    // The list outlives this stack node, and later tests expect to find it empty.
    node.RemoveFromList();
    EXPECT_TRUE(list.empty());
}

struct Item
{
    int value;
};

TEST(LinkedList, KeepsOrderAndUnlinksOnRemovalClearAndDestruction)
{
    Item items[4] = {{0}, {1}, {2}, {3}};
    List<ListNode<Item>> list;
    ListNode<Item> n0(&items[0]), n1(&items[1]), n2(&items[2]);
    list.push_back(n1);
    list.push_back(n2);
    list.push_front(n0);
    {
        ListNode<Item> temporary(&items[3]);
        list.push_back(temporary);
        EXPECT_EQ(4u, list.size_slow());
    }
    // The destroyed node took itself out.
    std::vector<int> order;
    for (ListNode<Item>& node : list)
        order.push_back(node.GetData()->value);
    EXPECT_EQ((std::vector<int>{0, 1, 2}), order);

    n1.RemoveFromList();
    EXPECT_FALSE(n1.IsInList());
    EXPECT_EQ(2u, list.size_slow());

    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(n0.IsInList());
    EXPECT_FALSE(n2.IsInList());
}
} // namespace
