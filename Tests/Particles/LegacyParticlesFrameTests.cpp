// The legacy particles inside the player loop: a scene of a self-destroying one-shot burst, a
// mesh emitter on a moving object (fed by its MeshFilter) and a systematic emitter, run for 300
// frames of 1/64 s. Each frame's counts, bounds and first positions must match the table under
// Tests/Fixtures/Particles bit for bit; the first frames are checked against the formulas first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Serialize/PreloadLevelOperation.h"
#include "Tests/Particles/ParticleTestSupport.h"

namespace
{
const double kFrameTime = 1.0 / 64.0;
const int kFrames = 300;

// The program's particle wiring, as the shipped table installs it, for this host.
class ParticleWiring
{
public:
    ParticleWiring()
    {
        GetPlayerLoopSteps().particleEmitterUpdateAll = &ParticleEmitter::UpdateAllEmitters;
        SetMeshEmitterMeshHook(&MeshParticleEmitter::SetMeshOfNeighbour);
        AddCleanupAfterLevelLoadFunction(&ParticleEmitter::UpdateAllEmitters);
    }
    ~ParticleWiring()
    {
        ResetPlayerLoopSteps();
        SetMeshEmitterMeshHook(nullptr);
        RemoveCleanupAfterLevelLoadFunction(&ParticleEmitter::UpdateAllEmitters);
    }
};

Transform* gExhaustTransform = nullptr;

class LegacyParticlesFrameTest : public ParticleTest
{
protected:
    void BuildScene()
    {
        GameObject& oneShot = NewObject("OneShot");
        m_OneShotID = oneShot.GetInstanceID();
        m_OneShot = &AddParticleComponent<EllipsoidParticleEmitter>(oneShot);
        m_OneShotAnimator = &AddParticleComponent<ParticleAnimator>(oneShot);
        m_OneShot->minSize = 0.2f;
        m_OneShot->maxSize = 0.4f;
        m_OneShot->minEnergy = 0.4f;
        m_OneShot->maxEnergy = 0.6f;
        m_OneShot->minEmission = m_OneShot->maxEmission = 10.0f;
        m_OneShot->worldVelocity = Vector3f(0, 2, 0);
        m_OneShot->rndVelocity = Vector3f(1, 1, 1);
        m_OneShot->tangentVelocity = Vector3f(0, 0, 0.5f);
        m_OneShot->angularVelocity = 90.0f;
        m_OneShot->rndAngularVelocity = 45.0f;
        m_OneShot->rndRotation = true;
        m_OneShot->SetOneShot(true);
        m_OneShot->m_Ellipsoid = Vector3f(0.5f, 0.5f, 0.5f);
        m_OneShotAnimator->force = Vector3f(0, -2, 0);
        m_OneShotAnimator->SetDamping(0.9f);
        m_OneShotAnimator->sizeGrow = 0.5f;
        m_OneShotAnimator->SetAutodestruct(true);

        m_Quad = &NewMesh({{-1, 0, -1}, {1, 0, -1}, {-1, 0, 1}, {1, 0, 1}}, {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}},
                          {0, 2, 1, 1, 2, 3}, kMeshTopologyTriangles);
        GameObject& exhaust = NewObject("Exhaust", Vector3f(0, 1, 0));
        gExhaustTransform = exhaust.QueryComponent<Transform>();
        MeshFilter& filter = *static_cast<MeshFilter*>(AddComponent(exhaust, MeshFilter::GetClassIDStatic()));
        m_Exhaust = &AddParticleComponent<MeshParticleEmitter>(exhaust);
        filter.SetSharedMesh(PPtr<Mesh>(m_Quad)); // reaches the emitter through the hook
        ParticleAnimator& exhaustAnimator = AddParticleComponent<ParticleAnimator>(exhaust);
        m_Exhaust->minEmission = 40.0f;
        m_Exhaust->maxEmission = 60.0f;
        m_Exhaust->minEnergy = 0.5f;
        m_Exhaust->maxEnergy = 1.0f;
        m_Exhaust->localVelocity = Vector3f(0, 0, -1);
        m_Exhaust->rndVelocity = Vector3f(0.2f, 0.2f, 0.2f);
        m_Exhaust->emitterVelocityScale = 0.5f;
        m_Exhaust->m_InterpolateTriangles = true;
        m_Exhaust->m_MinNormalVelocity = 0.5f;
        m_Exhaust->m_MaxNormalVelocity = 1.5f;
        exhaustAnimator.SetDamping(0.5f);
        exhaustAnimator.sizeGrow = 1.0f;
        exhaustAnimator.rndForce = Vector3f(1, 1, 1);
        exhaustAnimator.worldRotationAxis = Vector3f(0, 1, 0);

