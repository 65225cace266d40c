// The world-space side of Transform: poses carried up the parent chain, the cached local-to-world
// matrix and the setters that turn world values into local ones.
#include "Runtime/BaseClasses/Transform.h"

#include <cmath>

namespace
{
// The first two limits are compared with a length or a scale factor, the third with a squared
// length, so an axis shorter than about 0.0032 counts as zero.
const float kMinQuaternionLength = 0.00001f;
const float kMinScale = 0.00001f;
const float kMinAxisSqrLength = 0.00001f;

Quaternionf NormalizeOrIdentity(const Quaternionf& q)
{
    float length = Magnitude(q);
    // The negated comparison also catches a NaN length, which fails each ordered test; dividing by
    // it would spread NaN to the stored rotation.
    if (!(length >= kMinQuaternionLength))
        return Quaternionf::identity();
    return q / length;
}

Matrix3x3f RotationMatrix(const Quaternionf& q)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(q, m);
    return m;
}

// R(q) * diag(s).
Matrix3x3f RotationAndScaleMatrix(const Quaternionf& q, const Vector3f& s)
{
    Matrix3x3f m = RotationMatrix(q);
    // Scaling whole columns applies the scale before the rotation, the same order in which
    // TransformPoint treats a point.
    for (int row = 0; row < 3; ++row)
    {
        m.Get(row, 0) *= s.x;
        m.Get(row, 1) *= s.y;
        m.Get(row, 2) *= s.z;
    }
    return m;
}

float SafeInverseScale(float s)
{
    // Returning 0 for a tiny factor keeps the inverse matrix finite: 0.5 gives 2, while 0 gives 0
    // and flattens that axis.
    return std::fabs(s) > kMinScale ? 1.0f / s : 0.0f;
}

// A zero scale maps onto a plane instead of producing infinities.
float DivideByScale(float value, float s)
{
    return std::fabs(s) > kMinScale ? value / s : 0.0f;
}

// Bits 1 and 2 accumulate by OR, bit 4 by exclusive OR.
int AccumulateScaleType(int bits, int scaleType)
{
    // Two mirroring levels cancel: type 6 on top of 0 gives 6, and another 6 gives (6 | 2) ^ 4 =
    // 2, non-uniform but no longer mirrored.
    return (bits | (scaleType & 3)) ^ (scaleType & 4);
}

// Non-uniform wins over uniform, so a chain mixing both, bits 3, ends as 2. Bit 4 passes through
// untouched.
int FinishTransformType(int bits)
{
    return (bits & Transform::kNonUniformScaleTransform) ? (bits & ~Transform::kUniformScaleTransform) : bits;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// World values

Vector3f Transform::GetPosition() const
{
    // The value starts in the parent's space, and each step up applies that ancestor's scale,
    // rotation and translation in turn. A local (1, 0, 0) under a root at (10, 0, 0) with scale 2
    // and no rotation gives (12, 0, 0). The cached matrix is not consulted.
    Vector3f position = m_LocalPosition;
    for (const Transform* a = GetParent(); a; a = a->GetParent())
        position = a->m_LocalPosition + RotateVectorByQuat(a->m_LocalRotation, Scale(a->m_LocalScale, position));
    return position;
}

Quaternionf Transform::GetRotation() const
{
    // Ancestors multiply from the left, giving root * ... * parent * local. Scale plays no part,
    // so a mirroring ancestor does not alter the result, and nothing is renormalized on the way.
    Quaternionf rotation = m_LocalRotation;
    for (const Transform* a = GetParent(); a; a = a->GetParent())
        rotation = a->m_LocalRotation * rotation;
    return rotation;
}

void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    position = m_LocalPosition;
    rotation = m_LocalRotation;
    for (const Transform* a = GetParent(); a; a = a->GetParent())
    {
        position = a->m_LocalPosition + RotateVectorByQuat(a->m_LocalRotation, Scale(a->m_LocalScale, position));
        rotation = a->m_LocalRotation * rotation;
    }
}

