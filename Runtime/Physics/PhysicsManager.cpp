// The physics module's start-up and shut-down, the scene set-up, the manager's settings and how
// each reaches the kit, the kit allocator and output stream, the report objects and the scene
// rebuild. The fixed step and its events are in PhysicsSimulation.cpp.
#include "Runtime/Physics/PhysicsManager.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "Platform/PhysicsKit/NxCooking.h"
#include "Platform/PhysicsKit/NxPhysicsSDK.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/TransferNameConversionHook.h"
#include "Runtime/Filters/CollisionMeshData.h"
#include "Runtime/Filters/Mesh.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/Raycast.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryManager.h"

namespace
{
// Every kit allocation goes to the "Physics" label, 16-byte aligned.
class NovodexAllocator : public NxUserAllocator
{
public:
    void* malloc(size_t size) override
    {
        return AllocateMemory(size, 16, kMemPhysics, kAllocateOptionNone, "", __LINE__);
    }
    void* realloc(void* memory, size_t size) override
    {
        return ReallocateMemory(memory, size, 16, kMemPhysics, kAllocateOptionNone, "", __LINE__);
    }
    // Memory has to go back under the label that malloc and realloc took it from.
    void free(void* memory) override { FreeMemory(memory, kMemPhysics); }
};

// The kit's messages reach the engine log; code 206 (a note the kit repeats every step) is dropped.
class ErrorStream : public NxUserOutputStream
{
public:
    void reportError(int code, const char* message, const char* file, int line) override
    {
        if (code == 206)
            return;
        DebugLogMessage(message ? message : "", 0, file ? file : "", line, kLogModeError, 0, 0);
    }
    void print(const char* message) override { DebugLogMessage(message ? message : "", 0, "", 0, kLogModeLog, 0, 0); }
};

NovodexAllocator gAllocator;
ErrorStream gErrorStream;

// The process-wide kit state. A null sdk means physics is not running, and the functions below
// test it or the scene before they touch the kit.
struct PhysicsModule
{
    NxPhysicsSDK* sdk = nullptr;
    NxScene* scene = nullptr;
    // Made once and kept when RecreateScene replaces the main scene.
    NxScene* inactiveScene = nullptr;
    // CreatePhysicsScene sets the number of slots and fills them with null, so each user has to
    // test a slot first.
    dynamic_array<NxScene*> clothScenes{kMemPhysics};
};
PhysicsModule gModule;

// Kit parameters that hold settings of the manager.
enum
{
    kParamMinPenetration = 1,
    // The kit holds both sleep thresholds squared: their setters square the value and their
    // getters take the root.
    kParamSleepVelocitySquared = 2,
    kParamSleepAngularVelocitySquared = 3,
    // The kit holds this as a negative velocity; the setter and getter flip the sign.
    kParamBounceThreshold = 4,
    kParamMaxAngularVelocity = 7,
    kParamContinuousCollision = 8,
    kParamCCDEpsilon = 73,
    kParamAdaptiveForce = 98,
};

// ---------------------------------------------------------------------------------------------
// Report objects: each only appends to its queue; they run inside the fetch.

class TriggerMessage : public NxUserTriggerReport
{
public:
    // Keeps a reference to a queue inside the manager, so the report has to be removed before that
    // manager is destroyed.
    explicit TriggerMessage(dynamic_array<TriggerRecord>& queue) : m_Queue(queue) {}
    void onTrigger(NxShape& triggerShape, NxShape& otherShape, NxTriggerFlag status) override
    {
        // The record holds plain pointers to the colliders. ForgetQueuedComponent has to clear
        // them if a collider goes before the record is handled.
        m_Queue.push_back(TriggerRecord{uint32_t(status), static_cast<Collider*>(triggerShape.userData),
                                        static_cast<Collider*>(otherShape.userData)});
    }

private:
    dynamic_array<TriggerRecord>& m_Queue;
};

// Turns each touching pair into one Collision record. Contact arrays are taken from the spare list
// when it has some, so that a busy scene need not allocate an array per pair.
class ContactMessage : public NxUserContactReport
{
public:
    ContactMessage(dynamic_array<Collision>& queue, dynamic_array<dynamic_array<ContactPoint>>& spareContacts)
        : m_Queue(queue), m_SpareContacts(spareContacts)
    {
    }
    void onContactNotify(NxContactPair& pair, uint32_t events) override
    {
        Collision& record = m_Queue.emplace_back();
        record.events = events;
        if (m_SpareContacts.empty())
            record.contacts = dynamic_array<ContactPoint>(kMemPhysics);
        else
        {
            // The storage is moved out before pop_back destroys the slot, and the points left from
            // its earlier use are then cleared.
            record.contacts = std::move(m_SpareContacts.back());
            m_SpareContacts.pop_back();
            record.contacts.clear();
        }
        Vector3f velocities[2];
        for (int side = 0; side < 2; ++side)
        {
            // A deleted actor must not be read. Its side is skipped and keeps the record's initial
            // body and collider.
            NxActor* actor = pair.isDeletedActor[side] ? nullptr : pair.actors[side];
            if (!actor)
                continue;
            record.bodies[side] = static_cast<Rigidbody*>(actor->userData);
            // The actor's first shape stands for the whole side. With several shapes the one that
            // touched may be another; the contact points below name the exact colliders.
            record.colliders[side] =
                actor->getNbShapes() > 0 ? static_cast<Collider*>(actor->getShapes()[0]->userData) : nullptr;
            if (actor->isDynamic())
                velocities[side] = actor->getLinearVelocity();
        }
        record.normalForce = pair.sumNormalForce;
        record.frictionForce = pair.sumFrictionForce;
        // Side 0 minus side 1: velocities of (3, 0, 0) and (-1, 0, 0) give (4, 0, 0). The order
        // has to match bodies[0] and bodies[1].
        record.relativeVelocity = velocities[0] - velocities[1];
        record.contacts.reserve(pair.pointCount);
        for (uint32_t i = 0; i < pair.pointCount; ++i)
        {
            const NxContactPoint& point = pair.points[i];
            ContactPoint& contact = record.contacts.emplace_back();
            contact.colliders[0] = point.shape0 ? static_cast<Collider*>(point.shape0->userData) : nullptr;
            contact.colliders[1] = point.shape1 ? static_cast<Collider*>(point.shape1->userData) : nullptr;
            contact.point = point.point;
            contact.normal = point.normal;
        }
    }

private:
    dynamic_array<Collision>& m_Queue;
    dynamic_array<dynamic_array<ContactPoint>>& m_SpareContacts;
};

class BrokenJointMessage : public NxUserNotify
{
public:
    explicit BrokenJointMessage(dynamic_array<JointBreakRecord>& queue) : m_Queue(queue) {}
    bool onJointBreak(float breakingImpulse, NxJoint& brokenJoint) override
    {
        // The kit releases the joint after this call: its component forgets it here.
        Joint* owner = static_cast<Joint*>(brokenJoint.userData);
        // The link is cut on both sides, so neither the joint component nor the kit joint still
        // points at the other when the kit releases it.
        brokenJoint.userData = nullptr;
        if (owner)
            owner->ForgetKitJoint();
        // An instance ID is queued instead of a pointer, so the record stays harmless if the
        // component is destroyed before it is handled. A joint without an owner gives 0.
        m_Queue.push_back(JointBreakRecord{breakingImpulse, owner ? owner->GetInstanceID() : 0});
        return true;
    }

private:
    dynamic_array<JointBreakRecord>& m_Queue;
};

// Saves each live material's kit material and releases it, for a scene rebuild or shut-down.
std::vector<std::pair<PhysicMaterial*, NxMaterialDesc>> SavePhysicMaterials()
{
    std::vector<std::pair<PhysicMaterial*, NxMaterialDesc>> saved;
    std::vector<Object*> materials;
    Object::FindAllDerivedObjectPointers(PhysicMaterial::GetClassIDStatic(), materials);
    for (Object* object : materials)
    {
        PhysicMaterial* material = static_cast<PhysicMaterial*>(object);
        NxMaterialDesc desc;
        // The live kit material is preferred because it also holds the anisotropy, which
        // BuildDescription leaves out. The fallback serves materials that were loaded without a
        // scene.
        if (NxMaterial* kit = material->GetKitMaterial())
            kit->saveToDesc(desc);
        else
            material->BuildDescription(desc);
        saved.emplace_back(material, desc);
        // Has to come after the save, since it drops the kit pointer, and while the scene still
        // exists, since the scene does the release.
        material->ReleaseKitMaterial();
    }
    return saved;
}
} // namespace

