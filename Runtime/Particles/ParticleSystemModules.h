// The modules of a particle system: the initial module (start values, gravity, the particle
// cap), the emission module (rate and bursts), the shape module (where particles start and where
// they fly), and the optional modules reached through pointers: velocity, force, speed limit,
// wind, rotation, collision and sub-emitters, each run per step on the system's job.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Particles/ParticleSystemCurves.h"
#include "Runtime/Utilities/CellTable.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ParticleBuffer;
struct ParticleSystemSettings;
struct ParticleRuntimeState;
class ParticleSystem;
class Mesh;
class Object;

// Every module begins with a header word and an 8-bit switch (bit 0); the core tests the switch
// before every call into a module.
struct ParticleSystemModule
{
    uint32_t header = 0;
    uint8_t enabled = 0;

    bool IsEnabled() const { return (enabled & 1) != 0; }
};

// Declares a module's stored form (defined at the end of this header).
#define MIREL_PARTICLE_MODULE_TRANSFER(Name)                                                       \
    static const char* GetTypeString() { return #Name; }                                           \
    template<class TransferFunction>                                                               \
    void Transfer(TransferFunction& transfer);

inline bool IsModuleEnabled(const ParticleSystemModule* module) { return module != nullptr && module->IsEnabled(); }

struct InitialModule : ParticleSystemModule
{
    MinMaxCurve startLifetime; // seconds; negative counts as 0
    MinMaxCurve startSpeed;    // factor of the start direction
    MinMaxGradient startColor;
    MinMaxCurve startSize;     // negative counts as 0
    MinMaxCurve startRotation; // radians
    float gravityModifier = 0.0f;
    float inheritVelocity = 0.0f;
    uint32_t maxParticles = 1000;
    Rand random; // advanced twice per new particle

    InitialModule() { enabled = 1; }

    // The physics gravity × gravityModifier, in the system's own frame when it simulates locally.
    Vector3f GetGravity(const ParticleSystemSettings& settings, const ParticleRuntimeState& state) const;
    // Start values of particles first .. count − 1; time is the cycle time of the emission.
    void InitializeParticles(const ParticleSystemSettings& settings, ParticleBuffer& particles, size_t first,
                             float time, const Matrix4x4f& emissionMatrix);
    // Gravity into velocity, then this step's velocity and spin accumulators cleared.
    void UpdatePreSimulation(const ParticleSystemSettings& settings, const ParticleRuntimeState& state,
                             ParticleBuffer& particles, size_t first, size_t end, float dt) const;

    MIREL_PARTICLE_MODULE_TRANSFER(InitialModule)
};

enum ShapeType : int32_t
{
    kShapeSphere = 0,
    kShapeSphereShell = 1,
    kShapeHemisphere = 2,
    kShapeHemisphereShell = 3,
    kShapeCone = 4,
    kShapeBox = 5,
    kShapeMesh = 6,
    kShapeConeShell = 7,
    kShapeConeVolume = 8,
    kShapeConeVolumeShell = 9 // 10 and above emit nothing from the shape
};

struct ShapeVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
};

struct ShapeTriangle
{
    float area;
    uint16_t i0, i1, i2;
};

// Where a new particle starts and which way it flies, in the emitter's frame. Off: particles
// start at the emitter position, moving along its z axis.
struct ShapeModule : ParticleSystemModule
{
    enum { kPlacementVertex = 0, kPlacementEdge = 1, kPlacementTriangle = 2 };

    int32_t type = kShapeCone;
    float radius = 1.0f;
    float angle = 25.0f; // cone opening, degrees; 0 is a cylinder along z
    float length = 5.0f; // cone length of the volume types
    Vector3f boxSize = Vector3f(1.0f, 1.0f, 1.0f);
    int32_t meshPlacement = kPlacementVertex;
    const Mesh* mesh = nullptr; // the mesh the snapshot was taken of (type 6)
    PPtr<Mesh> meshSource;      // the stored mesh; its snapshot is taken when the system wakes
    dynamic_array<ShapeVertex> vertices;
    dynamic_array<ShapeTriangle> triangles;
    float totalArea = 0.0f;
    uint8_t randomDirection = 0;
    Rand random;