int Transform::GetPositionAndRotationWithTransformType(Vector3f& position, Quaternionf& rotation) const
{
    position = m_LocalPosition;
    rotation = m_LocalRotation;
    // Seeding with this transform's own type and folding in the ancestors during the same walk
    // yields the mirror parity directly, without the second walk CombineTransformType makes.
    int bits = AccumulateScaleType(0, scaleType);
    for (const Transform* a = GetParent(); a; a = a->GetParent())
    {
        position = a->m_LocalPosition + RotateVectorByQuat(a->m_LocalRotation, Scale(a->m_LocalScale, position));
        rotation = a->m_LocalRotation * rotation;
        bits = AccumulateScaleType(bits, a->scaleType);
    }
    return FinishTransformType(bits);
}

Matrix3x3f Transform::GetWorldRotationAndScale() const
{
    // The full 3x3 product is kept because a rotated child under a non-uniform scale is sheared,
    // which a quaternion and a scale vector cannot express.
    Matrix3x3f result = RotationAndScaleMatrix(m_LocalRotation, m_LocalScale);
    for (const Transform* a = GetParent(); a; a = a->GetParent())
        result = RotationAndScaleMatrix(a->m_LocalRotation, a->m_LocalScale) * result;
    return result;
}

Matrix3x3f Transform::GetWorldScaleMatrix() const
{
    // Undoes the world rotation on the left, leaving scale plus any shear off the diagonal. The
    // conjugate stands in for the inverse, which holds for unit rotations.
    return RotationMatrix(Conjugate(GetRotation())) * GetWorldRotationAndScale();
}

Vector3f Transform::GetLossyScale() const
{
    Matrix3x3f m = GetWorldScaleMatrix();
    // Dropping the off-diagonal terms loses shear. A child turned 90 degrees about z under a
    // parent scaled (2, 1, 1) reports (1, 2, 1), since its y axis lies along the parent's x.
    return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
}

int Transform::CombineTransformType(int bits, const Transform* transform)
{
    // Callers pass types merged by OR, which cannot count mirrors, so a set bit 4 is replaced by
    // the parity of the real chain. With two mirroring levels of type 6 the OR gives 6 and the
    // parity 0, so the result is 2. A clear bit 4 needs no walk.
    if (bits & kOddNegativeScaleTransform)
    {
        int parity = 0;
        for (const Transform* t = transform; t; t = t->GetParent())
            parity ^= t->scaleType & kOddNegativeScaleTransform;
        bits = (bits & ~kOddNegativeScaleTransform) | parity;
    }
    return FinishTransformType(bits);
}

// ---------------------------------------------------------------------------------------------
// Matrices

int Transform::CalculateLocalMatrix(Matrix4x4f& matrix) const
{
    // Unit scale skips the column scaling.
    if (scaleType == kNoScaleTransform)
        matrix.SetTR(m_LocalPosition, m_LocalRotation);
    else
        matrix.SetTRS(m_LocalPosition, m_LocalRotation, m_LocalScale);
    // The branch above relies on scaleType matching m_LocalScale: a stale 0 would leave the scale
    // out of the matrix.
    return scaleType;
}

