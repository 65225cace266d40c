// One user's half of a single link into a UserList: the used object learns of the user's
// disappearance and the user of the used object's, and either side unlinks in constant time.
#pragma once

class Object;
class UserList;

class UserListNode
{
public:
    explicit UserListNode(Object* owner) : m_Owner(owner), m_List(nullptr), m_Index(-1) {}
    // Unlinks, so the list never keeps a pointer to a node that is gone.
    ~UserListNode() { Clear(); }
    UserListNode(const UserListNode&) = delete;
    UserListNode& operator=(const UserListNode&) = delete;

    // Removes this node's entry from its list, if linked.
    void Clear();

    bool IsInList() const { return m_List != nullptr; }
    Object* GetOwner() const { return m_Owner; }
    UserList* GetList() const { return m_List; }
    int GetIndex() const { return m_Index; }

private:
    friend class UserList;

    Object* m_Owner;
    UserList* m_List; // the list this node is linked into, or null
    int m_Index;      // position of this node's entry in m_List, -1 when unlinked
};
