// Object-level helpers over the visitors: type trees, header-less byte copies of an object,
// reference collection and copying one object's state onto another.
#pragma once

#include <set>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/GenerateIDFunctor.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/dynamic_array.h"

void GenerateTypeTree(Object& object, TypeTree& tree, int options);
// The object's stream without any header into bytes (cleared first).
void WriteObjectToVector(Object& object, dynamic_array<uint8_t>& bytes, int options);
// Reads the object back; false (with one logged error) when the data ran out or was corrupt.
bool ReadObjectFromVector(Object& object, const dynamic_array<uint8_t>& bytes, int options);
// Adds the object and everything reachable from it through strong references.
void CollectPPtrs(Object& object, std::set<int>& collected);
// Copies the source's serialised state onto a destination of the same class.
void CopySerializedObject(Object& source, Object& destination);

// Collects the instance IDs reachable through strong references (meta flag 0x40).
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(std::set<int>& output) : m_Output(output) {}
    int GenerateInstanceID(int instanceID, int metaFlags) override;

private:
    std::set<int>& m_Output;
};