int Transform::CalculateTransformMatrix(Matrix4x4f& matrix)
{
    if (worldMatrixValid)
    {
        CopyMatrix4x4(worldMatrixCache.GetPtr(), matrix.GetPtr());
        return worldMatrixType;
    }

    // Collect the uncached tail of the chain without recursion; a deeper chain hands its upper
    // part to the iterative routine, which caches its result on the first ancestor left over.
    Transform* stack[kTransformMatrixStackSize];
    int count = 0;
    const Matrix4x4f* start = nullptr; // the cached matrix the tail starts from; null at a root
    int startType = 0;
    int bits = 0;
    for (Transform* t = this;;)
    {
        // Index 0 is this transform and higher indices lie nearer the root, so the loop below can
        // run backwards from parent to child.
        stack[count++] = t;
        Transform* parent = t->GetParent();
        if (!parent)
            break;
        // A valid cache already covers everything above that ancestor, so the climb can end here.
        // The pointer stays usable because the loop below writes just to transforms under it.
        if (parent->worldMatrixValid)
        {
            start = &parent->worldMatrixCache;
            startType = parent->worldMatrixType;
            break;
        }
        // Tested after the root and cache checks, so a chain of exactly 31 still fits. With 40
        // uncached transforms the stack takes this one and 30 ancestors, and the iterative routine
        // covers the remaining 9.
        if (count == kTransformMatrixStackSize)
        {
            // The iterative routine leaves its result in the ancestor's own cache.
            Matrix4x4f ancestorMatrix;
            // The returned bits merely seed the OR below; the mirror parity is worked out again
            // for each stacked entry.
            bits = parent->CalculateTransformMatrixIterative(ancestorMatrix);
            start = &parent->worldMatrixCache;
            startType = parent->worldMatrixType;
            break;
        }
        t = parent;
    }

    Matrix4x4f local;
    // Top-down order gives each entry its parent's finished matrix. Every entry's result is
    // cached, so a sibling asked later can start from the shared parent.
    for (int i = count - 1; i >= 0; --i)
    {
        Transform* entry = stack[i];
        int entryScaleType = entry->CalculateLocalMatrix(local);
        if (start)
        {
            // Parent times local, written straight into the entry's own cache, which is neither of
            // the two inputs.
            MultiplyMatrices4x4(start->GetPtr(), local.GetPtr(), entry->worldMatrixCache.GetPtr());
            bits |= entryScaleType | startType;
        }
        else
        {
            CopyMatrix4x4(local.GetPtr(), entry->worldMatrixCache.GetPtr());
            bits |= entryScaleType;
        }
        // bits keeps a mirror bit once one has been seen, so the parity has to be settled per
        // entry, from that entry up to the root.
        entry->worldMatrixType = uint8_t(CombineTransformType(bits, entry));
        entry->worldMatrixValid = 1;
        start = &entry->worldMatrixCache;
        startType = entry->worldMatrixType;
    }

    // Entry 0 was this transform and was filled last, so its own cache now holds the answer.
    CopyMatrix4x4(worldMatrixCache.GetPtr(), matrix.GetPtr());
    return worldMatrixType;
}

int Transform::CalculateTransformMatrixIterative(Matrix4x4f& matrix)
{
    // Works from this transform upwards, putting each ancestor's matrix on the left. The partial
    // products are not world matrices of the ancestors, so just this transform's result can be
    // cached.
    int bits = CalculateLocalMatrix(matrix);
    Matrix4x4f local;
    Matrix4x4f product;
    for (Transform* parent = GetParent(); parent; parent = parent->GetParent())
    {
        if (parent->worldMatrixValid)
        {
            // The product goes through a separate matrix because the running result is also an
            // operand.
            MultiplyMatrices4x4(parent->worldMatrixCache.GetPtr(), matrix.GetPtr(), product.GetPtr());
            CopyMatrix4x4(product.GetPtr(), matrix.GetPtr());
            bits |= parent->worldMatrixType;
            break;
        }
        bits |= parent->CalculateLocalMatrix(local);
        MultiplyMatrices4x4(local.GetPtr(), matrix.GetPtr(), product.GetPtr());
        CopyMatrix4x4(product.GetPtr(), matrix.GetPtr());
    }
    CopyMatrix4x4(matrix.GetPtr(), worldMatrixCache.GetPtr());
    worldMatrixType = uint8_t(CombineTransformType(bits, this));
    worldMatrixValid = 1;
    return bits;
}

