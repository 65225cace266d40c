#include "Runtime/Utilities/UserListNode.h"

#include "Runtime/Utilities/UserList.h"

void UserListNode::Clear()
{
    if (!m_List)
        return;
    // RemoveIndex unlinks this node (list null, index -1) along with the entry.
    m_List->RemoveIndex(m_Index);
}