    ShapeModule() : vertices(kMemParticles), triangles(kMemParticles) {}

    // Takes the snapshot of the mesh's vertices (positions, normals, colours) and its first
    // submesh's triangles; main thread. Null clears it. A mesh whose triangles name a vertex past
    // its vertex count is refused with one error naming it, and the shape then emits from the
    // emitter as without a mesh. False when refused or unreadable.
    bool SetMesh(const Mesh* mesh);
    // The snapshot from plain arrays (normals and colours may be null); meshName names the mesh
    // in the error. The same checks as SetMesh.
    bool BuildMeshSnapshot(const char* meshName, const Vector3f* positions, const Vector3f* normals,
                           const ColorRGBA32* colors, size_t vertexCount, const uint32_t* indices, size_t indexCount);

    // Positions and directions of particles first .. count − 1, after the initial module gave
    // them their start values; the same emission matrix.
    void InitializeParticles(const ParticleSystemSettings& settings, const ParticleRuntimeState& state,
                             ParticleBuffer& particles, size_t first, float time, const Matrix4x4f& emissionMatrix);
    // Widens (min, max) by the shape's box and the travel along its directions.
    void GetBounds(Vector3f& min, Vector3f& max, const Vector3f& worldScale, float minTravel, float maxTravel) const;

    MIREL_PARTICLE_MODULE_TRANSFER(ShapeModule)
};

enum EmissionType : int32_t
{
    kEmissionTime = 0,
    kEmissionDistance = 1 // every value other than 0 counts as distance
};

// The fractional emission carried from step to step: interval = 1 / the last step's amount (1
// below 1e-4), accumulator = the particles not yet whole.
struct EmissionState
{
    float interval = 1.0f;
    float accumulator = 0.0f;
};

struct EmissionModule : ParticleSystemModule
{
    enum { kMaxBursts = 4 };

    int32_t type = kEmissionTime;
    MinMaxCurve rate; // per second of cycle, or per unit of distance; negative counts as 0
    float burstTime[kMaxBursts] = {0, 0, 0, 0};
    uint16_t burstCount[kMaxBursts] = {0, 0, 0, 0};
    uint8_t burstCountUsed = 0; // 0..4

    EmissionModule() { enabled = 1; }

    // The particles of the step from cycle time from to to (dt long); rateCount of them come from
    // the rate and are spread over the step, the rest are bursts. Updates state.
    int Emit(EmissionState& state, int& rateCount, const Vector3f& emitterVelocity, float from, float to, float dt,
             float duration) const;
    // The burst particles of the bursts with from ≤ time < to.
    int CountBursts(float from, float to) const;

    MIREL_PARTICLE_MODULE_TRANSFER(EmissionModule)
};

// ---- the render-time modules ----
// They run when a renderer gathers particles for drawing, on its copies of the colours and sizes
// (and its frames array); the particles themselves are never changed, so each frame starts again
// from the start colour and size. The simulation only tests their switches.

// (scale, offset) with speed × scale + offset giving 0 at range[0] and 1 at range[1].
void GetSpeedRemap(const float speedRange[2], float& scale, float& offset);

// Tints each particle by a gradient over its normalized age.
struct ColorOverLifetimeModule : ParticleSystemModule
{
    MinMaxGradient color;

    void Apply(const ParticleBuffer& particles, ColorRGBA32* colors, size_t first, size_t end) const;

    MIREL_PARTICLE_MODULE_TRANSFER(ColorOverLifetimeModule)
};