NxPhysicsSDK* GetPhysicsSDK() { return gModule.sdk; }

// Takes a plain Object and does nothing if it is not a CapsuleCollider.
void SetCapsuleHeightOfPrimitive(Object& capsule, float height)
{
    if (CapsuleCollider* collider = dynamic_pptr_cast<CapsuleCollider>(&capsule))
        collider->SetHeight(height);
}
NxScene* GetPhysicsScene() { return gModule.scene; }
NxScene* GetInactivePhysicsScene() { return gModule.inactiveScene; }

dynamic_array<NxScene*>& GetClothScenes() { return gModule.clothScenes; }
NxUserOutputStream& GetPhysicsErrorStream() { return gErrorStream; }

int ClothSceneCountForProcessors(int processorCount)
{
    // One processor gives 1 scene, 2 give 8, 4 give 16; from 8 processors on the count stays at
    // 32.
    return processorCount < 2 ? 1 : std::min(4 * processorCount, 32);
}

void InitializePhysics()
{
    InitializePhysicsWithVersion(NX_PHYSICS_SDK_VERSION);
}

void InitializePhysicsWithVersion(uint32_t version)
{
    // Registered ahead of the early return, so data stored under the misspelled key can load even
    // if the SDK cannot be created.
    AddTransferNameConversion("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    if (gModule.sdk)
        return;
    // The allocator and the stream are globals because the SDK goes on using them until it is
    // released.
    gModule.sdk = NxCreatePhysicsSDK(version, &gAllocator, &gErrorStream, NxPhysicsSDKDesc());
    if (!gModule.sdk)
    {
        MIREL_LOG_ENTRY("Couldn't load physics", kLogModeFatal, 0);
        return;
    }
    if (!NxInitCooking(&gErrorStream))
        MIREL_LOG_ENTRY("Couldn't load physics ", kLogModeFatal, 0);
    // Set before the scene is made, so that the scene runs with adaptive force off from its first
    // step.
    gModule.sdk->setParameter(kParamAdaptiveForce, 0.0f);
    CreatePhysicsScene();
    CreateRaycastInterface();
    CreateControllerManager();
}

// Builds the main scene with its report classes and built-in materials, both at start-up and from
// RecreateScene. It overwrites the scene pointer, so an earlier main scene has to be released
// first.
void CreatePhysicsScene()
{
    if (!gModule.sdk)
        return;
    NxSceneDesc desc;
    desc.gravity = Vector3f(0.0f, 0.0f, 0.0f);
    desc.maxTimestep = 1.0f / 60.0f;
    desc.maxIter = 8;
    // A rebuild finds this scene in place and keeps it. It has no gravity, while the main scene
    // gets its own below.
    if (!gModule.inactiveScene)
        gModule.inactiveScene = gModule.sdk->createScene(desc);
    gModule.scene = gModule.sdk->createScene(desc);
    if (!gModule.scene)
        return;
    NxScene& scene = *gModule.scene;
    // A starting value: the manager's AwakeFromLoad and SetGravity replace it with the stored
    // gravity.
    scene.setGravity(Vector3f(0.0f, -9.81f, 0.0f));
    // Variable stepping: each simulate advances by exactly the time given.
    scene.setTiming(1.0f, 8, 1);

    // hardware_concurrency may return 0 when the count is unknown; that is taken as one processor.
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    gModule.clothScenes.assign(size_t(ClothSceneCountForProcessors(int(processors))), nullptr);

    // Contact-report classes: 0 none, 1 enter and exit, 2 also staying in touch.
    const uint32_t groupFlags[3] = {0, NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_END_TOUCH,
                                    NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_END_TOUCH | NX_NOTIFY_ON_TOUCH};
    // A pair reports what either class asks for. Classes 0 and 1 give enter and exit, 0 and 2 also
    // give staying in touch, and 0 with 0 gives nothing.
    for (NxActorGroup i = 0; i < 3; ++i)
        for (NxActorGroup j = 0; j < 3; ++j)
            scene.setActorGroupPairFlags(i, j, groupFlags[i] | groupFlags[j]);
    // Holds until ApplyLayerCollisionMatrix writes the pair (3, 3) again from bit 3 of word 3.
    scene.setGroupCollisionFlag(3, 3, false);

    // These two are created before a PhysicMaterial can make its own in this scene, so they come
    // in the same order in each new scene.
    NxMaterialDesc frictionless;
    frictionless.dirOfAnisotropy = Vector3f(1.0f, 0.0f, 0.0f);
    scene.createMaterial(frictionless);
    // The wheel colliders' material: friction is theirs to compute.
    frictionless.flags = NX_MF_DISABLE_FRICTION;
    scene.createMaterial(frictionless);
}

// Takes physics down from the users to the SDK: queries and controllers, materials, reports, the
// components' kit pointers, the scenes, the shared meshes, cooking and last the SDK. Each stage
// still needs the ones after it, so the order matters.
void CleanupPhysics()
{
    if (!gModule.sdk)
        return;
    DestroyRaycastInterface();
    ReleaseControllerManager();
    // Called for the release alone; the saved descriptions are dropped.
    SavePhysicMaterials();
    if (PhysicsManager* manager = GetPhysicsManagerIfExists())
        manager->RemovePhysicsReports();
    else if (gModule.scene)
    {
        // With no manager to do it, the reports are deleted here. They go before the scene, which
        // holds the pointers to them.
        delete gModule.scene->getUserTriggerReport();
        delete gModule.scene->getUserContactReport();
        delete gModule.scene->getUserNotify();
        gModule.scene->setUserTriggerReport(nullptr);
        gModule.scene->setUserContactReport(nullptr);
        gModule.scene->setUserNotify(nullptr);
    }
    // Components still alive point into the scenes, which go now: they forget their kit objects.
    std::vector<Object*> components;
    // Forgetting drops the pointers without a release per object, since releasing the scenes below
    // frees what they point to.
    Object::FindAllDerivedObjectPointers(Rigidbody::GetClassIDStatic(), components);
    for (Object* object : components)
        static_cast<Rigidbody*>(object)->ForgetKitObjects();
    components.clear();
    Object::FindAllDerivedObjectPointers(Collider::GetClassIDStatic(), components);
    for (Object* object : components)
        if (Collider* collider = dynamic_cast<Collider*>(object))
            collider->ForgetKitObjects();
    if (gModule.scene)
        gModule.sdk->releaseScene(*gModule.scene);
    if (gModule.inactiveScene)
        gModule.sdk->releaseScene(*gModule.inactiveScene);
    for (NxScene* cloth : gModule.clothScenes)
        if (cloth)
            gModule.sdk->releaseScene(*cloth);
    gModule.clothScenes.clear();
    // Meshes keep shared kit meshes made in this SDK: with the scenes gone they are unused and
    // go while the SDK still exists.
    components.clear();
    Object::FindAllDerivedObjectPointers(Mesh::GetClassIDStatic(), components);
    for (Object* object : components)
        static_cast<Mesh*>(object)->GetCollisionMesh().Clear();
    NxCloseCooking();
    gModule.sdk->release();
    // Back to null pointers, so that a later InitializePhysics passes its guard and builds
    // everything anew.
    gModule = PhysicsModule();
}

PhysicsManager* GetPhysicsManagerIfExists()
{
    // Null when no manager is registered in the slot or the object there is of another class.
    return dynamic_pptr_cast<PhysicsManager>(GetGameManagerIfExists(kPhysicsManager));
}

// The caller has to know that the manager exists: the pointer is dereferenced without a test. Code
// that can run without one uses GetPhysicsManagerIfExists.
PhysicsManager& GetPhysicsManager()
{
    return *GetPhysicsManagerIfExists();
}

// ---------------------------------------------------------------------------------------------
// PhysicsManager

PhysicsManager::PhysicsManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Gravity(0.0f, -9.81f, 0.0f), m_RaycastsHitTriggers(true),
      m_CollidersFollowTransform(true), m_SolverIterationCount(6), m_LayerCollisionMatrix(kLayerCount, 0xFFFFFFFFu),
      m_CachedDefaultMaterial(nullptr), m_TriggerQueue(kMemPhysics), m_CollisionQueue(kMemPhysics),
      m_SpareContactArrays(kMemPhysics), m_JointBreakQueue(kMemPhysics), m_ClothFrameTime(0.0f), m_OwnsReports(false)
{
    // Without an SDK the manager is just its stored settings. With one, constructing it already
    // changes the kit: the parameters, the default material and the reports.
    if (NxPhysicsSDK* sdk = gModule.sdk)
    {
        sdk->setParameter(kParamMinPenetration, 0.01f);
        sdk->setParameter(kParamContinuousCollision, 1.0f);
        sdk->setParameter(kParamCCDEpsilon, 0.01f);
        // The default material reference is not loaded yet, so index 0 gets the built-in friction
        // of 0.6 for now; AwakeFromLoad applies the real one.
        ApplyDefaultMaterial();
        InstallPhysicsReports();
    }
    // Kept for SetCollidersFollowTransform, which switches a message for each of these classes. A
    // collider class registered later would be absent from the list.
    Object::FindAllDerivedClasses(Collider::GetClassIDStatic(), m_ColliderClasses, true);
}

PhysicsManager::~PhysicsManager()
{
    // A manager whose reports were taken over must leave them alone: the ones in the scene now
    // write to the other manager's queues.
    if (m_OwnsReports)
        RemovePhysicsReports();
    // The nodes belong to the bodies, which may outlive the manager, so the lists unlink them
    // before they go.
    for (List<ListNode<Rigidbody>>& list : m_DepthLists)
        list.clear();
    m_InterpolationList.clear();
}

void PhysicsManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (!gModule.sdk || !gModule.scene)
        return;
    // Loading fills in the fields alone; this and the next calls bring them to the kit.
    gModule.scene->setGravity(m_Gravity);
    ApplyLayerCollisionMatrix();
    // There is one material at index 0, so a second manager that is not the registered one must
    // not overwrite it.
    if (GetGameManagerIfExists(kPhysicsManager) == this)
        ApplyDefaultMaterial();
}

