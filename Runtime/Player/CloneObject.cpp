/*
 * Copies objects in passes over one table that pairs each source's instance ID with its copy's.
 * Blank copies are produced first, so every pair is known before any data moves; then each source
 * is written to memory and read back into its copy, and last the references inside the copies are
 * remapped through the table. CloneObject and InstantiateObject name and place the result after
 * that, and only then awaken the whole set.
 */
#include "Runtime/Player/CloneObject.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/LoadedObjectActivationQueue.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Player/BlockMemoryCacheWriter.h"
#include "Runtime/Player/TempRemapTable.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/GenerateIDFunctor.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/BaseClasses/TransferDefines.h"
#include "Runtime/Serialize/TransferFunctionTable.h"

namespace
{
const int kTransformClassID = 4;

// Redirects references to sources of the table to their copies; others stay.
class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    // Holds the table by reference, so the table must outlive the functor.
    explicit RemapFunctorTempRemapTable(const TempRemapTable& table) : m_Table(table) {}
    int GenerateInstanceID(int instanceID, int) override
    {
        int copy = m_Table.Find(instanceID);
        // Find gives 0 for an ID that is not a source in the table. Such a reference keeps its old
        // target, which is how a copy goes on sharing objects outside the set with its source.
        return copy != 0 ? copy : instanceID;
    }

private:
    const TempRemapTable& m_Table;
};

Object* ProduceClone(Object& source)
{
    // A script component (class 114) gets its script instance when its copy is read.
    return Object::Produce(source.GetClassIDVirtual(), 0, kMemBaseObject, kCreateObjectDefault);
}

