/*
 * Runs one physics scene on a Bullet world: it owns the actors, joints and materials, answers ray
 * and box queries, and advances time. simulate() hands SDK settings and kinematic targets to
 * Bullet, lets StepWheels queue the wheel forces, takes one Bullet step and calls GatherReports,
 * which compares the touching pairs with those of the step before. The resulting records wait in
 * the backend's pending queues until fetchResults delivers them. Pair lists and queues hold plain
 * pointers, so releasing an actor, shape or joint must also clear it out of them.
 */
#include "Platform/PhysicsKit/NxScene.h"

#include "Platform/PhysicsKit/KitInternal.h"
#include "Platform/PhysicsKit/NxWheelShape.h"
#include "Runtime/Utilities/LogAssert.h"


#include <algorithm>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

namespace
{
// The cast is unchecked: an object's user pointer has to be a KitObjectInfo or null. Callers treat
// null as an object the kit should leave alone.
const KitObjectInfo* InfoOf(const btCollisionObject* object)
{
    return static_cast<const KitObjectInfo*>(object->getUserPointer());
}

// A trigger object stands for a single shape, so its mask is one bit: group 3 gives 0x8. A body's
// object uses the mask stored for its actor, which may have several bits set.
uint32_t GroupMaskOf(const KitObjectInfo& info)
{
    if (info.trigger)
        return 1u << info.trigger->getGroup();
    return info.actor->getBackend()->groupMask;
}

NxMaterial* MaterialOf(const NxScene& scene, const NxShape* shape)
{
    // The result is not null while the scene lives, since the constructor fills slot 0 and
    // releaseMaterial() refuses to empty it. A shape whose material has been released therefore
    // falls back on the default.
    NxMaterial* material = shape ? scene.getMaterialFromIndex(shape->getMaterial()) : nullptr;
    return material ? material : scene.getMaterialFromIndex(0);
}

// True when one material covers the whole object, which lets solveConstraints() combine materials
// once per manifold instead of once per point.
bool SingleSolidShape(const btCollisionObject* object)
{
    const btCollisionShape* shape = object->getCollisionShape();
    return !shape->isCompound() || static_cast<const btCompoundShape*>(shape)->getNumChildShapes() <= 1;
}

// The world refreshes every contact's friction and restitution from the shapes' materials right
// before the solver runs, so a material change reaches contacts that already exist.
class KitWorld : public btDiscreteDynamicsWorld
{
public:
    KitWorld(NxScene& scene, btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
             btConstraintSolver* solver, btCollisionConfiguration* configuration)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration), m_Scene(scene)
    {
    }

    void solveConstraints(btContactSolverInfo& solverInfo) override
    {
        int count = m_dispatcher1->getNumManifolds();
        for (int m = 0; m < count; ++m)
        {
            btPersistentManifold* manifold = m_dispatcher1->getManifoldByIndexInternal(m);
            int points = manifold->getNumContacts();
            if (!points)
                continue;
            const btCollisionObject* a = manifold->getBody0();
            const btCollisionObject* b = manifold->getBody1();
            // Both sides have one solid shape, so index 0 finds it and the same two values fit all
            // points of the manifold.
            if (SingleSolidShape(a) && SingleSolidShape(b))
            {
                NxMaterial* ma = MaterialOf(m_Scene, KitShapeOfObject(a, 0));
                NxMaterial* mb = MaterialOf(m_Scene, KitShapeOfObject(b, 0));
                float friction = ma->combinedFriction(*mb);
                float restitution = ma->combinedRestitution(*mb);
                for (int p = 0; p < points; ++p)
                {
                    btManifoldPoint& point = manifold->getContactPoint(p);
                    point.m_combinedFriction = friction;
                    point.m_combinedRestitution = restitution;
                }
                continue;
            }
            // At least one side is a compound with several children, and neighbouring points may
            // lie on different ones. The child index stored in the point picks the shape, so the
            // materials are looked up point by point.
            for (int p = 0; p < points; ++p)
            {
                btManifoldPoint& point = manifold->getContactPoint(p);
                NxMaterial* ma = MaterialOf(m_Scene, KitShapeOfObject(a, point.m_index0));
                NxMaterial* mb = MaterialOf(m_Scene, KitShapeOfObject(b, point.m_index1));
                point.m_combinedFriction = ma->combinedFriction(*mb);
                point.m_combinedRestitution = ma->combinedRestitution(*mb);
            }
        }
        btDiscreteDynamicsWorld::solveConstraints(solverInfo);
    }

private:
    NxScene& m_Scene;
};

void KitNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info)
{
    const btCollisionObject* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const btCollisionObject* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    // The filter runs again for each overlapping pair in each step, so changed group masks take
    // effect without rebuilding the broadphase.
    if (!KitShouldCollide(a, b))
    {
        // Drop a manifold left from before the filter changed, or the solver would still use it.
        if (pair.m_algorithm)
        {
            // The algorithm was constructed in memory owned by the dispatcher, so it takes an
            // explicit destructor call and then a return of the memory. With the pointer cleared,
            // Bullet creates a new algorithm if the pair is allowed again later.
            pair.m_algorithm->~btCollisionAlgorithm();
            dispatcher.freeCollisionAlgorithm(pair.m_algorithm);
            pair.m_algorithm = nullptr;
        }
        return;
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

// Ray callback that applies the kit's filters: shape kind, group mask, no-raycast flag, exclusions.
struct KitRayCallback : btCollisionWorld::RayResultCallback
{
    NxShapesType types;
    uint32_t groups;
    const NxActor* ignoredActor = nullptr;
    bool skipTriggers = false;
    bool anyHit = false;
    btVector3 from, to;
    NxShape* shape = nullptr;
    btVector3 normal, point;
    int triangle = 0;

    // The default ray-versus-convex cast stops early on large boxes: a ray down onto a wide
    // platform reported a hit most of a unit above its top with a tilted normal. The GJK cast
    // lands on the surface, as shape-level casts already do.
    KitRayCallback() { m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest; }

    // Maps a hit object to the shape it stands for and applies the filters to that shape. Null
    // means the ray passes through as if the object were not there.
    NxShape* Accept(const btCollisionObject* object, const btCollisionWorld::LocalShapeInfo* local) const
    {
        const KitObjectInfo* info = InfoOf(object);
        if (!info || info->actor == ignoredActor)
            return nullptr;
        NxShape* candidate = info->trigger;
        if (!candidate)
        {
            const btCollisionShape* leaf = object->getCollisionShape();
            if (leaf->isCompound())
            {
                // For a compound, Bullet passes the child's index in the field used for triangle
                // numbers. Without it, -1 matches no child and KitShapeOfObject() returns the
                // first solid shape.
                int child = local ? local->m_triangleIndex : -1;
                candidate = KitShapeOfObject(object, child);
            }
            else
                candidate = static_cast<NxShape*>(leaf->getUserPointer());
        }
        if (!candidate)
            return nullptr;
        if (skipTriggers && candidate->isTrigger())
            return nullptr;
        if (candidate->getFlag(NX_SF_DISABLE_RAYCASTING) || !(groups & (1u << candidate->getGroup())))
            return nullptr;
        bool dynamic = candidate->getActor().isDynamic();
        // The shape's actor decides between the static and dynamic type bits, not the kind of
        // geometry.
        if (!(types & (dynamic ? NX_DYNAMIC_SHAPES : NX_STATIC_SHAPES)))
            return nullptr;
        return candidate;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        // Once an any-hit query has found a shape, the remaining broadphase candidates are turned
        // away unexamined.
        return !(anyHit && shape != nullptr) && proxy->m_clientObject != nullptr;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        NxShape* candidate = Accept(result.m_collisionObject, result.m_localShapeInfo);
        // Returning the unchanged fraction keeps the ray at its present length, so a rejected
        // shape does not hide those behind it. With the closest hit at 0.4, one at 0.6 is dropped;
        // a tie at 0.4 replaces the earlier hit.
        if (!candidate || result.m_hitFraction > m_closestHitFraction)
            return m_closestHitFraction;
        m_closestHitFraction = result.m_hitFraction;
        m_collisionObject = result.m_collisionObject;
        shape = candidate;
        // Bullet gives some normals in the object's own space; those are rotated into the world,
        // without translation, since they are directions.
        normal = normalInWorldSpace ? result.m_hitNormalLocal
                                    : result.m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        point = from.lerp(to, result.m_hitFraction);
        // For a compound the same field holds a child index, which must not be passed on as a
        // face, so 0 is reported there.
        bool mesh = !result.m_collisionObject->getCollisionShape()->isCompound() && result.m_localShapeInfo;
        triangle = mesh ? result.m_localShapeInfo->m_triangleIndex : 0;
        // Zero leaves no length of ray to test inside the current object, which ends an any-hit
        // query early. In closest mode the new fraction shortens the ray.
        return anyHit ? btScalar(0) : m_closestHitFraction;
    }
};

// Barycentric coordinates of p in the triangle (a, b, c): p = (1 - u - v) a + u b + v c.
void Barycentric(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c, float& u, float& v)
{
    // Solves the two equations d.e1 and d.e2 for u and v by Cramer's rule. For a = (0,0,0), b =
    // (1,0,0), c = (0,1,0) and p = (0.25, 0.5, 0) the denominator is 1, u is 0.25 and v is 0.5.
    btVector3 e1 = b - a, e2 = c - a, d = p - a;
    float d11 = e1.dot(e1), d12 = e1.dot(e2), d22 = e2.dot(e2), dp1 = d.dot(e1), dp2 = d.dot(e2);
    float denominator = d11 * d22 - d12 * d12;
    // A triangle without area has no unique solution; both coordinates become 0, which names
    // corner a.
    if (std::fabs(denominator) < 1e-20f)
    {
        u = v = 0.0f;
        return;
    }
    u = (d22 * dp1 - d12 * dp2) / denominator;
    v = (d11 * dp2 - d12 * dp1) / denominator;
}

// The tire impulse J (same sign as the slip s0) that satisfies J = f(|s0| - J k) dt, where k is the
// slip change per unit impulse; found by bisection on [0, |s0| / k], whose ends bracket it.
float ImplicitTireImpulse(float slip, float k, const NxTireFunctionDesc& curve, float dt)
{
    // Written as a negated comparison so that a NaN k also yields no impulse, and so that the
    // division below has a positive divisor.
    if (slip == 0.0f || !(k > 0.0f))
        return 0.0f;
    float magnitude = std::fabs(slip);
    float low = 0.0f, high = magnitude / k;
    // Each pass halves the interval, so 24 passes shrink it by about 16 million. With slip 1, k
    // 0.01, dt 0.02 and a curve of 1000 times the slip, the interval starts as 0..100. The middle
    // 50 leaves slip 0.5, for which the curve gives 10, so high drops to 50. The search ends near
    // 16.67, where the remaining slip 0.833 gives the same impulse.
    for (int i = 0; i < 24; ++i)
    {
        float middle = 0.5f * (low + high);
        if (middle < curve.evaluate(magnitude - middle * k) * dt)
            low = middle;
        else
            high = middle;
    }
    return slip > 0.0f ? low : -low;
}

float ClampMaxDistance(float maxDist)
{
    // Zero, negative and NaN lengths all become 0. The ray's ends then coincide, and the queries
    // report no hit.
    if (!(maxDist > 0.0f))
        return 0.0f;
    return std::min(maxDist, 1e18f);  // Bullet works in floats: keep the far point finite
}
}

bool KitShouldCollide(const btCollisionObject* a, const btCollisionObject* b)
{
    const KitObjectInfo* infoA = InfoOf(a);
    const KitObjectInfo* infoB = InfoOf(b);
    // Objects unknown to the kit are filtered out, and so are two objects of one actor, such as
    // its body and its own trigger.
    if (!infoA || !infoB || infoA->actor == infoB->actor)
        return false;
    // Since two triggers never form a contact, GatherReports() can take the other side of a
    // trigger contact to be solid.
    if (infoA->trigger && infoB->trigger)
        return false;
    if (!infoA->actor->isDynamic() && !infoB->actor->isDynamic())
        return false;
    const NxScene& scene = infoA->actor->getScene();
    uint32_t maskA = GroupMaskOf(*infoA), maskB = GroupMaskOf(*infoB);
    // Walks the set bits of A's mask: 0b101 tests the rows of groups 0 and 2 and stops when no
    // bits are left. One permitted combination is enough for the two objects to collide. Looking
    // up A's rows suffices because setGroupCollisionFlag() keeps the table symmetric.
    for (uint32_t group = 0; maskA; ++group, maskA >>= 1)
        if ((maskA & 1u) && (scene.getGroupCollisionMask(NxCollisionGroup(group)) & maskB))
            return true;
    return false;
}

NxShape* KitShapeOfObject(const btCollisionObject* object, int childIndex)
{
    const KitObjectInfo* info = InfoOf(object);
    if (!info)
        return nullptr;
    if (info->trigger)
        return info->trigger;
    NxActor* actor = info->actor;
    NxShape* first = nullptr;
    for (uint32_t i = 0; i < actor->getNbShapes(); ++i)
    {
        NxShape* shape = actor->getShapes()[i];
        // Shapes without a Bullet shape and triggers are not part of the body's collision shape,
        // so neither can be the one that was hit.
        if (!shape->getBackend()->shape || shape->isTrigger())
            continue;
        if (!first)
            first = shape;
        if (shape->getBackend()->childIndex == childIndex && childIndex >= 0)
            return shape;
    }
    // With no matching child, or a negative index, the first solid shape stands in. The result is
    // null if the actor has none, which callers must allow for.
    return first;
}

NxScene::NxScene(NxPhysicsSDK& sdk, const NxSceneDesc& desc) : m_SDK(&sdk), m_Gravity(desc.gravity)
{
    // At the start all 32 groups collide with one another, while no actor pair asks for contact
    // reports until setActorGroupPairFlags() is called.
    for (uint32_t& word : m_GroupCollision)
        word = 0xFFFFFFFFu;
    for (auto& row : m_ActorGroupPairFlags)
        for (uint32_t& flags : row)
            flags = 0;
    m_Backend = MIREL_NEW(Backend, kMemPhysics)();
    Backend& b = *m_Backend;
    // Later parts take pointers to earlier ones, so the order matters: the dispatcher needs the
    // configuration, and the world needs all four. The destructor takes them down in reverse.
    b.configuration = new btDefaultCollisionConfiguration();
    b.dispatcher = new btCollisionDispatcher(b.configuration);
    b.dispatcher->setNearCallback(KitNearCallback);
    b.broadphase = new btDbvtBroadphase();
    b.solver = new btSequentialImpulseConstraintSolver();
    b.world = new KitWorld(*this, b.dispatcher, b.broadphase, b.solver, b.configuration);
    b.world->setGravity(ToBt(m_Gravity));
    // At least one solver iteration, even when the description asks for 0; with none, contacts and
    // joints would not be solved.
    b.world->getSolverInfo().m_numIterations = int(std::max<uint32_t>(1, desc.maxIter));
    // Material 0: the scene default until the engine loads its own.
    NxMaterialDesc defaults;
    defaults.dynamicFriction = 0.5f;
    defaults.staticFriction = 0.5f;
    // Slot 0 is where MaterialOf() falls back, so it has to be filled before the first step.
    m_Materials.push_back(MIREL_NEW(NxMaterial, kMemPhysics)(*this, 0, defaults));
}

NxScene::~NxScene()
{
    // Joints refer to bodies and bodies to the world, so they go in that order. Each release call
    // removes its entry from the list, which ends the loops.
    while (!m_Joints.empty())
        releaseJoint(*m_Joints.back());
    while (!m_Actors.empty())
        releaseActor(*m_Actors.back());
    // Released materials leave null slots behind, hence the test.
    for (NxMaterial* material : m_Materials)
        if (material)
            MIREL_DELETE(material, kMemPhysics);
    Backend& b = *m_Backend;
    // The world goes before its solver, broadphase and dispatcher, because its own destructor
    // still uses them.
    delete b.world;
    delete b.solver;
    delete b.broadphase;
    delete b.dispatcher;
    delete b.configuration;
    MIREL_DELETE(m_Backend, kMemPhysics);
}

void NxScene::setGravity(const Vector3f& gravity)
{
    if (!NxIsFinite(gravity))
    {
        KIT_ERROR(m_SDK, "NxScene::setGravity: the gravity is infinite or NaN; the scene keeps its gravity");
        return;
    }
    m_Gravity = gravity;
    m_Backend->world->setGravity(ToBt(gravity));
    // Bullet's own setGravity() passes over sleeping bodies, which would later wake up with the
    // old value. This loop sets the gravity on the bodies directly, and leaves out actors that
    // have gravity switched off.
    for (NxActor* actor : m_Actors)
        if (actor->getBackend()->body && !actor->readBodyFlag(NX_BF_DISABLE_GRAVITY))
            actor->getBackend()->body->setGravity(ToBt(gravity));
}

void NxScene::setTiming(float, uint32_t maxIter, int)
{
    // Only the iteration count has an effect, again with a minimum of 1. simulate() covers its
    // whole elapsed time in a single step, so the other two arguments are ignored.
    m_Backend->world->getSolverInfo().m_numIterations = int(std::max<uint32_t>(1, maxIter));
}

void NxScene::setGroupCollisionFlag(NxCollisionGroup group1, NxCollisionGroup group2, bool enable)
{
    if (group1 > 31 || group2 > 31)
    {
        KIT_ERROR(m_SDK, "NxScene::setGroupCollisionFlag: groups must be 0..31");
        return;
    }
    uint32_t bit1 = 1u << group1, bit2 = 1u << group2;
    // Both rows are written to keep the table symmetric. For groups 2 and 5, bit 5 changes in row
    // 2 and bit 2 in row 5. Equal groups write the same bit twice, which does no harm.
    m_GroupCollision[group1] = enable ? (m_GroupCollision[group1] | bit2) : (m_GroupCollision[group1] & ~bit2);
    m_GroupCollision[group2] = enable ? (m_GroupCollision[group2] | bit1) : (m_GroupCollision[group2] & ~bit1);
}

bool NxScene::getGroupCollisionFlag(NxCollisionGroup group1, NxCollisionGroup group2) const
{
    if (group1 > 31 || group2 > 31)
        return false;
    // One row is enough because the table is symmetric. Groups above 31 count as not colliding.
    return (m_GroupCollision[group1] >> group2) & 1u;
}

void NxScene::setActorGroupPairFlags(NxActorGroup group1, NxActorGroup group2, uint32_t flags)
{
    if (group1 >= 8 || group2 >= 8)
    {
        KIT_ERROR(m_SDK, "NxScene::setActorGroupPairFlags: actor groups must be 0..7");
        return;
    }
    // Stored both ways round, so that a lookup does not depend on which actor comes first.
    m_ActorGroupPairFlags[group1][group2] = flags;
    m_ActorGroupPairFlags[group2][group1] = flags;
}

uint32_t NxScene::getActorGroupPairFlags(NxActorGroup group1, NxActorGroup group2) const
{
    return group1 < 8 && group2 < 8 ? m_ActorGroupPairFlags[group1][group2] : 0;
}

NxMaterial* NxScene::createMaterial(const NxMaterialDesc& desc)
{
    if (!desc.isValid())
    {
        KIT_ERROR(m_SDK, "NxScene::createMaterial: invalid material description");
        return nullptr;
    }
    // Takes the lowest free slot above the default. With slots 0, 1 and 3 in use the new material
    // gets index 2; with no gap it goes on the end. An index freed by releaseMaterial() is thus
    // used again, and a shape still carrying it takes on the new material.
    size_t index = 1;
    while (index < m_Materials.size() && m_Materials[index])
        ++index;
    // Shapes store the index in 16 bits, so 65535 is the last one that can be addressed.
    if (index > 0xFFFF)
    {
        KIT_ERROR(m_SDK, "NxScene::createMaterial: all 65536 material indices are in use");
        return nullptr;
    }
    NxMaterial* material = MIREL_NEW(NxMaterial, kMemPhysics)(*this, NxMaterialIndex(index), desc);
    if (index == m_Materials.size())
        m_Materials.push_back(material);
    else
        m_Materials[index] = material;
    return material;
}

void NxScene::releaseMaterial(NxMaterial& material)
{
    NxMaterialIndex index = material.getMaterialIndex();
    if (index == 0 || index >= m_Materials.size() || m_Materials[index] != &material)
    {
        KIT_ERROR(m_SDK, "NxScene::releaseMaterial: the default material and foreign materials cannot be released");
        return;
    }
    // The slot is emptied, not erased: shapes refer to materials by index, and erasing would shift
    // all later ones.
    m_Materials[index] = nullptr;
    MIREL_DELETE(&material, kMemPhysics);
}

NxMaterial* NxScene::getMaterialFromIndex(NxMaterialIndex index) const
{
    // Null for a released slot as well as for an index past the end.
    return index < m_Materials.size() ? m_Materials[index] : nullptr;
}

uint32_t NxScene::getNbMaterials() const
{
    return uint32_t(std::count_if(m_Materials.begin(), m_Materials.end(), [](NxMaterial* m) { return m != nullptr; }));
}

NxActor* NxScene::createActor(const NxActorDesc& desc)
{
    if (!desc.isValid())
    {
        KIT_ERROR(m_SDK, "NxScene::createActor: invalid actor description (non-finite pose, bad shape, or a body without mass)");
        return nullptr;
    }
    // Serials rise with creation and are not given back on release. GatherReports() builds its
    // pair keys from them, so they must be unique within the scene. A refused description uses
    // none up.
    NxActor* actor = MIREL_NEW(NxActor, kMemPhysics)(*this, desc, m_NextActorSerial++);
    m_Actors.push_back(actor);
    return actor;
}

void NxScene::releaseActor(NxActor& actor)
{
    auto found = std::find(m_Actors.begin(), m_Actors.end(), &actor);
    if (found == m_Actors.end())
    {
        KIT_ERROR(m_SDK, "NxScene::releaseActor: the actor does not belong to this scene");
        return;
    }
    // Joints on the actor go with it.
    for (size_t i = m_Joints.size(); i-- > 0;)
    {
        // Runs backwards because releaseJoint() erases from the same list: removing entry i moves
        // only entries that have been visited already.
        NxActor *a0, *a1;
        m_Joints[i]->getActors(&a0, &a1);
        if (a0 == &actor || a1 == &actor)
            releaseJoint(*m_Joints[i]);
    }
    for (uint32_t i = 0; i < actor.getNbShapes(); ++i)
        onShapeReleased(*actor.getShapes()[i]);
    Backend& b = *m_Backend;
    // The actor's touching pairs are forgotten without an end-touch event, since a later
    // GatherReports() would otherwise read the deleted actor.
    b.contactPairs.erase(std::remove_if(b.contactPairs.begin(), b.contactPairs.end(),
                                        [&](const KitTouchingPair<NxActor>& pair) {
                                            return pair.first == &actor || pair.second == &actor;
                                        }),
                         b.contactPairs.end());
    // Waiting contact records stay in the queue with the actor set to null, so the other actor's
    // event still arrives; fetchResults() turns the null into isDeletedActor.
    for (KitContactRecord& record : b.pendingContacts)
        for (NxActor*& a : record.actors)
            if (a == &actor)
                a = nullptr;
    m_Actors.erase(found);
    MIREL_DELETE(&actor, kMemPhysics);
}

void NxScene::onShapeReleased(NxShape& shape)
{
    Backend& b = *m_Backend;
    // Drops the pair from the last-step list, so no leave event is made for a shape that no longer
    // exists. remove_if() keeps the rest in key order, which the merge in GatherReports() needs.
    b.triggerPairs.erase(std::remove_if(b.triggerPairs.begin(), b.triggerPairs.end(),
                                        [&](const KitTouchingPair<NxShape>& pair) {
                                            return pair.first == &shape || pair.second == &shape;
                                        }),
                         b.triggerPairs.end());
    // Waiting trigger records are removed entirely, because onTrigger() takes both shapes by
    // reference and cannot be given a missing one.
    b.pendingTriggers.erase(std::remove_if(b.pendingTriggers.begin(), b.pendingTriggers.end(),
                                           [&](const KitTriggerRecord& r) { return r.trigger == &shape || r.other == &shape; }),
                            b.pendingTriggers.end());
    // Points are cleared in place instead of erased. Contact records find their points by position
    // through firstPoint, and removing one would shift the ranges of later records.
    for (NxContactPoint& point : b.pendingPoints)
    {
        if (point.shape0 == &shape)
            point.shape0 = nullptr;
        if (point.shape1 == &shape)
            point.shape1 = nullptr;
    }
}

uint32_t NxScene::getNbStaticShapes() const
{
    // Triggers are counted too, since an actor keeps them in the same shape list as its solid
    // shapes.
    uint32_t count = 0;
    for (NxActor* actor : m_Actors)
        if (!actor->isDynamic())
            count += actor->getNbShapes();
    return count;
}

uint32_t NxScene::getNbDynamicShapes() const
{
    uint32_t count = 0;
    for (NxActor* actor : m_Actors)
        if (actor->isDynamic())
            count += actor->getNbShapes();
    return count;
}

NxJoint* NxScene::createJoint(const NxJointDesc& desc)
{
    if (!desc.isValid())
    {
        KIT_ERROR(m_SDK, "NxScene::createJoint: invalid joint description");
        return nullptr;
    }
    // Null entries skip the ownership test; whether a description may have them is for isValid()
    // to decide.
    for (NxActor* actor : desc.actor)
        if (actor && std::find(m_Actors.begin(), m_Actors.end(), actor) == m_Actors.end())
        {
            KIT_ERROR(m_SDK, "NxScene::createJoint: an actor of the joint belongs to another scene");
            return nullptr;
        }
    NxJoint* joint = MIREL_NEW(NxJoint, kMemPhysics)(*this, desc);
    m_Joints.push_back(joint);
    return joint;
}

void NxScene::releaseJoint(NxJoint& joint)
{
    auto found = std::find(m_Joints.begin(), m_Joints.end(), &joint);
    if (found == m_Joints.end())
    {
        KIT_ERROR(m_SDK, "NxScene::releaseJoint: the joint does not belong to this scene");
        return;
    }
    m_Joints.erase(found);
    auto& pending = m_Backend->pendingBreaks;
    // A break that has not been delivered yet is withdrawn, so fetchResults() does not meet a
    // deleted joint in the queue.
    pending.erase(std::remove(pending.begin(), pending.end(), &joint), pending.end());
    MIREL_DELETE(&joint, kMemPhysics);
}

bool NxScene::raycastAnyShape(const NxRay& ray, NxShapesType types, uint32_t groups, float maxDist) const
{
    NxRaycastHit hit;
    if (!NxIsFinite(ray.orig) || !NxIsFinite(ray.dir))
        return false;
    KitRayCallback callback;
    callback.types = types;
    callback.groups = groups;
    // Makes the callback stop at the first shape that passes the filters, which need not be the
    // nearest.
    callback.anyHit = true;
    callback.from = ToBt(ray.orig);
    callback.to = callback.from + ToBt(ray.dir) * ClampMaxDistance(maxDist);
    // Covers both a zero direction and a zero length, for which there is no ray to cast.
    if (callback.from == callback.to)
        return false;
    m_Backend->world->rayTest(callback.from, callback.to, callback);
    return callback.shape != nullptr;
}

NxShape* NxScene::raycastClosestShape(const NxRay& ray, NxShapesType types, NxRaycastHit& hit, uint32_t groups,
                                      float maxDist) const
{
    // The hit structure is filled in only when a shape is found; on the null returns it keeps what
    // the caller had in it.
    if (!NxIsFinite(ray.orig) || !NxIsFinite(ray.dir))
        return nullptr;
    float length = ClampMaxDistance(maxDist);
    KitRayCallback callback;
    callback.types = types;
    callback.groups = groups;
    callback.from = ToBt(ray.orig);
    callback.to = callback.from + ToBt(ray.dir) * length;
    if (callback.from == callback.to)
        return nullptr;
    m_Backend->world->rayTest(callback.from, callback.to, callback);
    if (!callback.shape)
        return nullptr;
    hit.shape = callback.shape;
    hit.worldImpact = FromBt(callback.point);
    hit.worldNormal = FromBt(callback.normal.normalized());
    // The length is measured in multiples of the ray's direction, so this is a world distance only
    // for a unit vector. A hit at fraction 0.25 with maxDist 40 gives 10.
    hit.distance = callback.m_closestHitFraction * length;
    hit.faceID = uint32_t(callback.triangle);
    hit.u = hit.v = 0.0f;
    if (NxTriangleMesh* mesh = callback.shape->getTriangleMesh())
    {
        // The guard keeps the index lookup inside the mesh's index array.
        if (hit.faceID < mesh->getTriangleCount())
        {
            // The hit point is in world space, so the three corners are brought there before u and
            // v are worked out.
            btTransform world = ToBt(callback.shape->getGlobalPose());
            const uint32_t* index = mesh->getIndices() + hit.faceID * 3;
            Barycentric(callback.point, world * ToBt(mesh->getVertices()[index[0]]),
                        world * ToBt(mesh->getVertices()[index[1]]), world * ToBt(mesh->getVertices()[index[2]]), hit.u,
                        hit.v);
        }
    }
    return callback.shape;
}

uint32_t NxScene::overlapAABBShapes(const NxBounds3& bounds, NxShapesType types, uint32_t maxShapes, NxShape** shapes,
                                    uint32_t groups) const
{
    // Visits the scene's actors directly, without Bullet's broadphase, so the results come in
    // actor order and the cost grows with the number of shapes. Triggers are included.
    uint32_t written = 0;
    for (NxActor* actor : m_Actors)
    {
        if (!(types & (actor->isDynamic() ? NX_DYNAMIC_SHAPES : NX_STATIC_SHAPES)))
            continue;
        for (uint32_t i = 0; i < actor->getNbShapes(); ++i)
        {
            NxShape* shape = actor->getShapes()[i];
            if (!(groups & (1u << shape->getGroup())))
                continue;
            NxBounds3 box;
            shape->getWorldBounds(box);
            // Compares world bounds, not exact geometry. The tests are strict, so boxes that
            // merely touch count as overlapping.
            if (box.min.x > bounds.max.x || box.max.x < bounds.min.x || box.min.y > bounds.max.y ||
                box.max.y < bounds.min.y || box.min.z > bounds.max.z || box.max.z < bounds.min.z)
                continue;
            // Tested before writing, so at most maxShapes pointers are stored and a limit of 0
            // returns 0. Without an output array the matches are still counted, up to the same
            // limit.
            if (written == maxShapes)
                return written;
            if (shapes)
                shapes[written] = shape;
            ++written;
        }
    }
    return written;
}

void NxScene::simulate(float elapsedTime)
{
    if (!std::isfinite(elapsedTime) || elapsedTime < 0.0f)
    {
        KIT_ERROR(m_SDK, "NxScene::simulate: the time step is negative or not finite; nothing simulated");
        return;
    }
    // A zero step leaves forces, kinematic targets and reports as they are, and protects the later
    // divisions by dt.
    if (elapsedTime == 0.0f)
        return;
    float dt = elapsedTime;
    // Kept for fetchResults(), which needs it to express a joint's force limit as an impulse.
    m_LastTimeStep = dt;
    float defaultMaxAngular = m_SDK->getParameter(NX_MAX_ANGULAR_VELOCITY);
    // The SDK's contact settings over Bullet's own: approaches slower than the bounce threshold
    // (stored negated) lose their restitution, and touching shapes rest a skin width deep, which
    // keeps their contact from one step to the next.
    btContactSolverInfo& solverInfo = m_Backend->world->getSolverInfo();
    // A stored -2 becomes a threshold of 2; a positive parameter becomes 0.
    solverInfo.m_restitutionVelocityThreshold = std::max(0.0f, -m_SDK->getParameter(NX_BOUNCE_THRESHOLD));
    solverInfo.m_linearSlop = std::max(0.0f, m_SDK->getParameter(NX_SKIN_WIDTH));
    m_Backend->anyTriggers = false;
    for (NxActor* actor : m_Actors)
    {
        // Lets GatherReports() skip the manifolds altogether when there are neither triggers nor a
        // contact report.
        m_Backend->anyTriggers = m_Backend->anyTriggers || actor->getBackend()->hasTriggers;
        btRigidBody* body = actor->getBackend()->body;
        if (!body)
            continue;
        if (actor->m_HasKinematicTarget)
        {
            // Bullet derives the kinematic velocity from the previous and the new transform.
            body->setWorldTransform(ToBt(actor->m_KinematicTarget) * ToBt(actor->m_MassLocalPose));
            // A target is good for one step; without a new one the body stays where this step puts
            // it. The product above turns the actor's pose into the centre-of-mass pose that
            // Bullet works with.
            actor->m_HasKinematicTarget = false;
        }
        // A positive limit on the actor wins over the SDK's. If neither is positive, the spin is
        // not clamped.
        float maxAngular = actor->m_MaxAngularVelocity > 0.0f ? actor->m_MaxAngularVelocity : defaultMaxAngular;
        // Keeps the axis and shortens the vector: a spin of 10 under a limit of 7 becomes 7 about
        // the same axis.
        if (maxAngular > 0.0f && body->getAngularVelocity().length() > maxAngular)
            body->setAngularVelocity(body->getAngularVelocity().normalized() * maxAngular);
        ApplyContinuousCollision(*actor->getBackend(), *m_SDK);
        if (actor->getBackend()->hasTriggers)
            actor->SyncTriggers();
    }
    for (NxJoint* joint : m_Joints)
        if (joint->getBackend()->constraint)
        {
            const NxJointDesc& desc = joint->getType() == NX_JOINT_REVOLUTE ? static_cast<const NxJointDesc&>(joint->m_Revolute)
                                                                            : static_cast<const NxJointDesc&>(joint->m_D6);
            // Bullet compares one impulse, so the smaller of the two limits is used and multiplied
            // by the step: 600 at dt 0.02 breaks at 12. It is set again in each step because dt
            // may differ.
            joint->getBackend()->constraint->setBreakingImpulseThreshold(std::min(desc.maxForce, desc.maxTorque) * dt);
        }
    // The wheels must come before the Bullet step, which uses up the forces they queue, and the
    // reports after it, since they read its manifolds and applied impulses.
    StepWheels(dt);
    // With zero substeps Bullet takes exactly one step of length dt, with no fixed rate and no
    // interpolation.
    m_Backend->world->stepSimulation(dt, 0, dt);
    GatherReports(dt);
}

// Our ray-cast wheel. Per actor, wheels form a small impulse solve on a copy of the body's velocity
// (predicted with gravity and the queued forces); the result goes to Bullet as one force and torque,
// so it is integrated in the same step as everything else.
void NxScene::StepWheels(float dt)
{
    const int kStopIterations = 10;
    const float kStopSlop = 0.005f;  // overlap left alone, so a resting wheel does not chatter
    const float kStopBias = 0.2f;  // fraction of a bottomed-out overlap removed per step

    // Working data of one wheel on the ground for this step; wheels in the air do not enter the
    // list. The three k values are the speed change that a unit impulse causes along up, forward
    // and lateral, so dividing a wanted speed change by one gives the impulse.
    struct WheelWork
    {
        NxWheelShape* wheel;
        btVector3 point, normal, up, forward, lateral, arm;
        btVector3 groundVelocity;  // of the touched point; zero on static ground
        btVector3 impulse;         // everything this wheel gave the body, for the ground's reaction
        btRigidBody* groundBody;   // dynamic ground that takes the reaction, or null
        float compression, springForce, stopImpulse, inverseInertia, radius, brakeBudget;
        float longitudinalImpulse, lateralImpulse;
        float kNormal, kForward, kLateral;
        bool touching;
    };

    for (NxActor* actor : m_Actors)
    {
        if (actor->m_Wheels.empty())
            continue;
        btRigidBody* body = actor->getBackend()->body;
        bool kinematic = actor->readBodyFlag(NX_BF_KINEMATIC);
        bool driven = false;
        for (NxWheelShape* wheel : actor->m_Wheels)
            driven = driven || wheel->getMotorTorque() != 0.0f;
        // A sleeping vehicle with no motor torque costs nothing and keeps the contact data of its
        // last active step.
        if (actor->isSleeping() && !driven)
            continue;
        // Bullet ignores forces on a sleeping body, so a driven one has to be woken first.
        if (driven && actor->isSleeping())
            actor->wakeUp();

        btVector3 v = body->getLinearVelocity();
        btVector3 w = body->getAngularVelocity();
        const btVector3 currentV = v, currentW = w;
        float inverseMass = body->getInvMass();
        const btMatrix3x3& inverseInertia = body->getInvInertiaTensorWorld();
        if (!kinematic)
        {
            // Looks ahead to the velocity the body would have at the end of the step without its
            // wheels, so the tires and stops can counter gravity in the same step. getGravity() is
            // an acceleration, so it is not multiplied by the inverse mass.
            v += (body->getTotalForce() * inverseMass + body->getGravity()) * dt;
            w += inverseInertia * body->getTotalTorque() * dt;
        }
        btVector3 centre = body->getCenterOfMassPosition();
        btTransform actorPose = ToBt(actor->getGlobalPose());
        btVector3 impulseSum(0, 0, 0), angularImpulseSum(0, 0, 0);

        auto velocityAt = [&](const btVector3& arm) { return v + w.cross(arm); };
        auto relativeAt = [&](const WheelWork& item) { return velocityAt(item.arm) - item.groundVelocity; };
        // The working velocity changes at once, so the next wheel sees what earlier ones did; the
        // real body is left alone. The two sums collect the total that is handed to Bullet at the
        // end.
        auto applyImpulse = [&](const btVector3& impulse, const btVector3& arm) {
            v += impulse * inverseMass;
            w += inverseInertia * arm.cross(impulse);
            impulseSum += impulse;
            angularImpulseSum += arm.cross(impulse);
        };
        auto denominator = [&](const btVector3& arm, const btVector3& direction) {
            // An impulse off the centre also turns the body, which makes the contact point yield
            // more easily. If arm and direction are parallel this part vanishes, and a body of
            // mass 1000 gives just 0.001.
            btVector3 angular = (inverseInertia * arm.cross(direction)).cross(arm);
            return inverseMass + direction.dot(angular);
        };

        dynamic_array<WheelWork> work(kMemPhysics);
        work.reserve(actor->m_Wheels.size());
        for (NxWheelShape* wheel : actor->m_Wheels)
        {
            WheelWork item = {};
            item.wheel = wheel;
            item.radius = wheel->getRadius();
            // A solid disc has inertia m r^2 / 2. Mass 20 and radius 0.5 give 2.5, and this
            // formula yields its inverse, 0.4.
            item.inverseInertia = 2.0f * wheel->getInverseWheelMass() / (item.radius * item.radius);  // solid disc
            btTransform local = ToBt(wheel->getLocalPose());
            // Multiplied on the right, so the wheel steers about its own vertical axis rather than
            // the actor's.
            local.setBasis(local.getBasis() * btMatrix3x3(btQuaternion(btVector3(0, 1, 0), wheel->getSteerAngle())));
            btTransform pose = actorPose * local;
            btVector3 mount = pose.getOrigin();
            item.up = pose.getBasis().getColumn(1);
            btVector3 axle = pose.getBasis().getColumn(0);
            float travel = wheel->getSuspensionTravel();
            float reach = travel + item.radius;

            KitRayCallback ray;
            ray.types = NX_ALL_SHAPES;
            // The wheel's group selects the ground by the same table as ordinary contacts. The
            // vehicle's own shapes and triggers are skipped, or the ray could end on them.
            ray.groups = getGroupCollisionMask(wheel->getGroup());
            ray.ignoredActor = actor;
            ray.skipTriggers = true;
            ray.from = mount;
            // The ray runs from the mount to the bottom of the wheel at full droop.
            ray.to = mount - item.up * reach;
            m_Backend->world->rayTest(ray.from, ray.to, ray);
            wheel->m_ContactShape = ray.shape;
            if (!ray.shape)
            {
                // Nothing within reach: -1 marks that there is no compression, the contact data is
                // reset, and the wheel hangs at full travel.
                wheel->m_PreviousCompression = -1.0f;
                wheel->m_Contact = NxWheelContactData();
                wheel->m_Contact.contactPosition = travel;
                // A free wheel still spins up under its motor and down under its brake.
                float spin = wheel->getAxleSpeed() + wheel->getMotorTorque() * item.inverseInertia * dt;
                float brake = wheel->getBrakeTorque() * item.inverseInertia * dt;
                // The brake can stop the axle but not reverse it: a spin of 3 with a brake of 5
                // gives 0, and -3 gives 0 as well.
                spin = spin > 0.0f ? std::max(0.0f, spin - brake) : std::min(0.0f, spin + brake);
                wheel->setAxleSpeed(spin);
                continue;
            }
            item.touching = true;
            item.groundVelocity = btVector3(0, 0, 0);
            item.impulse = btVector3(0, 0, 0);
            item.groundBody = nullptr;
            NxActor& groundActor = ray.shape->getActor();
            if (groundActor.isDynamic())
            {
                // Slip is measured against the moving ground, kinematic platforms included. Only a
                // non-kinematic body is remembered to take the reaction, as forces do not move a
                // kinematic one.
                item.groundVelocity = ToBt(groundActor.getPointVelocity(FromBt(ray.point)));
                if (!groundActor.readBodyFlag(NX_BF_KINEMATIC))
                    item.groundBody = groundActor.getBackend()->body;
            }
            float distance = ray.m_closestHitFraction * reach;
            item.point = ray.point;
            item.normal = ray.normal.normalized();
            // With travel 0.3 and radius 0.4 the reach is 0.7. A hit at fraction 0.8 is 0.56 away
            // and leaves a compression of 0.14.
            item.compression = reach - distance;
            // The cross product lies in the ground plane and points along the rolling direction.
            // It vanishes when the axle is parallel to the normal, and the wheel's own z axis is
            // used then.
            item.forward = axle.cross(item.normal);
            if (item.forward.length2() < 1e-8f)
                item.forward = pose.getBasis().getColumn(2);
            item.forward.normalize();
            item.lateral = item.normal.cross(item.forward).normalized();
            item.arm = item.point - centre;
            item.kNormal = denominator(item.arm, item.up);
            // A forward tire impulse changes the axle's spin as well as the body's speed, so the
            // wheel's share is added; the other two directions do not involve the axle.
            item.kForward = denominator(item.arm, item.forward) + item.radius * item.radius * item.inverseInertia;
            item.kLateral = denominator(item.arm, item.lateral);
            // Damping acts on the motion the body has, not on the gravity it is about to pick up.
            float compressionSpeed = -(currentV + currentW.cross(item.arm) - item.groundVelocity).dot(item.up);
            NxSpringDesc spring = wheel->getSuspension();
            // The spring works within the travel only; what goes beyond it is left to the hard
            // stop below.
            float springCompression = std::min(item.compression, travel);
            // The clamp keeps the suspension from pulling the body down while it extends. With
            // stiffness 20000, target 0 and compression 0.14 the spring part is 2800, to which the
            // damper adds while the body sinks.
            item.springForce = std::max(0.0f, spring.spring * (springCompression - spring.targetValue * travel) +
                                                  spring.damper * compressionSpeed);
            // Motor torque spins the axle; the tire passes the result to the ground below.
            wheel->setAxleSpeed(wheel->getAxleSpeed() + wheel->getMotorTorque() * item.inverseInertia * dt);
            work.push_back(item);
        }

        if (!kinematic)
        {
            // Suspension springs, then a hard stop where the wheel is pressed beyond its travel.
            for (WheelWork& item : work)
            {
                applyImpulse(item.up * (item.springForce * dt), item.arm);
                item.impulse += item.up * (item.springForce * dt);
            }
            // Wheels share one body, so an impulse at one changes the speed at the others;
            // repeated passes let them settle.
            for (int iteration = 0; iteration < kStopIterations; ++iteration)
                for (WheelWork& item : work)
                {
                    float overlap = item.compression - item.wheel->getSuspensionTravel();
                    if (overlap <= 0.0f || item.kNormal <= 0.0f)
                        continue;
                    // The upward speed that removes part of the overlap. An overlap of 0.055 at dt
                    // 0.02 gives (0.055 - 0.005) * 0.2 / 0.02 = 0.5.
                    float target = std::max(0.0f, overlap - kStopSlop) * kStopBias / dt;
                    float speed = relativeAt(item).dot(item.up);
                    float lambda = (target - speed) / item.kNormal;
                    // The running total is clamped, not the single correction, so a later pass may
                    // take back too strong a push without the stop ever pulling. From a total of
                    // 5, a correction of -8 is cut to -5.
                    float accumulated = std::max(0.0f, item.stopImpulse + lambda);
                    lambda = accumulated - item.stopImpulse;
                    item.stopImpulse = accumulated;
                    applyImpulse(item.up * lambda, item.arm);
                    item.impulse += item.up * lambda;
                }
        }

        // Tires, one wheel after the other. Each impulse J is implicit in the slip it leaves:
        // J = f(s0 - J k) dt, so the reported slip is the one whose curve force the tire delivered.
        for (WheelWork& item : work)
        {
            NxWheelShape* wheel = item.wheel;
            // The load decides only whether the tire acts at all; the curves are evaluated on slip
            // alone. The stop's impulse is divided by dt to match the spring's force.
            float normalForce = item.springForce + item.stopImpulse / dt;
            if (normalForce <= 0.0f)
                continue;
            float axle = wheel->getAxleSpeed();
            float brakeSpin = wheel->getBrakeTorque() * dt * item.inverseInertia;  // axle speed the brake can take
            // Braking moves the spin towards zero and stops there, as for a wheel in the air.
            float braked = axle > 0.0f ? std::max(0.0f, axle - brakeSpin) : std::min(0.0f, axle + brakeSpin);
            // Taken from the working velocity, which already holds the suspension impulses and
            // those of the wheels handled before this one.
            float ground = relativeAt(item).dot(item.forward);
            float impulse;
            if (braked == 0.0f && wheel->getBrakeTorque() > 0.0f)
            {
                // Locked: the brake holds the axle while the tire torque stays within what is left of it.
                float remaining = wheel->getBrakeTorque() * dt - std::fabs(axle) / item.inverseInertia;
                // A locked axle cannot give way, so its share is taken out again and only the body
                // yields to the tire.
                float kBody = item.kForward - item.radius * item.radius * item.inverseInertia;
                impulse = ImplicitTireImpulse(-ground, kBody, wheel->getLongitudalTireForceFunction(), dt);
                // The lock holds while the tire's torque impulse fits into the remainder. With 0.5
                // left and radius 0.5, that is up to a tire impulse of 1.
                if (std::fabs(impulse) * item.radius <= remaining)
                    axle = 0.0f;
                else
                {
                    // The tire overcomes the brake: the impulse is solved again with an axle that
                    // can turn, starting from rest. The reaction spins the wheel along with the
                    // ground, and the rest of the brake slows that spin without reversing it.
                    impulse = ImplicitTireImpulse(-ground, item.kForward, wheel->getLongitudalTireForceFunction(), dt);
                    axle = -impulse * item.radius * item.inverseInertia;
                    float left = std::max(0.0f, remaining) * item.inverseInertia;
                    axle = axle > 0.0f ? std::max(0.0f, axle - left) : std::min(0.0f, axle + left);
                }
            }
            else
            {
                // Positive slip means the tread runs faster than the ground and pushes the body
                // forward: 20 * 0.5 - 9 = 1.
                float slip = braked * item.radius - ground;
                impulse = ImplicitTireImpulse(slip, item.kForward, wheel->getLongitudalTireForceFunction(), dt);
                // The push on the body has an equal reaction on the axle, which slows a driving
                // wheel.
                axle = braked - impulse * item.radius * item.inverseInertia;
            }
            wheel->setAxleSpeed(axle);
            item.longitudinalImpulse = impulse;
            if (!kinematic)
            {
                applyImpulse(item.forward * impulse, item.arm);
                item.impulse += item.forward * impulse;
            }

            // Read after the longitudinal impulse has been applied, so the sideways solve sees its
            // effect.
            float sideways = relativeAt(item).dot(item.lateral);
            // Negated because the tire works against the sliding, while ImplicitTireImpulse()
            // returns the sign of the slip.
            float lateralImpulse = -ImplicitTireImpulse(sideways, item.kLateral, wheel->getLateralTireForceFunction(), dt);
            item.lateralImpulse = lateralImpulse;
            if (!kinematic)
            {
                applyImpulse(item.lateral * lateralImpulse, item.arm);
                item.impulse += item.lateral * lateralImpulse;
            }
        }

        // A separate pass, so the reported slips are taken from the velocity left after all wheels
        // have acted, not from an intermediate one.
        for (WheelWork& item : work)
        {
            NxWheelShape* wheel = item.wheel;
            NxWheelContactData& data = wheel->m_Contact;
            data.contactPoint = FromBt(item.point);
            data.contactNormal = FromBt(item.normal);
            data.longitudalDirection = FromBt(item.forward);
            data.lateralDirection = FromBt(item.lateral);
            data.contactForce = item.springForce + item.stopImpulse / dt;
            data.longitudalSlip = wheel->getAxleSpeed() * item.radius - relativeAt(item).dot(item.forward);
            data.lateralSlip = relativeAt(item).dot(item.lateral);
            data.longitudalImpulse = item.longitudinalImpulse;
            data.lateralImpulse = item.lateralImpulse;
            data.contactPosition = std::max(0.0f, wheel->getSuspensionTravel() - item.compression);
            wheel->m_PreviousCompression = item.compression;
            // Dynamic ground takes the reaction at the contact point.
            if (item.groundBody && item.impulse.length2() > 0.0f)
            {
                // Without this a sleeping body would ignore the force. The impulse is divided by
                // dt because Bullet multiplies the force by dt again when it integrates.
                item.groundBody->activate(true);
                item.groundBody->applyForce(-item.impulse / dt, item.point - item.groundBody->getCenterOfMassPosition());
            }
        }
        if (!kinematic && (impulseSum.length2() > 0.0f || angularImpulseSum.length2() > 0.0f))
        {
            // A summed impulse of 40 at dt 0.02 becomes a force of 2000, which has the same effect
            // over the step. A kinematic actor still gets contact data but is not pushed.
            body->applyCentralForce(impulseSum / dt);
            body->applyTorque(angularImpulseSum / dt);
        }
    }
}

// Turns this step's manifolds into trigger and contact records, diffed against the last step.
void NxScene::GatherReports(float dt)
{
    Backend& b = *m_Backend;
    auto byKey = [](const auto& x, const auto& y) { return x.key < y.key; };
    KitVector<KitTouchingPair<NxShape>>& triggers = b.stepTriggerPairs;
    KitVector<KitGatheredManifold>& manifolds = b.stepManifolds;
    KitVector<KitGatheredPoint>& points = b.stepPoints;
    triggers.clear();
    manifolds.clear();
    points.clear();

    // Without triggers and a contact report only last step's pairs can produce events.
    int manifoldCount = (b.anyTriggers || m_ContactReport) ? b.dispatcher->getNumManifolds() : 0;
    for (int m = 0; m < manifoldCount; ++m)
    {
        btPersistentManifold* manifold = b.dispatcher->getManifoldByIndexInternal(m);
        const btCollisionObject* objectA = manifold->getBody0();
        const btCollisionObject* objectB = manifold->getBody1();
        const KitObjectInfo* infoA = InfoOf(objectA);
        const KitObjectInfo* infoB = InfoOf(objectB);
        if (!infoA || !infoB)
            continue;
        // Bullet keeps manifolds, and points within them, for objects that are close but apart.
        // Only points within the touch distance count here.
        int touching = 0;
        for (int p = 0; p < manifold->getNumContacts(); ++p)
            if (manifold->getContactPoint(p).getDistance() <= kKitTouchDistance)
                ++touching;
        if (!touching)
            continue;
        if (infoA->trigger || infoB->trigger)
        {
            bool aIsTrigger = infoA->trigger != nullptr;
            NxShape* trigger = aIsTrigger ? infoA->trigger : infoB->trigger;
            const btCollisionObject* otherObject = aIsTrigger ? objectB : objectA;
            for (int p = 0; p < manifold->getNumContacts(); ++p)
            {
                const btManifoldPoint& point = manifold->getContactPoint(p);
                if (point.getDistance() > kKitTouchDistance)
                    continue;
                // Looked up per point, since a compound may touch the trigger with several shapes
                // and each is a pair of its own. Repeats are removed after sorting.
                NxShape* other = KitShapeOfObject(otherObject, aIsTrigger ? point.m_index1 : point.m_index0);
                if (other)
                    triggers.push_back({KitPairKey(trigger->getSerial(), other->getSerial()), trigger, other});
            }
            continue;
        }
        NxActor* actorA = infoA->actor;
        NxActor* actorB = infoB->actor;
        // Pairs whose groups ask for nothing are left out of the step's list, so they are not
        // tracked as touching either.
        if (!m_ContactReport || !getActorGroupPairFlags(actorA->getGroup(), actorB->getGroup()))
            continue;
        // The actor created first becomes actor 0, whichever way round Bullet stores the two. With
        // A's serial 7 and B's serial 3 the key is built from 3 and 7, and B comes first, so the
        // pair has the same key in every step.
        bool swap = actorB->getSerial() < actorA->getSerial();
        KitGatheredManifold gathered;
        gathered.key = swap ? KitPairKey(actorB->getSerial(), actorA->getSerial())
                            : KitPairKey(actorA->getSerial(), actorB->getSerial());
        // std::sort() does not keep equal elements in order, so this number restores the manifold
        // order within one pair.
        gathered.sequence = uint32_t(manifolds.size());
        gathered.actors[0] = swap ? actorB : actorA;
        gathered.actors[1] = swap ? actorA : actorB;
        // Points are found by position and count, as the array may move when it grows.
        gathered.firstPoint = uint32_t(points.size());
        for (int p = 0; p < manifold->getNumContacts(); ++p)
        {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            if (point.getDistance() > kKitTouchDistance)
                continue;
            // Bullet's normal points from B to A; ours from actor 1 to actor 0.
            btVector3 normal = swap ? -point.m_normalWorldOnB : point.m_normalWorldOnB;
            btVector3 friction = point.m_lateralFrictionDir1 * point.m_appliedImpulseLateral1 +
                                 point.m_lateralFrictionDir2 * point.m_appliedImpulseLateral2;
            if (swap)
                friction = -friction;
            KitGatheredPoint& gatheredPoint = points.emplace_back();
            // Bullet reports the impulse of the whole step; dividing by dt gives the average
            // force.
            gatheredPoint.normalForce = FromBt(normal * (point.getAppliedImpulse() / dt));
            gatheredPoint.frictionForce = FromBt(friction / dt);
            NxContactPoint& contact = gatheredPoint.contact;
            NxShape* shapeA = KitShapeOfObject(objectA, point.m_index0);
            NxShape* shapeB = KitShapeOfObject(objectB, point.m_index1);
            contact.shape0 = swap ? shapeB : shapeA;
            contact.shape1 = swap ? shapeA : shapeB;
            // Against a static actor the point lies on its surface (where the body touched the
            // world), whatever the body's penetration in this step; else on actor 0's surface.
            const bool onB = actorB->isDynamic() == actorA->isDynamic() ? swap : !actorB->isDynamic();
            contact.point = FromBt(onB ? point.getPositionWorldOnB() : point.getPositionWorldOnA());
            contact.normal = FromBt(normal);
            contact.separation = point.getDistance();
        }
        gathered.pointCount = uint32_t(points.size()) - gathered.firstPoint;
        manifolds.push_back(gathered);
    }

    // Triggers: enter and stay for pairs of this step, leave for pairs of the last step only, all
    // in key order. A pair seen through several points or manifolds counts once.
    std::sort(triggers.begin(), triggers.end(), byKey);
    triggers.erase(std::unique(triggers.begin(), triggers.end(),
                               [](const auto& x, const auto& y) { return x.key == y.key; }),
                   triggers.end());
    auto flagsOf = [](NxShape* trigger) { return trigger->getFlags(); };
    // Merges two lists sorted by key. With 2 and 5 from the last step and 5 and 9 now, 2 leaves, 5
    // stays and 9 enters.
    for (size_t now = 0, last = 0; now < triggers.size() || last < b.triggerPairs.size();)
    {
        const bool fromLast = now == triggers.size() ||
                              (last < b.triggerPairs.size() && b.triggerPairs[last].key < triggers[now].key);
        if (fromLast)
        {
            const KitTouchingPair<NxShape>& pair = b.triggerPairs[last++];
            if (flagsOf(pair.first) & NX_TRIGGER_ON_LEAVE)
                b.pendingTriggers.push_back({pair.first, pair.second, NX_TRIGGER_STATUS_LEAVE});
            continue;
        }
        const KitTouchingPair<NxShape>& pair = triggers[now++];
        // Smaller keys of the last step have been dealt with at this point, so comparing the next
        // one is enough.
        const bool known = last < b.triggerPairs.size() && b.triggerPairs[last].key == pair.key;
        if (known)
            ++last;
        uint32_t wanted = known ? NX_TRIGGER_ON_STAY : NX_TRIGGER_ON_ENTER;
        // The trigger's flags filter the events only. The pair remains in the list either way, so
        // a missing enter event does not upset a later stay or leave.
        if (flagsOf(pair.first) & wanted)
            b.pendingTriggers.push_back({pair.first, pair.second, known ? NX_TRIGGER_STATUS_STAY : NX_TRIGGER_STATUS_ENTER});
    }
    // This step's sorted list becomes the last step's; the old one is cleared at the start of the
    // next call.
    b.triggerPairs.swap(triggers);

    // Contacts: start, touch and end by the actor groups' pair flags, ordered by actor creation.
    // The manifolds of one pair make one record, their points and forces taken in manifold order.
    std::sort(manifolds.begin(), manifolds.end(), [](const KitGatheredManifold& x, const KitGatheredManifold& y) {
        return x.key != y.key ? x.key < y.key : x.sequence < y.sequence;
    });
    KitVector<KitTouchingPair<NxActor>>& current = b.stepContactPairs;
    current.clear();
    size_t last = 0;
    auto endTouch = [&](const KitTouchingPair<NxActor>& pair) {
        // The flags are read when the touch ends, so a change made during the contact counts.
        uint32_t flags = getActorGroupPairFlags(pair.first->getGroup(), pair.second->getGroup());
        if (!(flags & NX_NOTIFY_ON_END_TOUCH))
            return;
        KitContactRecord& record = b.pendingContacts.emplace_back();
        record.actors[0] = pair.first;
        record.actors[1] = pair.second;
        record.firstPoint = uint32_t(b.pendingPoints.size());
        record.events = NX_NOTIFY_ON_END_TOUCH;
    };
    for (size_t m = 0; m < manifolds.size();)
    {
        const KitPairKey key = manifolds[m].key;
        // Last-step pairs with smaller keys are not touching now; ending them here keeps all
        // records in key order.
        while (last < b.contactPairs.size() && b.contactPairs[last].key < key)
            endTouch(b.contactPairs[last++]);
        const bool known = last < b.contactPairs.size() && b.contactPairs[last].key == key;
        if (known)
            ++last;
        KitContactRecord record;
        record.actors[0] = manifolds[m].actors[0];
        record.actors[1] = manifolds[m].actors[1];
        record.firstPoint = uint32_t(b.pendingPoints.size());
        // Takes in all manifolds with this key, which the sort placed side by side, and moves m on
        // to the next pair.
        for (; m < manifolds.size() && manifolds[m].key == key; ++m)
            for (uint32_t p = 0; p < manifolds[m].pointCount; ++p)
            {
                const KitGatheredPoint& point = points[manifolds[m].firstPoint + p];
                record.normalForce += point.normalForce;
                record.frictionForce += point.frictionForce;
                b.pendingPoints.push_back(point.contact);
            }
        record.pointCount = uint32_t(b.pendingPoints.size()) - record.firstPoint;
        uint32_t flags = getActorGroupPairFlags(record.actors[0]->getGroup(), record.actors[1]->getGroup());
        // A new pair may report start and touch in a single record; a known one can report touch
        // only.
        record.events = flags & ((known ? 0u : uint32_t(NX_NOTIFY_ON_START_TOUCH)) | uint32_t(NX_NOTIFY_ON_TOUCH));
        // Stored even when no event is wanted, or the pair would look new again in the next step
        // and its end would be missed.
        current.push_back({key, record.actors[0], record.actors[1]});
        if (record.events)
            b.pendingContacts.push_back(record);
        else
            b.pendingPoints.resize(record.firstPoint);
    }
    // What remains of the last step's list has no partner in this one, so those touches have
    // ended.
    while (last < b.contactPairs.size())
        endTouch(b.contactPairs[last++]);
    b.contactPairs.swap(current);

    // Broken joints, in creation order.
    for (NxJoint* joint : m_Joints)
        if (joint->m_State == NX_JS_SIMULATING && joint->getBackend()->constraint &&
            !joint->getBackend()->constraint->isEnabled())
        {
            // Bullet disables a constraint once its impulse passes the threshold set in
            // simulate(). The new state makes sure the break is queued once, not in each later
            // step.
            joint->m_State = NX_JS_BROKEN;
            b.pendingBreaks.push_back(joint);
        }
}

bool NxScene::fetchResults(NxSimulationStatus, bool)
{
    Backend& b = *m_Backend;
    // The reports leave the pending queues before any is delivered, so that a report handler
    // releasing actors or shapes edits nothing being handed out. A fetch from inside a handler
    // takes the rare path with queues of its own.
    KitVector<KitTriggerRecord> nestedTriggers;
    KitVector<KitContactRecord> nestedContacts;
    KitVector<NxContactPoint> nestedPoints;
    KitVector<NxJoint*> nestedBreaks;
    // Set when a report handler calls fetchResults() itself; the shared delivery queues are then
    // still being read by the outer call.
    const bool nested = b.delivering;
    KitVector<KitTriggerRecord>& triggers = nested ? nestedTriggers : b.deliveringTriggers;
    KitVector<KitContactRecord>& contacts = nested ? nestedContacts : b.deliveringContacts;
    KitVector<NxContactPoint>& contactPoints = nested ? nestedPoints : b.deliveringPoints;
    KitVector<NxJoint*>& breaks = nested ? nestedBreaks : b.deliveringBreaks;
    // Swapping hands over the records and keeps the vectors' storage in use. Whatever a handler
    // causes to be queued from here on waits for the next fetch.
    triggers.swap(b.pendingTriggers);
    contacts.swap(b.pendingContacts);
    contactPoints.swap(b.pendingPoints);
    breaks.swap(b.pendingBreaks);
    b.pendingTriggers.clear();
    b.pendingContacts.clear();
    b.pendingPoints.clear();
    b.pendingBreaks.clear();
    b.delivering = true;

    // Without a report object the records are dropped at the end of this call rather than kept.
    if (m_TriggerReport)
        for (KitTriggerRecord& record : triggers)
            m_TriggerReport->onTrigger(*record.trigger, *record.other, record.status);
    if (m_ContactReport)
        for (KitContactRecord& record : contacts)
        {
            NxContactPair pair;
            pair.actors[0] = record.actors[0];
            pair.actors[1] = record.actors[1];
            pair.isDeletedActor[0] = record.actors[0] == nullptr;
            pair.isDeletedActor[1] = record.actors[1] == nullptr;
            pair.sumNormalForce = record.normalForce;
            pair.sumFrictionForce = record.frictionForce;
            // The pointer refers to the delivery queue, which is cleared below, so a handler must
            // copy the points it wants to keep. An end of touch has none and gets null.
            pair.points = record.pointCount ? contactPoints.data() + record.firstPoint : nullptr;
            pair.pointCount = record.pointCount;
            m_ContactReport->onContactNotify(pair, record.events);
        }
    for (NxJoint* joint : breaks)
    {
        // Compares the address only, without reading the joint, as an earlier handler may have
        // released it.
        if (std::find(m_Joints.begin(), m_Joints.end(), joint) == m_Joints.end())
            continue;  // released meanwhile
        const NxJointDesc& desc = joint->getType() == NX_JOINT_REVOLUTE ? static_cast<const NxJointDesc&>(joint->m_Revolute)
                                                                        : static_cast<const NxJointDesc&>(joint->m_D6);
        // The limit the joint had in the last step, computed as in simulate(), and not the impulse
        // that was measured when it broke.
        float impulse = std::min(desc.maxForce, desc.maxTorque) * m_LastTimeStep;
        bool release = m_Notify ? m_Notify->onJointBreak(impulse, *joint) : false;
        // Looked up a second time because the handler may have released the joint itself before
        // asking for its release.
        if (release && std::find(m_Joints.begin(), m_Joints.end(), joint) != m_Joints.end())
            releaseJoint(*joint);
    }
    // Only the outermost call resets the flag; a nested one leaves it set for the call around it.
    b.delivering = nested;
    triggers.clear();
    contacts.clear();
    contactPoints.clear();
    breaks.clear();
    // simulate() finishes its work before it returns, so there is nothing to wait for and both
    // arguments are ignored.
    return true;
}