// Tints each particle by a gradient over its speed mapped from speedRange onto 0..1.
struct ColorBySpeedModule : ParticleSystemModule
{
    MinMaxGradient color;
    float speedRange[2] = {0.0f, 1.0f}; // must differ

    void Apply(const ParticleBuffer& particles, ColorRGBA32* colors, size_t first, size_t end) const;

    MIREL_PARTICLE_MODULE_TRANSFER(ColorBySpeedModule)
};

// Scales each particle's size by a curve over its normalized age; never below 0.
struct SizeOverLifetimeModule : ParticleSystemModule
{
    MinMaxCurve size;

    void Apply(const ParticleBuffer& particles, float* sizes, size_t first, size_t end) const;

    MIREL_PARTICLE_MODULE_TRANSFER(SizeOverLifetimeModule)
};

// Scales each particle's size by a curve over its speed mapped from speedRange onto 0..1.
struct SizeBySpeedModule : ParticleSystemModule
{
    MinMaxCurve size;
    float speedRange[2] = {0.0f, 1.0f}; // must differ

    void Apply(const ParticleBuffer& particles, float* sizes, size_t first, size_t end) const;

    MIREL_PARTICLE_MODULE_TRANSFER(SizeBySpeedModule)
};

// Shows one tile of a tilesX × tilesY sheet per particle, stepping through the whole sheet or
// along one row (fixed, or random per particle) over the particle's life. Writes each particle's
// position in the sheet, 0 the start of the first tile in reading order, normally below 1.
struct TextureSheetAnimationModule : ParticleSystemModule
{
    enum { kWholeSheet = 0, kSingleRow = 1 };

    MinMaxCurve frameOverTime; // fraction of one cycle over normalized age
    int32_t tilesX = 1;
    int32_t tilesY = 1;
    int32_t animationType = kWholeSheet; // other values write nothing
    int32_t rowIndex = 0;
    float cycles = 1.0f;
    uint8_t randomRow = 0; // bit 0

    TextureSheetAnimationModule();
    // The grid; a count below 1 (a script's bad value) counts as 1, so no tile size divides by 0.
    void GetTiles(int& x, int& y) const
    {
        x = tilesX > 1 ? tilesX : 1;
        y = tilesY > 1 ? tilesY : 1;
    }
    void Apply(const ParticleBuffer& particles, float* frames, size_t first, size_t end) const;

    MIREL_PARTICLE_MODULE_TRANSFER(TextureSheetAnimationModule)
};

// The matrix that takes a module's vectors into the simulation's frame: identity (apply false)
// when both agree, the system's position and rotation for a local module on a world system, the
// inverse of its rotation for a world module on a local system.
void GetModuleSpaceTransform(bool systemWorldSpace, bool moduleWorldSpace, const Matrix4x4f& localToWorld,
                             Matrix4x4f& toSimulation, bool& apply);
// Both directions: module to simulation and simulation to module.
void GetModuleSpaceTransforms(bool systemWorldSpace, bool moduleWorldSpace, const Matrix4x4f& localToWorld,
                              Matrix4x4f& toSimulation, Matrix4x4f& toModule, bool& apply);

// A velocity per axis over the particle's age, rebuilt every step in the animated velocity: it
// moves particles without ever being added to their stored velocity.
struct VelocityOverLifetimeModule : ParticleSystemModule
{
    MinMaxCurve x, y, z;
    uint8_t worldSpace = 0;

    VelocityOverLifetimeModule();
    void UpdatePreSimulation(const ParticleSystemSettings& settings, const ParticleRuntimeState& state,
                             ParticleBuffer& particles, size_t first, size_t end) const;
    // Displacement range over a life of T seconds, in the simulation's frame.
    void GetBounds(Vector3f& min, Vector3f& max, const ParticleSystemSettings& settings, const Matrix4x4f& localToWorld,
                   float longestLifetime) const;

    MIREL_PARTICLE_MODULE_TRANSFER(VelocityOverLifetimeModule)
};