void PhysicsManager::Reset()
{
    Super::Reset();
    if (!gModule.sdk)
        return;
    // Gravity and the layer matrix change in the fields here and reach the scene with the next
    // AwakeFromLoad; the penetration setting below goes to the kit at once.
    m_Gravity = Vector3f(0.0f, -9.81f, 0.0f);
    m_LayerCollisionMatrix.assign(size_t(kLayerCount), 0xFFFFFFFFu);
    m_SolverIterationCount = 6;
    gModule.sdk->setParameter(kParamMinPenetration, 0.01f);
}

void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    m_Gravity = gravity;
    if (gModule.scene)
        gModule.scene->setGravity(gravity);
}

void PhysicsManager::SetSolverIterationCount(int count)
{
    // Clamped to 1 to 100: 0 becomes 1 and 250 becomes 100. Without an SDK the call leaves the
    // count as it was.
    if (gModule.sdk)
        m_SolverIterationCount = std::clamp(count, 1, 100);
}

// The value lives in the kit alone: a threshold of 2 is stored as -2 and negated again here.
// Without an SDK the fixed 2 is returned.
float PhysicsManager::GetBounceThreshold() const
{
    return gModule.sdk ? -gModule.sdk->getParameter(kParamBounceThreshold) : 2.0f;
}