// The copy's hierarchy skeleton: GameObjects, their components in order and the children links.
// Returns the copy's Transform, or null without one.
Transform* ProduceHierarchyClones(GameObject& gameObject, Transform* transform, TempRemapTable& table)
{
    // Only blank objects and links are made here; field values arrive later, when
    // CloneWithRemapTable reads each source's data into its copy.
    GameObject* copy = static_cast<GameObject*>(
        Object::Produce(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    table.Insert(gameObject.GetInstanceID(), copy->GetInstanceID());

    GameObject::Container& sourceComponents = gameObject.GetComponentContainerInternal();
    GameObject::Container& copyComponents = copy->GetComponentContainerInternal();
    // Sized to the source's list up front, so copies keep the same indices as their sources. A
    // component that does not resolve is skipped and leaves its entry as resize made it, without
    // moving the ones after it.
    copyComponents.resize(sourceComponents.size());
    for (size_t i = 0; i < sourceComponents.size(); ++i)
    {
        Component* component = sourceComponents[i].component.Get();
        if (!component)
            continue;
        Component* componentCopy = static_cast<Component*>(ProduceClone(*component));
        copyComponents[i].classID = sourceComponents[i].classID;
        copyComponents[i].component = componentCopy;
        componentCopy->SetGameObjectInternal(copy);
        table.Insert(component->GetInstanceID(), componentCopy->GetInstanceID());
    }
    if (!transform)
        return nullptr;

    // The loop above has already copied the Transform along with the other components, so it is
    // looked up on the copy here, not produced a second time.
    Transform* transformCopy = static_cast<Transform*>(copy->QueryComponentExactClassID(kTransformClassID));
    if (!transformCopy)
        return nullptr;
    Transform::TransformComList& children = transformCopy->GetChildrenInternal();
    children.resize(size_t(transform->GetChildrenCount()));
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
    {
        Transform* child = transform->GetChild(i);
        GameObject* childObject = child ? child->GetGameObject() : nullptr;
        // A child without a GameObject is not copied, and its slot stays as resize left it.
        if (!childObject)
            continue;
        // Recursion goes depth first and adds the child's whole subtree to the same table. The
        // parent link is set on the way back, so both directions of the link exist before any data
        // is read.
        Transform* childCopy = ProduceHierarchyClones(*childObject, child, table);
        if (childCopy)
            childCopy->SetParentInternal(transformCopy);
        children[size_t(i)] = childCopy;
    }
    return transformCopy;
}

// Fills the table with the source's set. A component stands for its GameObject, so cloning one
// copies its sibling components and the children below as well, but no parent. A component without
// a GameObject is copied alone, like any other object.
void ProduceCloneSet(Object& source, TempRemapTable& table)
{
    table.Reserve(64);
    GameObject* gameObject = dynamic_pptr_cast<GameObject>(&source);
    if (!gameObject)
        if (Component* component = dynamic_pptr_cast<Component>(&source))
            gameObject = component->GetGameObject();
    if (gameObject)
    {
        ProduceHierarchyClones(*gameObject,
                               static_cast<Transform*>(gameObject->QueryComponentExactClassID(kTransformClassID)), table);
        return;
    }
    Object* copy = ProduceClone(source);
    table.Insert(source.GetInstanceID(), copy->GetInstanceID());
}

// Accepts either kind of copy that has a hierarchy, a GameObject or a component on one; null for
// other objects and for a GameObject without a Transform.
Transform* RootTransformOf(Object& copy)
{
    GameObject* gameObject = dynamic_pptr_cast<GameObject>(&copy);
    if (!gameObject)
        if (Component* component = dynamic_pptr_cast<Component>(&copy))
            gameObject = component->GetGameObject();
    return gameObject ? static_cast<Transform*>(gameObject->QueryComponentExactClassID(kTransformClassID)) : nullptr;
}

// The returned copy carries the suffix; for a component the name is its GameObject's.
void AppendCloneSuffix(Object& copy)
{
    copy.SetName((std::string(copy.GetName()) + "(Clone)").c_str());
}

void DestroyDelayedCall(Object* object, void*)
{
    DestroyObjectHighLevel(object, false);
}
} // namespace

// The caller passes in the table and needs it again afterwards: the copies returned here are
// filled and remapped but not awakened, and AwakeClones finds them through the same pairs.
Object* CloneWithRemapTable(Object& source, TempRemapTable& table)
{
    ProduceCloneSet(source, table);
    // One writer serves all pairs in turn, each write replacing the previous object's bytes, so a
    // source must be read into its copy before the next one is written.
    BlockMemoryCacheWriter writer(kMemSerializationTemp);
    RemapFunctorTempRemapTable functor(table);
    RemapPPtrTransfer remap(TransferOptionCloning, true);
    remap.SetGenerateIDFunctor(&functor);

    // Every copy is read before any is remapped: a script's reference to another script of the
    // set is redirected to that copy's managed instance, which exists only once the copy has been
    // read. The pairs run in the order of the sources' IDs, which says nothing about who refers to
    // whom (a resource's IDs grow in the order its objects were first named, so a root script
    // comes before the child scripts it refers to).
    for (const TempRemapTable::Pair& pair : table.GetPairs())
    {
        Object* original = FindObjectInIDMap(pair.first);
        Object* copy = FindObjectInIDMap(pair.second);
        if (!original || !copy)
            continue;
        size_t byteCount = 0;
        {
            BinaryWriteTransfer write(writer, TransferOptionCloning);
            TransferObjectWrite(*original, write);
            write.CompleteWriting();
            // The stream length is set by CompleteWriting, so it is taken only after that call.
            // The reader needs the exact count because the last block is usually only partly
            // filled.
            byteCount = writer.GetStreamLength();
        }
        MemoryCacherReadBlocks blocks(writer.GetBlocks(), byteCount, BlockMemoryCacheWriter::kBlockSize);
        {
            BinaryReadTransfer read(blocks, 0, byteCount, TransferOptionCloning);
            TransferObjectRead(*copy, read);
            read.End();
        }
    }
    for (const TempRemapTable::Pair& pair : table.GetPairs())
        if (FindObjectInIDMap(pair.first))
            if (Object* copy = FindObjectInIDMap(pair.second))
                TransferObjectRemap(*copy, remap);
    // For a component source this is the copy of that component, not of its GameObject, since the
    // lookup uses the source's own ID.
    return FindObjectInIDMap(table.Find(source.GetInstanceID()));
}

// The whole set is queued before AwakeAll runs, so awakening starts with every resolvable copy
// already registered. Hide flags are set to 0 first, whatever value the copy held.
void AwakeClones(TempRemapTable& table)
{
    LoadedObjectActivationQueue queue(kMemSerializationTemp);
    queue.Reserve(table.size());
    for (const TempRemapTable::Pair& pair : table.GetPairs())
        if (Object* copy = FindObjectInIDMap(pair.second))
        {
            copy->SetHideFlags(0);
            queue.Add(*copy);
        }
    queue.AwakeAll(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

Object* CloneObject(Object& source)
{
    TempRemapTable table;
    Object* copy = CloneWithRemapTable(source, table);
    if (copy)
        AppendCloneSuffix(*copy);
    // Comes after the renaming, so code that runs during the awakening already sees the final
    // name.
    AwakeClones(table);
    return copy;
}

Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation)
{
    TempRemapTable table;
    Object* copy = CloneWithRemapTable(source, table);
    if (copy)
    {
        AppendCloneSuffix(*copy);
        // The copy may be a component, so the pose goes to the Transform of its GameObject.
        // Objects without one ignore the position and rotation.
        if (Transform* root = RootTransformOf(*copy))
        {
            root->SetPosition(position);
            root->SetRotation(rotation);
        }
    }
    AwakeClones(table);
    return copy;
}

void DestroyObjectDelayed(Object* object, float delay)
{
    CallDelayed(&DestroyDelayedCall, PPtr<Object>(object), delay, nullptr, 0.0f, nullptr,
                DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate);
}