// An acceleration per axis over the particle's age, added to the stored velocity every step.
struct ForceOverLifetimeModule : ParticleSystemModule
{
    MinMaxCurve x, y, z;
    uint8_t worldSpace = 0;
    uint8_t randomizePerStep = 0;
    Rand random; // three outputs per particle per step while randomizePerStep

    ForceOverLifetimeModule();
    void UpdatePreSimulation(const ParticleSystemSettings& settings, const ParticleRuntimeState& state,
                             ParticleBuffer& particles, size_t first, size_t end, float dt);
    void GetBounds(Vector3f& min, Vector3f& max, const ParticleSystemSettings& settings, const Matrix4x4f& localToWorld,
                   float longestLifetime) const;

    MIREL_PARTICLE_MODULE_TRANSFER(ForceOverLifetimeModule)
};

// Caps the speed (whole, or per axis) by a curve of age; dampen 0 leaves it, 1 snaps to the cap.
struct LimitVelocityOverLifetimeModule : ParticleSystemModule
{
    MinMaxCurve x, y, z; // with separateAxes
    MinMaxCurve magnitude;
    uint8_t worldSpace = 0;
    uint8_t separateAxes = 0;
    float dampen = 1.0f;

    void UpdatePreSimulation(const ParticleSystemSettings& settings, const ParticleRuntimeState& state,
                             ParticleBuffer& particles, size_t first, size_t end) const;

    MIREL_PARTICLE_MODULE_TRANSFER(LimitVelocityOverLifetimeModule)
};

// One wind source of the frame, taken on the main thread so the job reads no component.
struct WindSnapshot
{
    Vector3f position;  // world
    Vector3f direction; // the source's world z axis
    int32_t mode;       // 0 directional, 1 spherical
    float radius;
    float strength; // already varied over time
};

// The scene's wind sources push particles: directional ones every particle, spherical ones those
// of systems whose bounds touch their sphere.
struct ExternalForcesModule : ParticleSystemModule
{
    float multiplier = 1.0f;

    // Main thread, before the jobs: the snapshot of every wind source into the state.
    static void PrepareWind(const ParticleSystemSettings& settings, ParticleRuntimeState& state);
    static void ClearWind(ParticleRuntimeState& state);
    void UpdatePreSimulation(const ParticleSystemSettings& settings, const ParticleRuntimeState& state,
                             ParticleBuffer& particles, size_t first, size_t end, float dt) const;

    MIREL_PARTICLE_MODULE_TRANSFER(ExternalForcesModule)
};

// Spin speed (radians per second) over the particle's age.
struct RotationOverLifetimeModule : ParticleSystemModule
{
    MinMaxCurve angularVelocity;

    RotationOverLifetimeModule();
    void UpdatePreSimulation(ParticleBuffer& particles, size_t first, size_t end) const;

    MIREL_PARTICLE_MODULE_TRANSFER(RotationOverLifetimeModule)
};

// Spin speed over the particle's speed mapped from speedRange onto 0..1.
struct RotationBySpeedModule : ParticleSystemModule
{
    MinMaxCurve angularVelocity;
    float speedRange[2] = {0.0f, 1.0f}; // must differ

    RotationBySpeedModule();
    void UpdatePreSimulation(ParticleBuffer& particles, size_t first, size_t end) const;

    MIREL_PARTICLE_MODULE_TRANSFER(RotationBySpeedModule)
};

// A plane a particle collides with: normal · x + distance = 0 on it.
struct CollisionPlane
{
    Vector3f normal;
    float distance;
};
static_assert(sizeof(CollisionPlane) == 16, "a plane is one 16-byte cache value");

