#include "Runtime/BaseClasses/Transform.h"

#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const float kScaleTypeTolerance = 9.9999997e-5f;
const float kMinQuaternionLength = 0.00001f;
const float kDegreesToRadians = 0.017453294f;
const float kRadiansToDegrees = 57.295776f;

// Shared by every Find call, so that a path that leads back into itself ("/" restarts at the
// roots) ends after a bounded number of levels.
int gFindNesting = 0;

struct FindNestingScope
{
    FindNestingScope() { ++gFindNesting; }
    ~FindNestingScope() { --gFindNesting; }
};

Quaternionf NormalizeOrIdentity(const Quaternionf& q)
{
    float length = Magnitude(q);
    // Also catches NaN lengths, which fail every comparison.
    if (!(length >= kMinQuaternionLength))
        return Quaternionf::identity();
    return q / length;
}

// An infinity or a NaN has every exponent bit set.
float ZeroIfNotFinite(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return (bits & 0x7F800000u) == 0x7F800000u ? 0.0f : value;
}

// The transform of a loop of parents to cut, when the parent chain above t runs into one (Floyd's
// cycle search): t itself when it lies on the loop, else the node where the search met. Null when
// the chain ends at a root.
Transform* FindParentLoopMember(Transform* t)
{
    Transform* slow = t;
    Transform* fast = t;
    for (;;)
    {
        fast = fast->GetParent();
        if (!fast)
            return nullptr;
        fast = fast->GetParent();
        if (!fast)
            return nullptr;
        slow = slow->GetParent();
        if (slow == fast)
            break;
    }
    Transform* member = slow;
    do
    {
        if (member == t)
            return t;
        member = member->GetParent();
    } while (member != slow);
    return slow;
}

bool NameEqualsSegment(const char* name, const char* segment, size_t length)
{
    return std::strlen(name) == length && std::strncmp(name, segment, length) == 0;
}
} // namespace

Transform::Transform(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), m_LocalPosition(0.0f, 0.0f, 0.0f), m_LocalScale(0.0f, 0.0f, 0.0f), worldMatrixType(0),
      worldMatrixValid(0), hasChanged(0), scaleType(0), changeMessageMask(0), m_Children(kMemTransform)
{
}

Transform::~Transform()
{
    // Unlinking belongs to the destruction of game objects, which calls RemoveFromParent first.
}

// ---------------------------------------------------------------------------------------------
// Local pose

int Transform::ClassifyScale(const Vector3f& s)
{
    if (std::fabs(s.x - s.y) >= kScaleTypeTolerance || std::fabs(s.y - s.z) >= kScaleTypeTolerance)
        return s.x * s.y * s.z < 0.0f ? (kNonUniformScaleTransform | kOddNegativeScaleTransform) : kNonUniformScaleTransform;
    if (std::fabs(s.x - 1.0f) < kScaleTypeTolerance)
        return kNoScaleTransform;
    // A negative uniform scale mirrors, and is treated as non-uniform by the graphics device.
    return s.x < 0.0f ? (kNonUniformScaleTransform | kOddNegativeScaleTransform) : kUniformScaleTransform;
}

void Transform::UpdateScaleType()
{
    scaleType = uint8_t(ClassifyScale(m_LocalScale));
}

void Transform::SetLocalPoseWithoutNotification(const Vector3f* position, const Quaternionf* rotation, const Vector3f* scale)
{
    if (position)
        m_LocalPosition = *position;
    if (rotation)
        m_LocalRotation = NormalizeOrIdentity(*rotation);
    if (scale)
    {
        m_LocalScale = *scale;
        UpdateScaleType();
    }
}

void Transform::SetLocalPosition(const Vector3f& position)
{
    m_LocalPosition = position;
    SendTransformChanged(kPositionChanged);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    m_LocalRotation = NormalizeOrIdentity(rotation);
    SendTransformChanged(kRotationChanged);
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    m_LocalScale = scale;
    UpdateScaleType();
    SendTransformChanged(kPositionRotationAndScaleChanged);
}

void Transform::SetLocalEulerAngles(const Vector3f& degrees)
{
    SetLocalRotation(EulerToQuaternion(degrees * kDegreesToRadians));
}

Vector3f Transform::GetLocalEulerAngles() const
{
    return QuaternionToEuler(NormalizeOrIdentity(m_LocalRotation)) * kRadiansToDegrees;
}

// ---------------------------------------------------------------------------------------------
// Hierarchy

