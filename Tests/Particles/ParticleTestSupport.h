// Test helpers of the particle tests: the object model started once, a clock that sets the time
// manager's delta time, GameObjects with emitters, and meshes made in code.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Particles/MeshParticleEmitter.h"
#include "Runtime/Particles/ParticleAnimator.h"
#include "Tests/TestSupport/ManualClock.h"

template<class T>
T& AddParticleComponent(GameObject& gameObject)
{
    return *static_cast<T*>(AddComponent(gameObject, T::GetClassIDStatic()));
}

// A fresh generator state, objects made per test and destroyed after it, and a frame clock.
class ParticleTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the time manager's frame after the clock moved by seconds; the frame's delta time.
    float StepTime(double seconds);
    // An active GameObject with a Transform at the position.
    GameObject& NewObject(const char* name, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f));
    // A mesh owned by the test; the indices go unchecked into submesh 0.
    Mesh& NewMesh(const std::vector<Vector3f>& positions, const std::vector<Vector3f>& normals,
                  const std::vector<uint16_t>& indices, int topology);

    ManualClock m_Clock;
    TimeManager* m_Time = nullptr;
    std::vector<int> m_Objects; // instance IDs of what the test made
};

// Records every OnParticleCollision its GameObject receives as "receiver <- argument" (GameObject
// names), and may emit into an emitter from inside the handler, as a script can.
class ParticleCollisionRecorder : public Component
{
    DECLARE_OBJECT_CLASS(ParticleCollisionRecorder, Component, 218, 0)
public:
    ParticleCollisionRecorder(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void PostInitializeClass();
    static std::vector<std::string>& Messages();

    ParticleEmitter* emitInto = nullptr; // may be null
    uint32_t emitCount = 0;              // particles emitted at each message
};

// One emitter's particle as a comparable row.
struct ParticleRow
{
    float values[15];
    explicit ParticleRow(const Particle& p);
    bool operator==(const ParticleRow& other) const;
};
std::vector<ParticleRow> RowsOf(const ParticleArray& particles);