// World-collision results by cell and ray direction, kept across steps; never evicted.
class CollisionCache
{
public:
    CollisionCache() : m_Table(~0ull) {}
    bool Lookup(const Vector3f& start, const Vector3f& direction, float voxelSize, CollisionPlane& plane) const;
    void Store(const Vector3f& start, const Vector3f& direction, float voxelSize, const CollisionPlane& plane);
    size_t GetSize() const { return m_Table.GetSize(); }

private:
    CellTable m_Table;
};

// Particles bounce off up to six planes given by scene objects, or off the physics world
// through raycasts (every particle every step, or a budgeted rolling window with a cache).
struct CollisionModule : ParticleSystemModule
{
    enum { kPlanes = 0, kWorld = 1 };
    enum { kQualityHigh = 0, kQualityMedium = 1, kQualityLow = 2 };
    enum { kMaxPlanes = 6 };

    CollisionCache cache;
    int32_t type = kPlanes; // 0 planes; anything else collides with the world
    float dampen = 0.0f;
    float bounce = 1.0f;
    float lifetimeLoss = 0.0f;
    float minKillSpeed = 0.0f;
    float particleRadius = 0.01f;
    uint32_t collidesWith = 0xFFFFFFFFu;
    int32_t quality = kQualityHigh;
    float voxelSize = 0.5f;
    PPtr<Object> planes[kMaxPlanes]; // GameObjects or their components; empty slots are skipped

    bool CollidesWithWorld() const { return type != kPlanes; }

    // Main thread, before the jobs: the planes of the slots whose object exists, in the system's frame.
    void PreparePlanes(const ParticleSystemSettings& settings, ParticleRuntimeState& state) const;
    static void ClearPlanes(ParticleRuntimeState& state);
    // Detection and response for particles first .. count − 1 after they moved by dt.
    void Update(ParticleSystem& system, ParticleBuffer& particles, size_t first, float dt);

    MIREL_PARTICLE_MODULE_TRANSFER(CollisionModule)
};

// What a parent's job knows of one child: a copy of its emission, and for births its start delay
// and duration (the largest float when it loops).
struct SubEmitterEmission
{
    EmissionModule emission;
    float startDelay = 0.0f;
    float duration = 0.0f;
    ParticleSystem* child = nullptr;
};

// Children that the parent's particles feed: while they live, when they collide, when they die.
struct SubEmittersModule : ParticleSystemModule
{
    enum Kind { kBirth = 0, kCollision = 1, kDeath = 2, kKindCount = 3 };
    enum { kPerKind = 2 };

    // Slots birth 0, birth 1, collision 0, collision 1, death 0, death 1.
    PPtr<ParticleSystem> emitters[kKindCount * kPerKind];

    // The children of the kind that resolve, in slot order; their number.
    int GetEmitters(int kind, ParticleSystem* out[kPerKind]) const;
    int CountEmitters(int kind) const;
    // Birth emissions of parent particles first .. end − 1 over a step of dt.
    static void EmitBirth(ParticleSystem& system, ParticleBuffer& particles, size_t first, size_t end, float dt);

    MIREL_PARTICLE_MODULE_TRANSFER(SubEmittersModule)
};

// The sub-emissions of parent particle `index` (any thread; queued while the parent defers).
void EmitCollisionSubEmitters(ParticleSystem& system, ParticleBuffer& particles, size_t index);
void EmitDeathSubEmitters(ParticleSystem& system, ParticleBuffer& particles, size_t index);
// The common emission from one parent particle with a record's copy of the child's emission.
void EmitFromParticle(EmissionState& emission, const SubEmitterEmission& record, ParticleSystem& system,
                      const ParticleBuffer& particles, int kind, int index, size_t particle, float from, float dt,
                      float duration);
// Frees the frame's records and queue.
void ClearSubEmissions(ParticleRuntimeState& state);

// ---- stored forms ----
// Each module stores its switch first; the optional modules of a system read from a file are owned
// by the system.

