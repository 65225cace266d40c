#include "Runtime/BaseClasses/BehaviourManager.h"

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
BaseBehaviourManager* gBehaviourManager = nullptr;
BaseBehaviourManager* gFixedBehaviourManager = nullptr;
BaseBehaviourManager* gLateBehaviourManager = nullptr;
BaseBehaviourManager* gUpdateManager = nullptr;

int CountNodes(const BehaviourListNode& head)
{
    int count = 0;
    for (const BehaviourListNode* node = head.next; node != &head; node = node->next)
        ++count;
    return count;
}

// Moves every node of source, in order, to the end of target; source is left empty.
void SpliceToEnd(BehaviourListNode& source, BehaviourListNode& target)
{
    if (source.next == &source)
        return;
    BehaviourListNode* first = source.next;
    BehaviourListNode* last = source.previous;
    first->previous = target.previous;
    target.previous->next = first;
    last->next = &target;
    target.previous = last;
    source.MakeEmptyHead();
}

void UnlinkAll(BehaviourListNode& head)
{
    BehaviourListNode* node = head.next;
    while (node != &head)
    {
        BehaviourListNode* next = node->next;
        node->previous = node->next = nullptr;
        node = next;
    }
    head.MakeEmptyHead();
}
} // namespace

void BehaviourListNode::RemoveFromList()
{
    if (!IsInList())
        return;
    previous->next = next;
    next->previous = previous;
    previous = next = nullptr;
}

void BehaviourListNode::InsertBefore(BehaviourListNode& position)
{
    RemoveFromList();
    previous = position.previous;
    next = &position;
    position.previous->next = this;
    position.previous = this;
}

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (auto& entry : m_Lists)
    {
        UnlinkAll(entry.second->active);
        UnlinkAll(entry.second->pending);
        // The heads are now empty and self-linked, so their own destructors unlink nothing.
        entry.second->active.previous = entry.second->active.next = nullptr;
        entry.second->pending.previous = entry.second->pending.next = nullptr;
        delete entry.second;
    }
    m_Lists.clear();
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int executionOrder)
{
    Lists*& lists = m_Lists[executionOrder];
    if (!lists)
        lists = new Lists();
    node.InsertBefore(lists->pending);
}

void BaseBehaviourManager::RemoveBehaviour(BehaviourListNode& node)
{
    node.RemoveFromList();
}

void BaseBehaviourManager::IntegrateLists()
{
    for (auto& entry : m_Lists)
        SpliceToEnd(entry.second->pending, entry.second->active);
}

int BaseBehaviourManager::GetActiveCount() const
{
    int count = 0;
    for (const auto& entry : m_Lists)
        count += CountNodes(entry.second->active);
    return count;
}

int BaseBehaviourManager::GetPendingCount() const
{
    int count = 0;
    for (const auto& entry : m_Lists)
        count += CountNodes(entry.second->pending);
    return count;
}

void BaseBehaviourManager::WalkActiveLists(void (Behaviour::*phase)())
{
    IntegrateLists();

    // Keys inserted during the walk do not disturb the iteration (map nodes stay put), and their
    // behaviours wait on the pending list for the next walk.
    for (auto& entry : m_Lists)
    {
        Lists& lists = *entry.second;
        // The members present now move to a temporary head and go back to the active list one by
        // one right before their call, so that a behaviour removed before its turn is never called
        // and one that removes itself during its call leaves the active list cleanly.
        BehaviourListNode walking;
        walking.MakeEmptyHead();
        SpliceToEnd(lists.active, walking);
        while (walking.next != &walking)
        {
            BehaviourListNode* node = walking.next;
            // The behaviours lie apart in memory: while this one runs, the next one's object is
            // fetched (its node was fetched one call earlier), and the node after it.
            BehaviourListNode* following = node->next;
            if (following != &walking)
            {
                __builtin_prefetch(following->owner);
                __builtin_prefetch(following->next);
            }
            node->InsertBefore(lists.active);
            (node->owner->*phase)();
        }
        // Nothing is left on the temporary head; make its destructor a no-op.
        walking.previous = walking.next = nullptr;
    }
}

void BehaviourManager::Update()
{
    WalkActiveLists(&Behaviour::Update);
}

void FixedBehaviourManager::Update()
{
    WalkActiveLists(&Behaviour::FixedUpdate);
}

void LateBehaviourManager::Update()
{
    WalkActiveLists(&Behaviour::LateUpdate);
}

void UpdateManager::Update()
{
    WalkActiveLists(&Behaviour::Update);
}

void CreateBehaviourManagers()
{
    if (!gBehaviourManager)
        gBehaviourManager = new BehaviourManager();
    if (!gFixedBehaviourManager)
        gFixedBehaviourManager = new FixedBehaviourManager();
    if (!gLateBehaviourManager)
        gLateBehaviourManager = new LateBehaviourManager();
    if (!gUpdateManager)
        gUpdateManager = new UpdateManager();
}

void DestroyBehaviourManagers()
{
    delete gBehaviourManager;
    gBehaviourManager = nullptr;
    delete gFixedBehaviourManager;
    gFixedBehaviourManager = nullptr;
    delete gLateBehaviourManager;
    gLateBehaviourManager = nullptr;
    delete gUpdateManager;
    gUpdateManager = nullptr;
}

bool BehaviourManagersExist()
{
    return gBehaviourManager != nullptr;
}

BaseBehaviourManager& GetBehaviourManager()
{
    MIREL_ASSERT(gBehaviourManager != nullptr);
    return *gBehaviourManager;
}

BaseBehaviourManager& GetFixedBehaviourManager()
{
    MIREL_ASSERT(gFixedBehaviourManager != nullptr);
    return *gFixedBehaviourManager;
}

BaseBehaviourManager& GetLateBehaviourManager()
{
    MIREL_ASSERT(gLateBehaviourManager != nullptr);
    return *gLateBehaviourManager;
}

BaseBehaviourManager& GetUpdateManager()
{
    MIREL_ASSERT(gUpdateManager != nullptr);
    return *gUpdateManager;
}