Matrix4x4f Transform::GetLocalToWorldMatrix()
{
    // Not const, because a miss fills the caches of this transform and of uncached ancestors.
    Matrix4x4f matrix;
    CalculateTransformMatrix(matrix);
    return matrix;
}

Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    // M(self) · M(parent) · … · M(root): each factor undoes one level, innermost first.
    Matrix4x4f result;
    Matrix4x4f level;
    Matrix4x4f product;
    bool first = true;
    for (const Transform* t = this; t; t = t->GetParent())
    {
        // Built from the local poses rather than by inverting the cached matrix, so a zero scale
        // on some level still gives finite numbers.
        level.SetTRInverse(t->m_LocalPosition, t->m_LocalRotation);
        if (t->scaleType != kNoScaleTransform)
        {
            Matrix4x4f inverseScale;
            inverseScale.SetScale(Vector3f(SafeInverseScale(t->m_LocalScale.x), SafeInverseScale(t->m_LocalScale.y),
                                           SafeInverseScale(t->m_LocalScale.z)));
            // The inverse scale goes on the left so that it acts after translation and rotation
            // are undone, the reverse of how the local matrix applies them.
            MultiplyMatrices4x4(inverseScale.GetPtr(), level.GetPtr(), product.GetPtr());
            CopyMatrix4x4(product.GetPtr(), level.GetPtr());
        }
        if (first)
        {
            CopyMatrix4x4(level.GetPtr(), result.GetPtr());
            first = false;
        }
        else
        {
            // Appending on the right makes the root's inverse the first to act on a world point
            // and this transform's the last.
            MultiplyMatrices4x4(result.GetPtr(), level.GetPtr(), product.GetPtr());
            CopyMatrix4x4(product.GetPtr(), result.GetPtr());
        }
    }
    return result;
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    // The origin still feels the ancestors' scale, as GetPositionAndRotation applies it to the
    // offsets; just the axes come out unscaled.
    GetPositionAndRotation(position, rotation);
    Matrix4x4f matrix;
    matrix.SetTR(position, rotation);
    return matrix;
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f matrix;
    matrix.SetTRInverse(position, rotation);
    return matrix;
}

int Transform::CalculateTransformMatrixDisableNonUniformScale(Matrix4x4f& matrix, Matrix4x4f& scaleMatrix,
                                                              float& uniformScale) const
{
    Matrix4x4f world;
    Matrix4x4f local;
    Matrix4x4f product;
    int bits = CalculateLocalMatrix(world);
    bits = AccumulateScaleType(0, bits);
    // The x factors stand for all three axes, which holds when no level is non-uniform: levels of
    // 2 and 3 give 6. In the other case the product is discarded.
    float factor = m_LocalScale.x;
    for (const Transform* parent = GetParent(); parent; parent = parent->GetParent())
    {
        bits = AccumulateScaleType(bits, parent->CalculateLocalMatrix(local));
        MultiplyMatrices4x4(local.GetPtr(), world.GetPtr(), product.GetPtr());
        CopyMatrix4x4(product.GetPtr(), world.GetPtr());
        factor *= parent->m_LocalScale.x;
    }
    bits = FinishTransformType(bits);

    if (!(bits & kNonUniformScaleTransform))
    {
        // The uniform scale stays inside the draw matrix here; uniformScale reports it in
        // addition.
        matrix = world;
        scaleMatrix.SetIdentity();
        uniformScale = factor;
        return bits;
    }

    // Keep non-uniform scale out of the draw matrix: the rigid part draws, the rest is a mesh-space
    // scale matrix.
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f inverseRigid;
    inverseRigid.SetTRInverse(position, rotation);
    // Taking the rigid part off the left leaves scale and shear, so matrix * scaleMatrix gives the
    // world matrix back. The translations cancel except for rounding, which the next line clears.
    MultiplyMatrices4x4(inverseRigid.GetPtr(), world.GetPtr(), scaleMatrix.GetPtr());
    scaleMatrix.SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
    matrix.SetTR(position, rotation);
    uniformScale = 1.0f;
    return bits;
}

int Transform::CalculateTransformMatrixScaleDelta(Matrix4x4f& scaleMatrix)
{
    Matrix4x4f world;
    int bits = CalculateTransformMatrix(world);
    // Unlike CalculateTransformMatrixDisableNonUniformScale, a uniform scale is extracted too: a
    // chain scaled by 2 yields a diagonal of 2 instead of identity.
    if (bits & (kUniformScaleTransform | kNonUniformScaleTransform))
    {
        Vector3f position;
        Quaternionf rotation;
        GetPositionAndRotation(position, rotation);
        Matrix4x4f inverseRigid;
        inverseRigid.SetTRInverse(position, rotation);
        MultiplyMatrices4x4(inverseRigid.GetPtr(), world.GetPtr(), scaleMatrix.GetPtr());
        scaleMatrix.SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
    }
    else
    {
        scaleMatrix.SetIdentity();
    }
    return bits;
}