template<class TransferFunction>
void TransferModuleSwitch(TransferFunction& transfer, ParticleSystemModule& module)
{
    bool on = module.IsEnabled();
    transfer.Transfer(on, "enabled");
    transfer.Align();
    if (transfer.IsReading())
        module.enabled = on ? 1 : 0;
}

// A flag stored as a bool, kept as the module's 8-bit switch word.
template<class TransferFunction>
void TransferFlagByte(TransferFunction& transfer, uint8_t& flag, const char* name)
{
    bool on = (flag & 1) != 0;
    transfer.Transfer(on, name);
    if (transfer.IsReading())
        flag = on ? 1 : 0;
}

template<class TransferFunction>
void InitialModule::Transfer(TransferFunction& transfer)
{
    TransferModuleSwitch(transfer, *this);
    transfer.Transfer(startLifetime, "startLifetime");
    transfer.Transfer(startSpeed, "startSpeed");
    transfer.Transfer(startColor, "startColor");
    transfer.Transfer(startSize, "startSize");
    transfer.Transfer(startRotation, "startRotation");
    transfer.Transfer(gravityModifier, "gravityModifier");
    transfer.Transfer(inheritVelocity, "inheritVelocity");
    transfer.Transfer(maxParticles, "maxParticles");
}

template<class TransferFunction>
void ShapeModule::Transfer(TransferFunction& transfer)
{
    TransferModuleSwitch(transfer, *this);
    transfer.Transfer(type, "type");
    transfer.Transfer(radius, "radius");
    transfer.Transfer(angle, "angle");
    transfer.Transfer(length, "length");
    transfer.Transfer(boxSize, "boxSize");
    transfer.Transfer(meshPlacement, "placementMode");
    transfer.Transfer(meshSource, "mesh");
    TransferFlagByte(transfer, randomDirection, "randomDirection");
    transfer.Align();
}

template<class TransferFunction>
void EmissionModule::Transfer(TransferFunction& transfer)
{
    static const char* const kTimeNames[kMaxBursts] = {"time0", "time1", "time2", "time3"};
    static const char* const kCountNames[kMaxBursts] = {"count0", "count1", "count2", "count3"};
    TransferModuleSwitch(transfer, *this);
    transfer.Transfer(type, "type");
    transfer.Transfer(rate, "rate");
    for (int i = 0; i < kMaxBursts; ++i)
        transfer.Transfer(burstTime[i], kTimeNames[i]);
    for (int i = 0; i < kMaxBursts; ++i)
        transfer.Transfer(burstCount[i], kCountNames[i]);
    transfer.Transfer(burstCountUsed, "burstCount");
    transfer.Align();
    if (transfer.IsReading() && burstCountUsed > kMaxBursts)
    {
        ErrorString("Particle system: " + std::to_string(int(burstCountUsed)) + " bursts stored, at most 4 are kept");
        burstCountUsed = kMaxBursts;
    }
}

template<class TransferFunction>
void ColorOverLifetimeModule::Transfer(TransferFunction& transfer)
{
    TransferModuleSwitch(transfer, *this);
    transfer.Transfer(color, "gradient");
}

template<class TransferFunction>
void ColorBySpeedModule::Transfer(TransferFunction& transfer)
{
    TransferModuleSwitch(transfer, *this);
    transfer.Transfer(color, "gradient");
    transfer.Transfer(speedRange[0], "rangeMin");
    transfer.Transfer(speedRange[1], "rangeMax");
}

template<class TransferFunction>
void SizeOverLifetimeModule::Transfer(TransferFunction& transfer)
{
    TransferModuleSwitch(transfer, *this);
    transfer.Transfer(size, "curve");
}

template<class TransferFunction>
void SizeBySpeedModule::Transfer(TransferFunction& transfer)
{
    TransferModuleSwitch(transfer, *this);
    transfer.Transfer(size, "curve");
    transfer.Transfer(speedRange[0], "rangeMin");
    transfer.Transfer(speedRange[1], "rangeMax");
}

