// The per-phase behaviour lists: each manager holds, per execution-order key, the behaviours that
// want a call in its phase (Update, FixedUpdate, LateUpdate), and walks them once per phase while
// tolerating behaviours being added, removed, enabled, disabled or destroyed during the walk.
#pragma once

#include <map>

class Behaviour;

// Membership of one manager list, embedded in the behaviour that owns it. Lists are circular with
// a sentinel head; a node in no list has null links.
struct BehaviourListNode
{
    explicit BehaviourListNode(Behaviour* owner = nullptr) : previous(nullptr), next(nullptr), owner(owner) {}
    // A node destroyed while still linked would leave a dangling entry in its list.
    ~BehaviourListNode() { RemoveFromList(); }
    BehaviourListNode(const BehaviourListNode&) = delete;
    BehaviourListNode& operator=(const BehaviourListNode&) = delete;

    bool IsInList() const { return next != nullptr; }
    void RemoveFromList();
    // Links this node in front of position (at the tail when position is a list head).
    void InsertBefore(BehaviourListNode& position);
    void MakeEmptyHead() { previous = next = this; }

    BehaviourListNode* previous;
    BehaviourListNode* next;
    Behaviour* owner; // null for a list head
};

class BaseBehaviourManager
{
public:
    BaseBehaviourManager() = default;
    // Unlinks every node of every list (the nodes keep null links) and frees the heads.
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    // The phase walk.
    virtual void Update() = 0;

    // Appends the node to its key's pending list (unlinking it first from any list); the node joins
    // the walk at the manager's next Update.
    void AddBehaviour(BehaviourListNode& node, int executionOrder);
    void RemoveBehaviour(BehaviourListNode& node);
    // Moves every pending node, in order, to the end of its key's active list.
    void IntegrateLists();

    // Number of nodes in the active and pending lists of all keys.
    int GetActiveCount() const;
    int GetPendingCount() const;

protected:
    // Calls (owner->*phase)() once for every behaviour active at the start of its key's walk.
    void WalkActiveLists(void (Behaviour::*phase)());

private:
    struct Lists
    {
        Lists() { active.MakeEmptyHead(); pending.MakeEmptyHead(); }
        BehaviourListNode active;
        BehaviourListNode pending;
    };
    // Heads are allocated on the first registration under a key and live with the manager; map
    // nodes never move, so neither do the heads.
    std::map<int, Lists*> m_Lists;
};

// Update: calls Behaviour::Update.
class BehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// FixedUpdate, once per fixed step: calls Behaviour::FixedUpdate.
class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// LateUpdate: calls Behaviour::LateUpdate.
class LateBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// Walked after the delivery of native messages; calls Behaviour::Update.
class UpdateManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// The four global managers, created by the Behaviour class's post-initialise callback and
// destroyed by its clean-up callback.
void CreateBehaviourManagers();
void DestroyBehaviourManagers();
bool BehaviourManagersExist();
BaseBehaviourManager& GetBehaviourManager();
BaseBehaviourManager& GetFixedBehaviourManager();
BaseBehaviourManager& GetLateBehaviourManager();
BaseBehaviourManager& GetUpdateManager();