bool Transform::SetParent(Transform* newParent, int options)
{
    GameObject* gameObject = GetGameObject();
    GameObject* newParentGameObject = newParent ? newParent->GetGameObject() : nullptr;
    if ((gameObject && gameObject->IsDestroying()) || (newParentGameObject && newParentGameObject->IsDestroying()))
        return false;

    Transform* oldParent = GetParent();
    GameObject* oldParentGameObject = oldParent ? oldParent->GetGameObject() : nullptr;
    if ((oldParentGameObject && oldParentGameObject->IsActivating()) ||
        (newParentGameObject && newParentGameObject->IsActivating()))
    {
        ErrorStringObject("Cannot change GameObject hierarchy while activating or deactivating the parent.", GetInstanceID());
        return false;
    }

    // A transform may not become its own ancestor.
    for (Transform* ancestor = newParent; ancestor; ancestor = ancestor->GetParent())
        if (ancestor == this)
            return false;

    Vector3f worldPosition = GetPosition();
    Quaternionf worldRotation = GetRotation();
    Matrix3x3f worldRotationAndScale = GetWorldRotationAndScale();

    RemoveFromParent();
    if (newParent)
        newParent->m_Children.push_back(TransformRef(this));
    m_Father = newParent;

    if (options & kWorldPositionStays)
    {
        SetRotation(worldRotation);
        SetPosition(worldPosition);
        SetWorldRotationAndScale(worldRotationAndScale);
        SendTransformChanged(kParentingChanged);
    }
    else
    {
        SendTransformChanged(kEverythingChanged);
    }
    MarkHierarchyChanged();
    return true;
}

void Transform::RemoveFromParent()
{
    Transform* parent = GetParent();
    if (!parent)
        return;
    TransformComList& siblings = parent->m_Children;
    if (siblings.empty())
        return;
    if (siblings.back().Get() == this)
    {
        siblings.pop_back();
        return;
    }
    for (size_t i = 0; i < siblings.size(); ++i)
    {
        if (siblings[i].Get() == this)
        {
            siblings.erase(siblings.begin() + i);
            return;
        }
    }
}

Transform* Transform::GetRoot()
{
    Transform* root = this;
    while (Transform* parent = root->GetParent())
        root = parent;
    return root;
}

bool Transform::IsChildOf(const Transform* other) const
{
    if (!other)
        return false;
    for (const Transform* t = this; t; t = t->GetParent())
        if (t == other)
            return true;
    return false;
}

int Transform::GetDepth() const
{
    int depth = 0;
    for (const Transform* t = GetParent(); t; t = t->GetParent())
        ++depth;
    return depth;
}

Transform* Transform::Find(const char* path)
{
    FindNestingScope nesting;
    if (gFindNesting > kMaxFindNesting || !path)
        return nullptr;

    if (path[0] == '/')
        return FindGameObjectByPath(path);

    const char* slash = std::strchr(path, '/');
    size_t segmentLength = slash ? size_t(slash - path) : std::strlen(path);
    const char* rest = slash ? slash + 1 : nullptr;

    if (segmentLength == 2 && path[0] == '.' && path[1] == '.')
    {
        Transform* parent = GetParent();
        if (!rest || !parent)
            return parent;
        return parent->Find(rest);
    }

    // By index: a lookup never changes the hierarchy, but a resolved child may fail to load.
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        Transform* child = m_Children[i].Get();
        if (!child || !NameEqualsSegment(child->GetName(), path, segmentLength))
            continue;
        if (!rest)
            return child;
        // A later sibling of the same name may hold the rest of the path.
        if (Transform* found = child->Find(rest))
            return found;
    }
    return nullptr;
}

void Transform::BroadcastMessageAny(const MessageIdentifier& message, MessageData& data)
{
    if (GameObject* gameObject = GetGameObject())
        gameObject->SendMessageAny(message, data);
    // Handlers may change the hierarchy: go by index and re-read the size.
    for (size_t i = 0; i < m_Children.size(); ++i)
        if (Transform* child = m_Children[i].Get())
            child->BroadcastMessageAny(message, data);
}