template<class TransferFunction>
void TextureSheetAnimationModule::Transfer(TransferFunction& transfer)
{
    TransferModuleSwitch(transfer, *this);
    transfer.Transfer(frameOverTime, "frameOverTime");
    transfer.Transfer(tilesX, "tilesX");
    transfer.Transfer(tilesY, "tilesY");
    transfer.Transfer(animationType, "animationType");
    transfer.Transfer(rowIndex, "rowIndex");
    transfer.Transfer(cycles, "cycles");
    TransferFlagByte(transfer, randomRow, "randomRow");
    transfer.Align();
}

template<class TransferFunction>
void VelocityOverLifetimeModule::Transfer(TransferFunction& transfer)
{
    TransferModuleSwitch(transfer, *this);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    TransferFlagByte(transfer, worldSpace, "inWorldSpace");
    transfer.Align();
}

template<class TransferFunction>
void ForceOverLifetimeModule::Transfer(TransferFunction& transfer)
{
    TransferModuleSwitch(transfer, *this);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    TransferFlagByte(transfer, worldSpace, "inWorldSpace");
    TransferFlagByte(transfer, randomizePerStep, "randomizePerStep");
    transfer.Align();
}

template<class TransferFunction>
void LimitVelocityOverLifetimeModule::Transfer(TransferFunction& transfer)
{
    TransferModuleSwitch(transfer, *this);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(magnitude, "magnitude");
    TransferFlagByte(transfer, worldSpace, "inWorldSpace");
    TransferFlagByte(transfer, separateAxes, "separateAxes");
    transfer.Align();
    transfer.Transfer(dampen, "dampen");
}

template<class TransferFunction>
void ExternalForcesModule::Transfer(TransferFunction& transfer)
{
    TransferModuleSwitch(transfer, *this);
    transfer.Transfer(multiplier, "multiplier");
}

template<class TransferFunction>
void RotationOverLifetimeModule::Transfer(TransferFunction& transfer)
{
    TransferModuleSwitch(transfer, *this);
    transfer.Transfer(angularVelocity, "curve");
}

template<class TransferFunction>
void RotationBySpeedModule::Transfer(TransferFunction& transfer)
{
    TransferModuleSwitch(transfer, *this);
    transfer.Transfer(angularVelocity, "curve");
    transfer.Transfer(speedRange[0], "rangeMin");
    transfer.Transfer(speedRange[1], "rangeMax");
}

template<class TransferFunction>
void CollisionModule::Transfer(TransferFunction& transfer)
{
    static const char* const kPlaneNames[kMaxPlanes] = {"plane0", "plane1", "plane2", "plane3", "plane4", "plane5"};
    TransferModuleSwitch(transfer, *this);
    transfer.Transfer(type, "type");
    for (int i = 0; i < kMaxPlanes; ++i)
        transfer.Transfer(planes[i], kPlaneNames[i]);
    transfer.Transfer(dampen, "dampen");
    transfer.Transfer(bounce, "bounce");
    transfer.Transfer(lifetimeLoss, "energyLossOnCollision");
    transfer.Transfer(minKillSpeed, "minKillSpeed");
    transfer.Transfer(particleRadius, "particleRadius");
    transfer.Transfer(collidesWith, "collidesWith");
    transfer.Transfer(quality, "quality");
    transfer.Transfer(voxelSize, "voxelSize");
}

template<class TransferFunction>
void SubEmittersModule::Transfer(TransferFunction& transfer)
{
    static const char* const kNames[kKindCount * kPerKind] = {"subEmitterBirth",     "subEmitterBirth1",
                                                              "subEmitterCollision", "subEmitterCollision1",
                                                              "subEmitterDeath",     "subEmitterDeath1"};
    TransferModuleSwitch(transfer, *this);
    for (int i = 0; i < kKindCount * kPerKind; ++i)
        transfer.Transfer(emitters[i], kNames[i]);
}
