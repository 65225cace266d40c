// One node per serialized field of a class, built by the type-tree visitor: names, type names,
// byte sizes (-1 when variable), pre-order index, flags, version and where the field lay.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TypeTree
{
public:
    TypeTree() {}
    TypeTree(const TypeTree& other) { *this = other; }
    // Deep copy; every copied child's father is the node that holds it.
    TypeTree& operator=(const TypeTree& other);

    // Appends a fresh child whose father is this node.
    TypeTree& AddChild();
    // Back to a fresh node.
    void Reset() { *this = TypeTree(); }

    std::vector<std::unique_ptr<TypeTree>> m_Children;
    TypeTree* m_Father = nullptr;
    std::string m_Type;
    std::string m_Name;
    int32_t m_ByteSize = -1;
    int32_t m_Index = -1;
    int32_t m_IsArray = 0;
    int32_t m_Version = 1;
    uint32_t m_MetaFlag = 0;
    int32_t m_ByteOffset = -1;
    void* m_DirectPtr = nullptr;
};

// Equal when byte size, name, type name and version agree, the aligned flag (0x4000) agrees and
// the children are equal pairwise.
bool IsEqualTypeTree(const TypeTree& lhs, const TypeTree& rhs);
// A descendant by a dot-separated path of exact field names, or null.
const TypeTree* FindTypeTreeNodeByPath(const TypeTree& node, const std::string& path);
// Indented one-line-per-node dump, for messages and tests.
std::string TypeTreeToString(const TypeTree& node);