void PhysicsManager::SetBounceThreshold(float threshold)
{
    if (gModule.sdk)
        gModule.sdk->setParameter(kParamBounceThreshold, -threshold);
}

float PhysicsManager::GetSleepVelocity() const
{
    return gModule.sdk ? std::sqrt(gModule.sdk->getParameter(kParamSleepVelocitySquared)) : 0.15f;
}

// A velocity of 0.15 is stored as 0.0225. The square loses the sign, so -0.15 reads back as 0.15.
void PhysicsManager::SetSleepVelocity(float velocity)
{
    if (gModule.sdk)
        gModule.sdk->setParameter(kParamSleepVelocitySquared, velocity * velocity);
}

float PhysicsManager::GetSleepAngularVelocity() const
{
    return gModule.sdk ? std::sqrt(gModule.sdk->getParameter(kParamSleepAngularVelocitySquared)) : 0.14f;
}

// Squared like the linear threshold: 0.14 is stored as 0.0196.
void PhysicsManager::SetSleepAngularVelocity(float velocity)
{
    if (gModule.sdk)
        gModule.sdk->setParameter(kParamSleepAngularVelocitySquared, velocity * velocity);
}

float PhysicsManager::GetMaxAngularVelocity() const
{
    return gModule.sdk ? gModule.sdk->getParameter(kParamMaxAngularVelocity) : 7.0f;
}

