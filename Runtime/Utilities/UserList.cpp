/*
 * Keeps the two halves of a link in step while entries are added, moved and removed. A partner
 * index of -1 marks a node, which stores its own list and position; any other value is the
 * position of the matching entry in a partner list. Removal reorders entries, so an index is good
 * only until the next removal.
 */
#include "Runtime/Utilities/UserList.h"

#include "Runtime/Utilities/LogAssert.h"

void UserList::AddUser(UserListNode& node)
{
    node.Clear();
    node.m_List = this;
    node.m_Index = (int)m_Users.size();
    m_Users.push_back(Entry{&node, -1});
}

void UserList::AddUser(UserList& other)
{
    // Both sizes are read before either push. With 2 entries here and 5 there, entry 2 here stores
    // 5 and entry 5 there stores 2.
    int ownIndex = (int)m_Users.size();
    int otherIndex = (int)other.m_Users.size();
    m_Users.push_back(Entry{&other, otherIndex});
    other.m_Users.push_back(Entry{this, ownIndex});
}

void UserList::RemoveIndex(int index)
{
    MIREL_ASSERT(index >= 0 && index < (int)m_Users.size());
    Entry removed = m_Users[index];
    if (removed.partnerIndex == -1)
    {
        UserListNode* node = static_cast<UserListNode*>(removed.partner);
        node->m_List = nullptr;
        node->m_Index = -1;
    }

    // With 4 entries, removing index 1 moves entry 3 into slot 1 and sets its partner's back index
    // to 1; removing index 3 moves nothing.
    int last = (int)m_Users.size() - 1;
    if (index != last)
    {
        Entry moved = m_Users[last];
        m_Users[index] = moved;
        if (moved.partnerIndex == -1)
            static_cast<UserListNode*>(moved.partner)->m_Index = index;
        else
            static_cast<UserList*>(moved.partner)->m_Users[moved.partnerIndex].partnerIndex = index;
    }
    m_Users.pop_back();
}

void UserList::Clear()
{
    // This array stays as it is during the walk: a partner list's RemoveIndex may move one of its
    // own entries and then correct that entry's back index here, which later steps rely on.
    for (size_t i = 0; i < m_Users.size(); ++i)
    {
        const Entry& entry = m_Users[i];
        if (entry.partnerIndex == -1)
        {
            UserListNode* node = static_cast<UserListNode*>(entry.partner);
            node->m_List = nullptr;
            node->m_Index = -1;
        }
        else
        {
            static_cast<UserList*>(entry.partner)->RemoveIndex(entry.partnerIndex);
        }
    }
    m_Users = dynamic_array<Entry>(m_Users.get_memory_label());
}

Object* UserList::GetUserOwner(int index) const
{
    const Entry& entry = m_Users[index];
    if (entry.partnerIndex == -1)
        return static_cast<UserListNode*>(entry.partner)->GetOwner();
    return static_cast<UserList*>(entry.partner)->GetOwner();
}