        GameObject& sparks = NewObject("Sparks", Vector3f(3, 0, 0));
        sparks.QueryComponent<Transform>()->SetLocalScale(Vector3f(2, 1, 1));
        m_Sparks = &AddParticleComponent<MeshParticleEmitter>(sparks);
        AddParticleComponent<ParticleAnimator>(sparks);
        m_Sparks->minEmission = m_Sparks->maxEmission = 30.0f;
        m_Sparks->minEnergy = m_Sparks->maxEnergy = 0.25f;
        m_Sparks->m_Systematic = true;
        m_Sparks->m_MinNormalVelocity = m_Sparks->m_MaxNormalVelocity = 1.0f;
        m_Sparks->SetMesh(PPtr<Mesh>(m_Quad));
    }

    void Frame()
    {
        m_Clock.Advance(kFrameTime);
        PlayerLoop();
    }

    static std::string Hex(float value)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%a", double(value));
        return text;
    }
    static std::string Row(const char* name, const ParticleEmitter* emitter)
    {
        std::ostringstream row;
        row << " " << name;
        if (!emitter)
            return row.str() + " gone";
        const ParticleArray& particles = emitter->GetParticles();
        row << " " << particles.size();
        if (particles.empty())
            return row.str();
        const MinMaxAABB& bounds = emitter->GetUpdateInfo().bounds;
        for (float value : {bounds.m_Min.x, bounds.m_Min.y, bounds.m_Min.z, bounds.m_Max.x, bounds.m_Max.y, bounds.m_Max.z,
                            particles[0].position.x, particles[0].position.y, particles[0].position.z})
            row << " " << Hex(value);
        return row.str();
    }

    int m_OneShotID = 0;
    EllipsoidParticleEmitter* m_OneShot = nullptr;
    ParticleAnimator* m_OneShotAnimator = nullptr;
    MeshParticleEmitter* m_Exhaust = nullptr;
    MeshParticleEmitter* m_Sparks = nullptr;
    Mesh* m_Quad = nullptr;
};
} // namespace

TEST_F(LegacyParticlesFrameTest, ThreeHundredFramesMatchTheTableAndTheOneShotGoesWhenItsParticlesHaveDied)
{
    ParticleWiring wiring;
    // The exhaust drives along x at 1 unit per second, as the scene's clip drives it.
    GetPlayerLoopSteps().behaviourUpdate = [] {
        gExhaustTransform->SetPosition(gExhaustTransform->GetPosition() + Vector3f(float(kFrameTime), 0, 0));
    };
    BuildScene();
    EXPECT_EQ(m_Quad->GetInstanceID(), m_Exhaust->GetMesh().GetInstanceID());
    // The table starts from the level's state: reseeded generators, settled time.
    ReseedEngineRandomGenerators();
    ASSERT_EQ(float(kFrameTime), m_Time->GetDeltaTime());

    std::vector<std::string> rows;
    int goneAt = -1;
    std::vector<float> oneShotEnergies;
    for (int frame = 1; frame <= kFrames; ++frame)
    {
        Frame();
        const bool oneShotLives = FindObjectInIDMap(m_OneShotID) != nullptr;
        if (!oneShotLives && goneAt < 0)
            goneAt = frame;
        if (frame == 1)
        {
            // By hand: the one-shot emits its 10 at once; the exhaust's first frame brings between
            // 40/64 and 60/64 of a particle: none yet.
            EXPECT_EQ(10u, m_OneShot->GetParticles().size());
            EXPECT_EQ(0u, m_Exhaust->GetParticles().size());
            for (const Particle& particle : m_OneShot->GetParticles())
            {
                oneShotEnergies.push_back(particle.energy);
                // After its first pass: its start energy and a millisecond.
                EXPECT_EQ(((particle.startEnergy + float(kFrameTime)) + 0.001f) - float(kFrameTime), particle.energy);
                EXPECT_GE(particle.startEnergy, 0.4f);
                EXPECT_LE(particle.startEnergy, 0.6f);
            }
        }
        if (frame == 7 || frame == 8)
        {
            // The sparks' reserve is 30 × 0.25 s, which rounds up to 8, and the rate is cut to the
            // reserve: 8 a second, 1/8 a frame, so the first spark comes at frame 8, at vertex 0
            // stretched by the scale (2, 1, 1) and moved one frame along its normal (0, 1, 0) at 1
            // unit per second.
            ASSERT_EQ(frame == 8 ? 1u : 0u, m_Sparks->GetParticles().size());
            if (frame == 8)
            {
                const Particle& spark = m_Sparks->GetParticles()[0];
                EXPECT_EQ(3.0f - 2.0f, spark.position.x);
                EXPECT_FLOAT_EQ(float(kFrameTime), spark.position.y);
                EXPECT_EQ(-1.0f, spark.position.z);
                EXPECT_EQ(0.25f, spark.startEnergy);
            }
        }
        std::ostringstream row;
        row << frame;
        rows.push_back(row.str() + Row("oneshot", oneShotLives ? m_OneShot : nullptr) + Row("exhaust", m_Exhaust) +
                       Row("sparks", m_Sparks));
    }

    // The burst dies at the pass where its longest-lived particle runs out; the next frame's
    // emitter sees it empty and asks for the destruction, which the frame after runs.
    int lastPass = 1;
    for (float energy : oneShotEnergies)
    {
        int pass = 1;
        for (float left = energy; left > 0.0f; left -= float(kFrameTime))
            ++pass;
        lastPass = std::max(lastPass, pass);
    }
    EXPECT_EQ(lastPass + 2, goneAt);

    const std::string path = std::string(MIREL_PARTICLE_GOLDENS) + "/LegacyParticlesFrames.txt";
    if (const char* update = std::getenv("MIREL_UPDATE_GOLDENS"); update && std::string(update) == "1")
    {
        std::ofstream out(path);
        for (const std::string& row : rows)
            out << row << "\n";
    }
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    std::vector<std::string> golden;
    for (std::string line; std::getline(in, line);)
        golden.push_back(line);
    ASSERT_EQ(size_t(kFrames), golden.size());
    for (int frame = 0; frame < kFrames; ++frame)
        ASSERT_EQ(golden[size_t(frame)], rows[size_t(frame)]) << "frame " << frame + 1;
}