void PhysicsManager::SetMaxAngularVelocity(float velocity)
{
    if (gModule.sdk)
        gModule.sdk->setParameter(kParamMaxAngularVelocity, velocity);
}

float PhysicsManager::GetMinPenetrationForPenalty() const
{
    return gModule.sdk ? gModule.sdk->getParameter(kParamMinPenetration) : 1.0f;
}

void PhysicsManager::SetMinPenetrationForPenalty(float penetration)
{
    if (gModule.sdk)
        gModule.sdk->setParameter(kParamMinPenetration, penetration);
}

// To keep layers 2 and 5 apart, clear bit 5 of word 2; bit 2 of word 5 has no effect. An invalid
// layer is ignored. Each call sends the whole matrix to the scene again.
void PhysicsManager::SetLayerCollisionMatrixWord(int layer, uint32_t word)
{
    if (layer < 0 || layer >= kLayerCount)
        return;
    m_LayerCollisionMatrix[size_t(layer)] = word;
    ApplyLayerCollisionMatrix();
}

void PhysicsManager::ApplyLayerCollisionMatrix()
{
    if (!gModule.scene)
        return;
    // Only bits j >= i of word i count: the pair (i, j) is set once, from the lower layer's word.
    for (int i = 0; i < kLayerCount; ++i)
        for (int j = i; j < kLayerCount; ++j)
            gModule.scene->setGroupCollisionFlag(NxCollisionGroup(i), NxCollisionGroup(j),
                                                 ((m_LayerCollisionMatrix[size_t(i)] >> j) & 1u) != 0);
}

