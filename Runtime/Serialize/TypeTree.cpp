/*
 * Copies, compares, searches and prints trees of field descriptions. Each node owns its children
 * through unique pointers and points back to its father, so any code that adds or copies a child
 * must set that link. All operations but AddChild walk downwards from the node given.
 */
#include "Runtime/Serialize/TypeTree.h"

#include "Runtime/Utilities/Word.h"

TypeTree& TypeTree::operator=(const TypeTree& other)
{
    if (this == &other)
        return *this;
    // m_Father is left out on purpose: the assigned node keeps its place in its own tree.
    // m_DirectPtr is copied as it is, so both trees point at the same object's memory.
    m_Type = other.m_Type;
    m_Name = other.m_Name;
    m_ByteSize = other.m_ByteSize;
    m_Index = other.m_Index;
    m_IsArray = other.m_IsArray;
    m_Version = other.m_Version;
    m_MetaFlag = other.m_MetaFlag;
    m_ByteOffset = other.m_ByteOffset;
    m_DirectPtr = other.m_DirectPtr;
    // Built aside and swapped in last, so the old children live until the copy is done; assigning
    // a node from one of its own descendants therefore works.
    std::vector<std::unique_ptr<TypeTree>> children;
    children.reserve(other.m_Children.size());
    for (const auto& child : other.m_Children)
    {
        children.emplace_back(new TypeTree(*child));
        children.back()->m_Father = this;
    }
    m_Children.swap(children);
    return *this;
}

// The reference stays valid when further children are added, because the vector moves only the
// owning pointers, not the nodes.
TypeTree& TypeTree::AddChild()
{
    m_Children.emplace_back(new TypeTree());
    m_Children.back()->m_Father = this;
    return *m_Children.back();
}

bool IsEqualTypeTree(const TypeTree& lhs, const TypeTree& rhs)
{
    // The XOR keeps the bits that differ and the mask looks at one of them: flags 0x4001 and
    // 0x4000 match, 0x4000 and 0 do not. Index, array mark, offset and address are not compared.
    // Equal child counts make the indexing below valid.
    if (lhs.m_ByteSize != rhs.m_ByteSize || lhs.m_Name != rhs.m_Name || lhs.m_Type != rhs.m_Type ||
        lhs.m_Version != rhs.m_Version || ((lhs.m_MetaFlag ^ rhs.m_MetaFlag) & 0x4000) != 0 ||
        lhs.m_Children.size() != rhs.m_Children.size())
        return false;
    for (size_t i = 0; i < lhs.m_Children.size(); ++i)
        if (!IsEqualTypeTree(*lhs.m_Children[i], *rhs.m_Children[i]))
            return false;
    return true;
}

// The start node's own name is not part of the path. For "a.b" the first pass finds child "a" and
// moves start to 2, the second finds "b" under it and stops. Among children of the same name the
// first wins.
const TypeTree* FindTypeTreeNodeByPath(const TypeTree& node, const std::string& path)
{
    const TypeTree* current = &node;
    size_t start = 0;
    // The <= lets an empty segment be looked up too: an empty path, or one ending in a dot,
    // matches only a child whose name is empty.
    while (start <= path.size())
    {
        size_t dot = path.find('.', start);
        std::string segment = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        const TypeTree* found = nullptr;
        for (const auto& child : current->m_Children)
            if (child->m_Name == segment)
            {
                found = child.get();
                break;
            }
        if (!found)
            return nullptr;
        current = found;
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    return current;
}

namespace
{
// Writes a node's line before those of its children, two spaces per level, so depth 2 is indented
// by four.
void Dump(const TypeTree& node, int depth, std::string& out)
{
    out += std::string(size_t(depth) * 2, ' ');
    out += Format("%s %s (%d) index %d%s flags 0x%x version %d offset %d\n", node.m_Type.c_str(), node.m_Name.c_str(),
                  node.m_ByteSize, node.m_Index, node.m_IsArray ? " array" : "", node.m_MetaFlag, node.m_Version,
                  node.m_ByteOffset);
    for (const auto& child : node.m_Children)
        Dump(*child, depth + 1, out);
}
} // namespace

std::string TypeTreeToString(const TypeTree& node)
{
    std::string out;
    Dump(node, 0, out);
    return out;
}
