// Two-way references between engine objects that must learn of each other's disappearance. The
// used object holds a UserList; each user holds a UserListNode (one link) or a UserList (many).
// Both halves of a link record where the other half is, so either side drops it in constant time.
#pragma once

#include "Runtime/Utilities/MemoryLabels.h"
#include "Runtime/Utilities/UserListNode.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <algorithm>

class UserList
{
public:
    explicit UserList(Object* owner, MemoryLabel label = kMemBaseObject) : m_Owner(owner), m_Users(label) {}
    // Unlinks every partner, so none keeps a pointer to a list that is gone.
    ~UserList() { Clear(); }
    UserList(const UserList&) = delete;
    UserList& operator=(const UserList&) = delete;

    // Links the node here, after removing it from any list it was in.
    void AddUser(UserListNode& node);
    // Links two lists to each other.
    void AddUser(UserList& other);
    // Drops one link: the last entry moves into its place and its partner learns the new position.
    void RemoveIndex(int index);
    // Drops every link and releases the entry array.
    void Clear();
    void Reserve(size_t count) { m_Users.reserve(count); }

    Object* GetOwner() const { return m_Owner; }
    size_t size() const { return m_Users.size(); }
    bool empty() const { return m_Users.empty(); }
    size_t capacity() const { return m_Users.capacity(); }
    // The object owning the partner of entry `index`.
    Object* GetUserOwner(int index) const;

    // Calls visit(owner of the partner) for every entry from the last to the first. Users may
    // unlink themselves or others inside the call: the walk continues at the smaller of the
    // previous position minus one and the last valid position, so nobody is visited twice and no
    // position past the end is read.
    template <class Visitor>
    void VisitUsersSafely(Visitor&& visit)
    {
        for (int i = (int)m_Users.size() - 1; i >= 0; i = std::min(i - 1, (int)m_Users.size() - 1))
            visit(GetUserOwner(i));
    }

private:
    struct Entry
    {
        void* partner;    // a UserListNode when partnerIndex is -1, else a UserList
        int partnerIndex; // -1, or the position of the other half in the partner list
    };

    Object* m_Owner;
    dynamic_array<Entry> m_Users;
};