void PhysicsManager::SetDefaultMaterial(PhysicMaterial* material)
{
    m_DefaultMaterial = material;
    ApplyDefaultMaterial();
}

// Writes the default material's values into the kit material at index 0, which serves shapes
// without a material of their own. The object at that index stays and its contents change, so
// those shapes need no update.
void PhysicsManager::ApplyDefaultMaterial()
{
    m_CachedDefaultMaterial = m_DefaultMaterial.Get();
    if (!gModule.scene)
        return;
    // A default material with no kit material yet falls through to the built-in 0.6; once it is
    // awake it copies itself to index 0 through its own AwakeFromLoad.
    if (m_CachedDefaultMaterial && m_CachedDefaultMaterial->GetKitMaterial())
    {
        m_CachedDefaultMaterial->CopyToDefaultMaterial();
        return;
    }
    NxMaterialDesc desc;
    desc.dynamicFriction = 0.6f;
    desc.staticFriction = 0.6f;
    desc.dirOfAnisotropy = Vector3f(1.0f, 0.0f, 0.0f);
    if (NxMaterial* defaultMaterial = gModule.scene->getMaterialFromIndex(0))
        defaultMaterial->loadFromDesc(desc);
}

void PhysicsManager::InstallPhysicsReports()
{
    if (!gModule.scene)
        return;
    // A second manager (tests, the data builder) takes the reports over from the first.
    delete gModule.scene->getUserTriggerReport();
    delete gModule.scene->getUserContactReport();
    delete gModule.scene->getUserNotify();
    // The new reports write straight into this manager's queues, so the manager has to remove
    // them, or lose them to another manager, before it is destroyed.
    gModule.scene->setUserTriggerReport(new TriggerMessage(m_TriggerQueue));
    gModule.scene->setUserContactReport(new ContactMessage(m_CollisionQueue, m_SpareContactArrays));
    gModule.scene->setUserNotify(new BrokenJointMessage(m_JointBreakQueue));
    // Clears the flag on the other managers, so that their destructors do not delete the reports
    // just installed. The table may hold this manager too, so its own flag is set after the loop.
    for (Object* object : GetGameManagerTable().m_Managers)
        if (PhysicsManager* other = dynamic_pptr_cast<PhysicsManager>(object))
            other->m_OwnsReports = false;
    m_OwnsReports = true;
}

