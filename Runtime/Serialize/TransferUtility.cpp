/*
 * Runs the serialization visitors over whole objects in memory. Writing and reading go through a
 * byte vector without a header, and copying joins the two: write the source, read into the
 * destination, then awaken it. Reference collection uses the remap visitor, which hands each
 * reference to a functor that recurses into the object behind it.
 */
#include "Runtime/Serialize/TransferUtility.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctionTable.h"
#include "Runtime/Utilities/LogAssert.h"

void GenerateTypeTree(Object& object, TypeTree& tree, int options)
{
    // The visitor builds its root in this node and appends children, so children of an earlier run
    // would otherwise remain. If the class has no transfer function, the tree stays in this fresh
    // state.
    tree.Reset();
    RTTI* rtti = Object::ClassIDToRTTI(object.GetClassIDVirtual());
    TypeTreeTransfer transfer(tree, options, &object, rtti ? rtti->size : 0);
    TransferObjectTypeTree(object, transfer);
}

void WriteObjectToVector(Object& object, dynamic_array<uint8_t>& bytes, int options)
{
    bytes.clear();
    MemoryCacheWriter writer(bytes);
    size_t position;
    bool completed;
    {
        BinaryWriteTransfer transfer(writer, options);
        TransferObjectWrite(object, transfer);
        // Taken before completion so it can be checked against the vector's final length: a stream
        // of 12 bytes must leave exactly 12 in the vector.
        position = transfer.GetCache().GetPosition();
        completed = transfer.CompleteWriting();
    }
    if (!completed || position != bytes.size())
        ErrorString("Error while writing serialized data.");
}

bool ReadObjectFromVector(Object& object, const dynamic_array<uint8_t>& bytes, int options)
{
    MemoryCacheReader reader(bytes);
    BinaryReadTransfer transfer(reader, 0, bytes.size(), options);
    TransferObjectRead(object, transfer);
    bool failed = transfer.HasFailed();
    size_t end = transfer.End();
    // Catches a read that ran past the data: with 12 bytes, an end of 16 fails, while an end of 8
    // passes and the rest is ignored. A failure already flagged gets no second message.
    if (!failed && end > bytes.size())
    {
        ErrorString("Error while reading serialized data.");
        failed = true;
    }
    return !failed;
}

// Returns the ID unchanged on every path, since it only gathers. Weak references and IDs that
// resolve to no object are left out of the set.
int IDCollectorFunctor::GenerateInstanceID(int instanceID, int metaFlags)
{
    if (!(metaFlags & kStrongPPtrMask))
        return instanceID;
    Object* object = PPtr<Object>::Resolve(instanceID);
    if (!object)
        return instanceID;
    // Inserting before descending ends cycles: for A -> B -> A, the second visit to A finds it
    // present and returns. IDs in the set beforehand are likewise not walked, so start with an
    // empty set to get everything reachable.
    if (!m_Output.insert(instanceID).second)
        return instanceID;
    RemapPPtrTransfer transfer(0, false);
    transfer.SetGenerateIDFunctor(this);
    TransferObjectRemap(*object, transfer);
    return instanceID;
}

void CollectPPtrs(Object& object, std::set<int>& collected)
{
    IDCollectorFunctor collector(collected);
    // The root is passed as if a strong reference pointed to it, so it is collected by the same
    // path as the rest.
    collector.GenerateInstanceID(object.GetInstanceID(), kStrongPPtrMask);
}

void CopySerializedObject(Object& source, Object& destination)
{
    if (source.GetClassIDVirtual() != destination.GetClassIDVirtual())
    {
        ErrorString("Source and Destination Types do not match");
        return;
    }
    // Script components can share a class ID yet have different fields, so their type trees are
    // compared before the destination is touched.
    if (source.IsScriptComponent())
    {
        TypeTree sourceTree, destinationTree;
        GenerateTypeTree(source, sourceTree, kObjectCopyTransferFlag);
        GenerateTypeTree(destination, destinationTree, kObjectCopyTransferFlag);
        if (!IsEqualTypeTree(sourceTree, destinationTree))
        {
            ErrorString("Source and Destination Types do not match");
            return;
        }
    }
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToVector(source, bytes, kObjectCopyTransferFlag);
    ReadObjectFromVector(destination, bytes, kObjectCopyTransferFlag);
    destination.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}