TEST_F(LegacyParticlesFrameTest, ALevelLoadEndsWithOneMoreUpdateAndAReseedRepeatsTheSequence)
{
    ParticleWiring wiring;
    BuildScene();
    m_OneShotAnimator->SetAutodestruct(false); // refilled below, not destroyed for having emptied
    m_Sparks->SetEmit(false);
    m_Exhaust->SetEmit(false);
    ReseedEngineRandomGenerators();
    // The clean-up of a level load runs the particles' update among its steps.
    CleanupAfterLevelLoad();
    ASSERT_EQ(10u, m_OneShot->GetParticles().size());
    const std::vector<ParticleRow> first = RowsOf(m_OneShot->GetParticles());
    m_OneShot->ClearParticles();
    ReseedEngineRandomGenerators(); // what the next level load does
    CleanupAfterLevelLoad();
    EXPECT_TRUE(first == RowsOf(m_OneShot->GetParticles()));
}

TEST_F(LegacyParticlesFrameTest, AMeshFilterHandsItsMeshToTheMeshEmitterBesideIt)
{
    ParticleWiring wiring;
    Mesh& first = NewMesh({{0, 0, 0}}, {}, {0}, kMeshTopologyTriangles);
    Mesh& second = NewMesh({{1, 0, 0}}, {}, {0}, kMeshTopologyTriangles);
    GameObject& gameObject = NewObject("filtered");
    MeshParticleEmitter& emitter = AddParticleComponent<MeshParticleEmitter>(gameObject);
    MeshFilter& filter = *static_cast<MeshFilter*>(AddComponent(gameObject, MeshFilter::GetClassIDStatic()));
    struct Case
    {
        const char* name;
        Mesh* filterMesh;
        bool byAwake; // woken after loading instead of set
    } cases[] = {{"set", &first, false}, {"set again", &second, false}, {"woken", &first, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.byAwake)
        {
            emitter.SetMesh(PPtr<Mesh>());
            filter.SetSharedMesh(PPtr<Mesh>(c.filterMesh));
            emitter.SetMesh(PPtr<Mesh>());
            filter.AwakeFromLoad(kDefaultAwakeFromLoad);
        }
        else
            filter.SetSharedMesh(PPtr<Mesh>(c.filterMesh));
        EXPECT_EQ(c.filterMesh->GetInstanceID(), emitter.GetMesh().GetInstanceID());
    }
}