void PhysicsManager::RemovePhysicsReports()
{
    m_OwnsReports = false;
    if (!gModule.scene)
        return;
    // Each report is detached from the scene before it is deleted, so the scene is not left with a
    // pointer to freed memory.
    NxUserTriggerReport* trigger = gModule.scene->getUserTriggerReport();
    gModule.scene->setUserTriggerReport(nullptr);
    delete trigger;
    NxUserContactReport* contact = gModule.scene->getUserContactReport();
    gModule.scene->setUserContactReport(nullptr);
    delete contact;
    NxUserNotify* notify = gModule.scene->getUserNotify();
    gModule.scene->setUserNotify(nullptr);
    delete notify;
}

// Replaces the main scene with a new one and carries over what belongs to it: materials, reports,
// gravity and the layer matrix. The materials and reports must leave the old scene before it is
// released.
void PhysicsManager::RecreateScene()
{
    if (!gModule.sdk || !gModule.scene)
        return;
    // Only a scene that holds nothing is rebuilt: bodies and shapes point into it.
    NxScene& scene = *gModule.scene;
    if (scene.getNbActors() != 0 || scene.getNbJoints() != 0 || scene.getNbStaticShapes() != 0)
        return;
    std::vector<std::pair<PhysicMaterial*, NxMaterialDesc>> materials = SavePhysicMaterials();
    RemovePhysicsReports();
    for (NxScene*& cloth : gModule.clothScenes)
        if (cloth)
        {
            // The slots have to be released here, because CreatePhysicsScene overwrites the array
            // with nulls and the old pointers would be lost.
            gModule.sdk->releaseScene(*cloth);
            cloth = nullptr;
        }
    gModule.sdk->releaseScene(*gModule.scene);
    gModule.scene = nullptr;
    CreatePhysicsScene();
    InstallPhysicsReports();
    if (!gModule.scene)
        return;
    for (auto& [material, desc] : materials)
    {
        // The material gets the index it has in the new scene. With a kit material adopted, the
        // AwakeFromLoad that follows updates it from the fields instead of creating a second one,
        // and sets the anisotropy again.
        material->AdoptKitMaterial(gModule.scene->createMaterial(desc));
        material->AwakeFromLoad(kDefaultAwakeFromLoad);
    }
    // The new scene starts with the fixed gravity and default group flags; this sends the stored
    // ones and, for the registered manager, the default material.
    AwakeFromLoad(kDefaultAwakeFromLoad);
}

void PhysicsManager::SetCollidersFollowTransform(bool follow)
{
    MessageHandlers& handlers = GetMessageHandlers();
    // Switches the transform message off or on for whole classes, so it applies to colliders made
    // later as well as to existing ones.
    for (int classID : m_ColliderClasses)
        handlers.SetMessageCallbackEnabled(classID, kOnTransformChanged.messageID, follow);
    m_CollidersFollowTransform = follow;
}

void PhysicsManager::AddToDepthList(int depth, ListNode<Rigidbody>& node)
{
    // The last list is kept for bodies that are too deep: a depth of exactly kDepthListCount - 1
    // already logs the error, and greater ones share that list without an order among them.
    if (depth >= kDepthListCount - 1)
    {
        ErrorString("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange");
        depth = kDepthListCount - 1;
    }
    // Unlinked first, so that a body whose depth changed sits in one list; a negative depth goes
    // to list 0.
    node.RemoveFromList();
    m_DepthLists[std::max(depth, 0)].push_back(node);
}

// Has to be called before a queued body or collider is destroyed. Matching pointers become null
// and the records stay in place, so positions in the queues hold and readers have to test for
// null. Joint breaks need no visit, since they are queued by instance ID.
void PhysicsManager::ForgetQueuedComponent(const Component* component)
{
    for (TriggerRecord& record : m_TriggerQueue)
    {
        if (record.trigger == component)
            record.trigger = nullptr;
        if (record.other == component)
            record.other = nullptr;
    }
    for (Collision& record : m_CollisionQueue)
    {
        for (int side = 0; side < 2; ++side)
        {
            if (record.bodies[side] == component)
                record.bodies[side] = nullptr;
            if (record.colliders[side] == component)
                record.colliders[side] = nullptr;
        }
        // The points name their own colliders, which can differ from the two in the record, so
        // they are searched as well.
        for (ContactPoint& contact : record.contacts)
            for (Collider*& collider : contact.colliders)
                if (collider == component)
                    collider = nullptr;
    }
}