// ---------------------------------------------------------------------------------------------
// Points and directions

Vector3f Transform::TransformPoint(const Vector3f& point) const
{
    // The walk includes this transform's own scale and rotation, while GetPosition starts at its
    // parent; the point (0, 0, 0) therefore maps to GetPosition().
    Vector3f p = point;
    for (const Transform* t = this; t; t = t->GetParent())
        p = t->m_LocalPosition + RotateVectorByQuat(t->m_LocalRotation, Scale(t->m_LocalScale, p));
    return p;
}

Vector3f Transform::InverseTransformPoint(const Vector3f& point) const
{
    // The parent's space first, down to this transform: walk the chain root first without
    // recursing, since hierarchies may be deep. Chains of ordinary depth need no allocation.
    enum { kInlineChain = 32 };
    const Transform* inlineChain[kInlineChain];
    dynamic_array<const Transform*> longChain(kMemTempAlloc);
    int depth = 0;
    for (const Transform* t = this; t; t = t->GetParent())
        ++depth;
    const Transform** chain = inlineChain;
    // The count includes this transform, so the heap array comes into use from 33 levels on.
    if (depth > kInlineChain)
    {
        longChain.resize(size_t(depth));
        chain = longChain.data();
    }
    int index = 0;
    for (const Transform* t = this; t; t = t->GetParent())
        chain[index++] = t;

    Vector3f p = point;
    for (int i = depth - 1; i >= 0; --i)
    {
        const Transform* t = chain[i];
        // Undoes translation, rotation and then scale, the reverse of TransformPoint. With a root
        // at x = 10 scaled by 2 and a child at x = 1, world x = 14 becomes (14 - 10) / 2 = 2 and
        // then 2 - 1 = 1.
        Vector3f d = RotateVectorByQuat(Conjugate(t->m_LocalRotation), p - t->m_LocalPosition);
        if (t->scaleType != kNoScaleTransform)
        {
            d.x = DivideByScale(d.x, t->m_LocalScale.x);
            d.y = DivideByScale(d.y, t->m_LocalScale.y);
            d.z = DivideByScale(d.z, t->m_LocalScale.z);
        }
        p = d;
    }
    return p;
}

Vector3f Transform::TransformDirection(const Vector3f& direction) const
{
    // Rotation alone is applied, so scale and position leave the direction and its length
    // unchanged, given unit rotations.
    return RotateVectorByQuat(GetRotation(), direction);
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction) const
{
    return RotateVectorByQuat(Conjugate(GetRotation()), direction);
}

// ---------------------------------------------------------------------------------------------
// World setters

Vector3f Transform::WorldToLocalPosition(const Vector3f& position) const
{
    Transform* parent = GetParent();
    // A root has no parent space to convert into, so its local position is the world position.
    return parent ? parent->InverseTransformPoint(position) : position;
}

Quaternionf Transform::WorldToLocalRotation(const Quaternionf& rotation) const
{
    Transform* parent = GetParent();
    // Solves parentWorld * local = world for local. The result is not normalized here; the setters
    // decide that.
    return parent ? Conjugate(parent->GetRotation()) * rotation : rotation;
}

void Transform::SetPosition(const Vector3f& position)
{
    m_LocalPosition = WorldToLocalPosition(position);
    // The notification comes after the store, so whatever reacts to it reads the new pose.
    SendTransformChanged(kPositionChanged);
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    m_LocalRotation = NormalizeOrIdentity(WorldToLocalRotation(rotation));
    SendTransformChanged(kRotationChanged);
}

void Transform::SetRotationUnnormalized(const Quaternionf& rotation)
{
    m_LocalRotation = WorldToLocalRotation(rotation);
    SendTransformChanged(kRotationChanged);
}