Transform* FindGameObjectByPath(const char* path)
{
    if (!path)
        return nullptr;
    bool absolute = path[0] == '/';
    if (absolute)
        ++path;
    if (path[0] == '\0')
        return nullptr;

    const char* slash = std::strchr(path, '/');
    size_t segmentLength = slash ? size_t(slash - path) : std::strlen(path);
    const char* rest = (slash && slash[1] != '\0') ? slash + 1 : nullptr;

    ActiveGameObjectLists* lists = GetActiveGameObjectLists();
    if (!lists)
        return nullptr;
    GameObjectListNode* heads[2] = {&lists->tagged, &lists->untagged};
    for (GameObjectListNode* head : heads)
    {
        for (GameObjectListNode* node = head->next; node && node != head; node = node->next)
        {
            GameObject* gameObject = node->owner;
            if (!gameObject || !NameEqualsSegment(gameObject->GetName(), path, segmentLength))
                continue;
            Transform* transform = gameObject->QueryComponent<Transform>();
            if (!transform || (absolute && transform->GetParent()))
                continue;
            if (!rest)
            {
                if (gameObject->IsActive())
                    return transform;
                continue;
            }
            Transform* found = transform->Find(rest);
            GameObject* foundGameObject = found ? found->GetGameObject() : nullptr;
            if (foundGameObject && foundGameObject->IsActive())
                return found;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Notification

void Transform::SendTransformChanged(int changeFlags)
{
    // Pre-order over the whole subtree. The last child of each transform is handled by looping
    // rather than recursing, so that a long chain costs no stack; every other child recurses.
    for (Transform* t = this;; changeFlags |= kPositionChanged)
    {
        t->worldMatrixValid = 0;
        t->hasChanged = 1;

        if (t->changeMessageMask != 0 || (changeFlags & kParentingChanged))
        {
            if (GameObject* gameObject = t->GetGameObject())
            {
                if (t->changeMessageMask != 0)
                {
                    MessageData data;
                    data.SetInt(changeFlags);
                    gameObject->SendMessageAny(kOnTransformChanged, data);
                }
                // A new parent can change whether the hierarchy is active.
                if (changeFlags & kParentingChanged)
                    gameObject->TransformParentHasChanged();
            }
        }

        // By index, re-reading the size: handlers may change the hierarchy while it is walked.
        Transform* last = nullptr;
        for (size_t i = 0; i < t->m_Children.size(); ++i)
        {
            Transform* child = t->m_Children[i].Get();
            if (!child)
                continue;
            if (i + 1 == t->m_Children.size())
                last = child;
            else
                child->SendTransformChanged(changeFlags | kPositionChanged);
        }
        if (!last)
            return;
        t = last;
    }
}

void Transform::MarkHierarchyChanged()
{
    for (Transform* t = this;;)
    {
        t->worldMatrixValid = 0;
        t->hasChanged = 1;
        Transform* last = nullptr;
        for (size_t i = 0; i < t->m_Children.size(); ++i)
        {
            Transform* child = t->m_Children[i].Get();
            if (!child)
                continue;
            if (i + 1 == t->m_Children.size())
                last = child;
            else
                child->MarkHierarchyChanged();
        }
        if (!last)
            return;
        t = last;
    }
}

uint32_t Transform::GetSupportedMessages()
{
    GameObject* gameObject = GetGameObject();
    return gameObject && gameObject->WillHandleMessage(kOnTransformChanged) ? kSupportsTransformChanged : 0;
}

void Transform::SupportedMessagesDidChange(int mask)
{
    changeMessageMask = uint8_t(mask & kSupportsTransformChanged);
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void Transform::Reset()
{
    Super::Reset();
    m_LocalRotation = Quaternionf::identity();
    m_LocalPosition = Vector3f(0.0f, 0.0f, 0.0f);
    m_LocalScale = Vector3f(1.0f, 1.0f, 1.0f);
    UpdateScaleType();
    worldMatrixValid = 0;
    hasChanged = 1;
    if (!m_GameObject.IsNull())
        SendTransformChanged(kEverythingChanged);
}

void Transform::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    MarkHierarchyChanged();
    if (mode & 1)
        return;
    UpdateScaleType();
    SendTransformChanged(kPositionRotationAndScaleChanged);
}

void Transform::CheckConsistency()
{
    Super::CheckConsistency();

    for (int i = 0; i < 4; ++i)
        m_LocalRotation[i] = ZeroIfNotFinite(m_LocalRotation[i]);
    for (int i = 0; i < 3; ++i)
    {
        m_LocalPosition[i] = ZeroIfNotFinite(m_LocalPosition[i]);
        m_LocalScale[i] = ZeroIfNotFinite(m_LocalScale[i]);
    }
    m_LocalRotation = NormalizeOrIdentity(m_LocalRotation);

    // A damaged file can link parents into a loop, which every walk up or down the hierarchy would
    // follow forever: cut the loop by making one of its members a root.
    if (Transform* loopMember = FindParentLoopMember(this))
    {
        ErrorStringObject("CheckConsistency: Transform is its own ancestor. Making it a root", loopMember->GetInstanceID());
        loopMember->RemoveFromParent();
        loopMember->m_Father = nullptr;
    }

    if (Transform* parent = GetParent())
    {
        bool listed = false;
        for (size_t i = 0; i < parent->m_Children.size() && !listed; ++i)
            listed = parent->m_Children[i].Get() == this;
        if (!listed)
            parent->m_Children.push_back(TransformRef(this));
    }

    // The children must mirror the parent links exactly; a listed child whose parent is another
    // transform, or none, would be walked as a child while it counts itself elsewhere (and two
    // transforms listing each other would be walked forever).
    for (size_t i = 0; i < m_Children.size();)
    {
        Transform* child = m_Children[i].Get();
        if (!child)
        {
            ErrorStringObject("CheckConsistency: Transform child can't be loaded", GetInstanceID());
            m_Children.erase(m_Children.begin() + i);
            continue;
        }
        if (child->GetParent() != this)
        {
            ErrorStringObject("CheckConsistency: Transform child has another parent", child->GetInstanceID());
            m_Children.erase(m_Children.begin() + i);
            continue;
        }
        ++i;
    }
}
