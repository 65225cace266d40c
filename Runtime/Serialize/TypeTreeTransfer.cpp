/*
 * Builds a type tree by walking an object's fields: each BeginTransfer opens a node under the
 * current one and makes it current, and EndTransfer adds its size to the father and steps back.
 * Begin and end calls must pair up, and a leaf's byte size has to be set between them. Size -1 and
 * the mark for aligned descendants travel up the tree as nodes close, while the other meta flags
 * pass down as they open.
 */
#include "Runtime/Serialize/TypeTreeTransfer.h"

void TypeTreeTransfer::BeginTransfer(const char* name, const char* typeName, const void* data, int metaFlags)
{
    TypeTree* node;
    if (!m_Current)
    {
        node = &m_Tree;
        node->m_Father = nullptr;
        node->m_MetaFlag = uint32_t(metaFlags);
    }
    else
    {
        node = &m_Current->AddChild();
        // A child inherits its father's flags, except the mark that something beneath is aligned:
        // a new node has nothing beneath it yet.
        node->m_MetaFlag = (m_Current->m_MetaFlag | uint32_t(metaFlags)) & ~uint32_t(kAnyChildUsesAlignBytesFlag);
    }
    node->m_Type = typeName;
    node->m_Name = name;
    node->m_ByteSize = 0;
    // Debug fields take no number here, so the fields after them are numbered as if they were
    // absent. Their children inherit the flag and get -1 as well.
    if ((node->m_MetaFlag & kDebugFieldMetaFlag) && (m_Options & kNoDebugIndexTransferFlag))
        node->m_Index = -1;
    else
        node->m_Index = m_NextIndex++;
    node->m_DirectPtr = const_cast<void*>(data);
    node->m_ByteOffset = -1;
    if (data && m_ObjectAddress)
    {
        ptrdiff_t offset = static_cast<const char*>(data) - m_ObjectAddress;
        // Only data inside the object itself gets an offset: in a 32-byte object, a field 8 bytes
        // in gets 8, while an element on the heap falls outside and keeps -1.
        if (offset >= 0 && offset < m_ObjectSize)
            node->m_ByteOffset = int32_t(offset);
    }
    m_Current = node;
}

void TypeTreeTransfer::EndTransfer()
{
    TypeTree* child = m_Current;
    TypeTree* father = child->m_Father;
    // The root stays current when it ends, so a second root cannot be opened with the same
    // visitor.
    if (!father)
        return;
    // Two 4-byte children make 8; one variable child makes the father -1, and it stays so whatever
    // follows.
    if (child->m_ByteSize == -1 || father->m_ByteSize == -1)
        father->m_ByteSize = -1;
    else
        father->m_ByteSize += child->m_ByteSize;
    if (child->m_MetaFlag & kAnyChildUsesAlignBytesFlag)
        father->m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
    m_Current = father;
}

void TypeTreeTransfer::BeginArrayTransfer(const char* name, const char* typeName, const void* sizeAddress, int metaFlags)
{
    BeginTransfer(name, typeName, nullptr, metaFlags);
    m_Current->m_IsArray = 1;
    BeginTransfer("size", "SInt32", sizeAddress, 0);
    m_Current->m_ByteSize = 4;
    EndTransfer();
}

void TypeTreeTransfer::EndArrayTransfer()
{
    // Replaces the sum of the size field and one element, 5 for an array of chars, because the
    // real length varies. Must precede EndTransfer, which passes the -1 to the father.
    m_Current->m_ByteSize = -1;
    EndTransfer();
}

// Marks the child closed last, so it has to follow that child's EndTransfer.
void TypeTreeTransfer::Align()
{
    if (m_Current && !m_Current->m_Children.empty())
    {
        m_Current->m_Children.back()->m_MetaFlag |= kAlignBytesFlag;
        m_Current->m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
    }
}

void TypeTreeTransfer::TransferString(std::string& value, const char* name, int metaFlags)
{
    BeginTransfer(name, "string", &value, metaFlags);
    BeginArrayTransfer("Array", "Array", nullptr, 1);
    BeginTransfer("data", "char", nullptr, 0);
    m_Current->m_ByteSize = 1;
    EndTransfer();
    EndArrayTransfer();
    // The string node is current here, so the alignment mark lands on its "Array" child.
    Align();
    EndTransfer();
}

void TypeTreeTransfer::TransferTypelessData(int32_t& byteCount, const char* name, int metaFlags)
{
    BeginArrayTransfer(name, "TypelessData", &byteCount, metaFlags);
    BeginTransfer("data", "UInt8", nullptr, metaFlags);
    m_Current->m_ByteSize = 1;
    EndTransfer();
    m_Current->m_ByteSize = -1;
    EndTransfer();
    // The array node is already closed, so the mark goes on that node itself, unlike in
    // TransferString.
    Align();
}