void Transform::SetWorldRotationAndScale(const Matrix3x3f& rotationAndScale)
{
    // With a unit local scale, the world product below holds the ancestors and the local rotation
    // alone, so its inverse times the target leaves the scale to store. GetWorldRotationAndScale
    // reads m_LocalScale itself, so scaleType may lag for the moment.
    m_LocalScale = Vector3f(1.0f, 1.0f, 1.0f);
    Matrix3x3f inverse = GetWorldRotationAndScale();
    // A singular matrix (a zero-scale ancestor) inverts to zeros, so the local scale becomes 0.
    if (!inverse.Invert())
        inverse.SetZero();
    Matrix3x3f localScale = inverse * rotationAndScale;
    // The diagonal is kept and the local rotation is left alone, so a target needing another
    // rotation or a shear is met approximately. Under a parent scaled by 2, without rotation, a
    // target diagonal of 6 stores 3.
    m_LocalScale = Vector3f(localScale.Get(0, 0), localScale.Get(1, 1), localScale.Get(2, 2));
    // Must precede the notification, since the matrix builders choose their path by scaleType.
    UpdateScaleType();
    SendTransformChanged(kPositionRotationAndScaleChanged);
}

void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    // Both conversions depend on the parent alone, so their order is free, and one notification
    // covers the pair.
    m_LocalPosition = WorldToLocalPosition(position);
    m_LocalRotation = WorldToLocalRotation(rotation);
    SendTransformChanged(kPositionChanged | kRotationChanged);
}

void Transform::SetPositionAndRotationNormalized(const Vector3f& position, const Quaternionf& rotation)
{
    m_LocalPosition = WorldToLocalPosition(position);
    m_LocalRotation = NormalizeOrIdentity(WorldToLocalRotation(rotation));
    SendTransformChanged(kPositionChanged | kRotationChanged);
}

void Transform::SetPositionAndRotationFromPhysics(const Vector3f& position, const Quaternionf& rotation)
{
    // Position and rotation getters show this pose at once, while a matrix still marked valid
    // keeps describing the earlier one until a change clears it.
    m_LocalPosition = WorldToLocalPosition(position);
    m_LocalRotation = NormalizeOrIdentity(WorldToLocalRotation(rotation));
}

void Transform::SetPositionWithLocalOffset(const Vector3f& worldPosition, const Vector3f& localOffset)
{
    // Moves the transform so that localOffset lands on worldPosition. If the transform is at x = 5
    // and the offset point at x = 7, a target of 10 gives 10 - 7 + 5 = 8. All terms are read
    // before SetPosition changes the pose.
    SetPosition(worldPosition - TransformPoint(localOffset) + GetPosition());
}

// ---------------------------------------------------------------------------------------------
// Rotations

void Transform::RotateAroundLocal(const Vector3f& localAxis, float angle)
{
    float sqrLength = SqrMagnitude(localAxis);
    // A near-zero or NaN axis leaves the rotation as it is and sends no notification.
    if (!(sqrLength > kMinAxisSqrLength))
        return;
    RotateAroundLocalUnitAxis(localAxis / std::sqrt(sqrLength), angle);
}

void Transform::RotateAroundLocalUnitAxis(const Vector3f& unitAxis, float angle)
{
    // The turn multiplies from the left, so it follows the current rotation and its axis is taken
    // in the parent's space. A non-unit axis would change the effective angle, as the
    // normalization rescales the whole quaternion.
    m_LocalRotation = NormalizeOrIdentity(AxisAngleToQuaternion(unitAxis, angle) * m_LocalRotation);
    SendTransformChanged(kRotationChanged);
}

void Transform::RotateAround(const Vector3f& worldAxis, float angle)
{
    // Brings the axis into this transform's own space, where multiplying on the right equals a
    // world-space turn about worldAxis. It must be computed before m_LocalRotation is overwritten,
    // because the conversion reads it.
    Vector3f localAxis = InverseTransformDirection(worldAxis);
    float sqrLength = SqrMagnitude(localAxis);
    if (!(sqrLength > kMinAxisSqrLength))
        return;
    m_LocalRotation =
        NormalizeOrIdentity(m_LocalRotation * AxisAngleToQuaternion(localAxis / std::sqrt(sqrLength), angle));
    SendTransformChanged(kRotationChanged);
}
