// The stored forms of the four classes: their type trees, round trips through the binary forms,
// the animator's damping clamp and autodestruct states, and the mesh reference the remap visits.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctionTable.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Particles/ParticleRenderer.h"
#include "Tests/Particles/ParticleTestSupport.h"

namespace
{
// One direct child of a type tree, reduced to what the tests compare. A failed comparison can then
// name the field.
struct Node
{
    std::string name, type;
    uint32_t flags;
};

// Lists the direct children in stored order, without the GameObject reference. A Vector3f
// therefore counts as one entry, and index 0 is the first field that follows the component's own
// reference.
std::vector<Node> ChildrenAfterComponent(Object& object)
{
    TypeTree tree;
    GenerateTypeTree(object, tree, 0);
    std::vector<Node> nodes;
    for (const auto& child : tree.m_Children)
        if (child->m_Name != "m_GameObject")
            nodes.push_back(Node{child->m_Name, child->m_Type, child->m_MetaFlag});
    return nodes;
}

class ParticleTransferTest : public ParticleTest
{
};
} // namespace

TEST_F(ParticleTransferTest, TypeTreesNameTheStoredFieldsWithTheirFlags)
{
    GameObject& gameObject = NewObject("stored");
    EllipsoidParticleEmitter& ellipsoid = AddParticleComponent<EllipsoidParticleEmitter>(gameObject);
    const uint32_t kAligned = 0x4000; // set by the visitor on the field an alignment follows
    // Position matters as much as content, since the loop below pairs the entries by index. Flags
    // combine as bits: 0x200800 is 0x200000 together with 0x800.
    const std::vector<Node> expected = {
        {"m_Enabled", "bool", 1},
        {"m_Emit", "bool", 0x800},
        {"minSize", "float", 0x800},
        {"maxSize", "float", 0x800},
        {"minEnergy", "float", 0x800},
        {"maxEnergy", "float", 0x800},
        {"minEmission", "float", 0x800},
        {"maxEmission", "float", 0x800},
        {"worldVelocity", "Vector3f", 0x200800},
        {"localVelocity", "Vector3f", 0x200800},
        {"rndVelocity", "Vector3f", 0x200800},
        {"emitterVelocityScale", "float", 0},
        {"tangentVelocity", "Vector3f", 0x200000},
        {"angularVelocity", "float", 0x800},
        {"rndAngularVelocity", "float", 0x800},
        {"rndRotation", "bool", 0x800},
        {"Simulate in Worldspace?", "bool", 0},
        {"m_OneShot", "bool", 0},
        {"m_Ellipsoid", "Vector3f", 0x200800},
        {"m_MinEmitterRange", "float", 0},
    };
    const std::vector<Node> nodes = ChildrenAfterComponent(ellipsoid);
    // A fatal check, because the loop runs over nodes and would index past the end of expected if
    // the tree had more fields.
    ASSERT_EQ(expected.size(), nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(expected[i].name, nodes[i].name);
        EXPECT_EQ(expected[i].type, nodes[i].type);
        // The alignment bit is masked out here and checked separately below for the fields where
        // it matters.
        EXPECT_EQ(expected[i].flags, nodes[i].flags & ~kAligned);
    }
    // The one alignment of the base follows m_Emit; the ellipsoid's own follows m_OneShot.
    EXPECT_TRUE(nodes[1].flags & kAligned);
    // Index 17 is m_OneShot and index 16 is the world space switch just before it. Checking both
    // pins the alignment to one side of m_OneShot.
    EXPECT_TRUE(nodes[17].flags & kAligned);
    EXPECT_FALSE(nodes[16].flags & kAligned);

    MeshParticleEmitter& mesh = AddParticleComponent<MeshParticleEmitter>(NewObject("mesh"));
    std::vector<std::string> meshNames;
    for (const Node& node : ChildrenAfterComponent(mesh))
        meshNames.push_back(node.name);
    // The tail starts at m_OneShot, the last field shared with the ellipsoid emitter, so the five
    // names after it are the mesh emitter's own. The fields before it are covered by the full list
    // above.
    const std::vector<std::string> meshTail = {"m_OneShot", "m_InterpolateTriangles", "m_Systematic", "m_MinNormalVelocity",
                                               "m_MaxNormalVelocity", "m_Mesh"};
    EXPECT_EQ(meshTail, std::vector<std::string>(meshNames.end() - 6, meshNames.end()));

    ParticleAnimator& animator = AddParticleComponent<ParticleAnimator>(gameObject);
    std::vector<std::string> animatorNames;
    for (const Node& node : ChildrenAfterComponent(animator))
        animatorNames.push_back(node.name + " " + node.type + " " + std::to_string(node.flags & ~kAligned));
    // Flags are printed in decimal here: 2048 is 0x800, 2097152 is 0x200000 and 2099200 is both
    // together.
    const std::vector<std::string> animatorExpected = {
        "Does Animate Color? bool 0",          "colorAnimation[0] ColorRGBA 2048", "colorAnimation[1] ColorRGBA 2048",
        "colorAnimation[2] ColorRGBA 2048",    "colorAnimation[3] ColorRGBA 2048", "colorAnimation[4] ColorRGBA 2048",
        "worldRotationAxis Vector3f 2097152",  "localRotationAxis Vector3f 2097152", "sizeGrow float 2048",
        "rndForce Vector3f 2099200",           "force Vector3f 2099200",           "damping float 2048",
        "stopSimulation bool 1",               "autodestruct bool 0"};
    EXPECT_EQ(animatorExpected, animatorNames);
}

// Each class is written, read into a second instance on another GameObject, and then checked field
// by field. The mesh emitter also goes through the reference visitor.
TEST_F(ParticleTransferTest, EveryClassRoundTripsThroughItsBinaryForm)
{
    GameObject& gameObject = NewObject("round trip");
    EllipsoidParticleEmitter& source = AddParticleComponent<EllipsoidParticleEmitter>(gameObject);
    source.minSize = 0.25f;
    source.maxEmission = 7.0f;
    source.worldVelocity = Vector3f(1, 2, 3);
    source.tangentVelocity = Vector3f(4, 5, 6);
    source.useWorldSpace = false;
    source.SetOneShot(true);
    source.m_Ellipsoid = Vector3f(0.5f, 1.5f, 2.5f);
    source.m_MinEmitterRange = 0.75f;
    EllipsoidParticleEmitter& copy = AddParticleComponent<EllipsoidParticleEmitter>(NewObject("copy"));
    dynamic_array<uint8_t> bytes, again;
    WriteObjectToVector(source, bytes, 0);
    ASSERT_TRUE(ReadObjectFromVector(copy, bytes, 0));
    WriteObjectToVector(copy, again, 0);
    // Writing the copy again covers all the stored fields in one comparison. It cannot notice a
    // field that both the writer and the reader leave out, which is why single values are checked
    // as well.
    EXPECT_TRUE(bytes == again);
    EXPECT_EQ(Vector3f(4, 5, 6), copy.tangentVelocity);
    EXPECT_FALSE(copy.useWorldSpace);
    EXPECT_TRUE(copy.GetOneShot());
    EXPECT_EQ(0.75f, copy.m_MinEmitterRange);

    // One vertex and one index are enough, because only the mesh's instance ID matters to the
    // stored reference.
    Mesh& mesh = NewMesh({{0, 0, 0}}, {}, {0}, 0);
    MeshParticleEmitter& meshSource = AddParticleComponent<MeshParticleEmitter>(gameObject);
    meshSource.m_Systematic = true;
    meshSource.m_MaxNormalVelocity = 2.0f;
    meshSource.SetMesh(PPtr<Mesh>(&mesh));
    MeshParticleEmitter& meshCopy = AddParticleComponent<MeshParticleEmitter>(NewObject("mesh copy"));
    WriteObjectToVector(meshSource, bytes, 0);
    ASSERT_TRUE(ReadObjectFromVector(meshCopy, bytes, 0));
    EXPECT_TRUE(meshCopy.m_Systematic);
    EXPECT_EQ(2.0f, meshCopy.m_MaxNormalVelocity);
    // The reference is stored as an ID, so the copy has to name the same mesh object and not a
    // duplicate of it.
    EXPECT_EQ(mesh.GetInstanceID(), meshCopy.GetMesh().GetInstanceID());
    // The reference visitor sees the GameObject and the mesh.
    struct Recorder : GenerateIDFunctor
    {
        std::vector<int> seen;
        // Returning the ID unchanged makes the remap a pure visit: the emitter keeps its
        // references while the recorder notes them.
        int GenerateInstanceID(int instanceID, int) override
        {
            seen.push_back(instanceID);
            return instanceID;
        }
    } recorder;
    RemapPPtrTransfer remap(0, false);
    remap.SetGenerateIDFunctor(&recorder);
    ASSERT_TRUE(TransferObjectRemap(meshSource, remap));
    // Comparing whole vectors fixes the order, GameObject before mesh, and also fails if the
    // visitor reports a further reference.
    EXPECT_EQ((std::vector<int>{gameObject.GetInstanceID(), mesh.GetInstanceID()}), recorder.seen);

    ParticleAnimator& animator = AddParticleComponent<ParticleAnimator>(gameObject);
    animator.colorAnimation[3] = ColorRGBA32(1, 2, 3, 4);
    animator.force = Vector3f(0, -9, 0);
    ParticleAnimator& animatorCopy = AddParticleComponent<ParticleAnimator>(NewObject("animator copy"));
    WriteObjectToVector(animator, bytes, 0);
    ASSERT_TRUE(ReadObjectFromVector(animatorCopy, bytes, 0));
    // Red sits in the lowest byte and alpha in the highest, so the colour (1, 2, 3, 4) packs to
    // 0x04030201. Swapped channels would show here.
    EXPECT_EQ(0x04030201u, animatorCopy.colorAnimation[3].GetUInt32());
    EXPECT_EQ(Vector3f(0, -9, 0), animatorCopy.force);
}

TEST_F(ParticleTransferTest, StoredDampingIsClampedAndAutodestructKeepsWhatWasSeen)
{
    GameObject& gameObject = NewObject("animator");
    ParticleAnimator& writer = AddParticleComponent<ParticleAnimator>(gameObject);
    ParticleAnimator& reader = AddParticleComponent<ParticleAnimator>(NewObject("reader"));
    // The value patched into the file and the value expected after reading: 1.5 comes down to 1,
    // -0.2 comes up to 0, and 0.5 passes unchanged.
    struct Case
    {
        float stored, read;
    } dampings[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.5f, 0.5f}};
    for (const Case& c : dampings)
    {
        SCOPED_TRACE(c.stored);
        // A value out of range as a damaged file would hold it: patched into the written bytes.
        writer.SetDamping(0.25f);
        dynamic_array<uint8_t> bytes;
        WriteObjectToVector(writer, bytes, 0);
        // The search takes the first four bytes that match, so no field stored before the damping
        // may hold 0.25. A new animator field with that value would need another marker.
        const float marker = 0.25f;
        size_t at = 0;
        for (; at + 4 <= bytes.size(); ++at)
            if (std::memcmp(bytes.data() + at, &marker, 4) == 0)
                break;
        // When nothing matches, the loop stops at size - 3, and at + 4 is then past the size, so
        // the check fails. A real match passes because stopSimulation and autodestruct are stored
        // after the damping.
        ASSERT_LT(at + 4, bytes.size());
        std::memcpy(bytes.data() + at, &c.stored, 4);
        ASSERT_TRUE(ReadObjectFromVector(reader, bytes, 0));
        EXPECT_EQ(c.read, reader.GetDamping());
    }

    // "autodestruct" stores whether it is on; reading true keeps an animator that has seen particles.
    struct State
    {
        // States before and after the read: 0 is off, 1 is on, and 2 is on with particles already
        // seen. The file holds only the bool, so state 2 cannot come from the bytes alone.
        bool stored;
        int before, after;
    } states[] = {{false, 2, 0}, {true, 0, 1}, {true, 1, 1}, {true, 2, 2}};
    for (const State& s : states)
    {
        SCOPED_TRACE(std::to_string(s.before) + (s.stored ? " read true" : " read false"));
        writer.SetAutodestruct(s.stored);
        dynamic_array<uint8_t> bytes;
        WriteObjectToVector(writer, bytes, 0);
        // The reader is reused, so it still holds the state the previous case left. Switching off
        // first makes each case start from 0, and then move to 1 or 2 as needed.
        reader.SetAutodestruct(false);
        if (s.before >= 1)
            reader.SetAutodestruct(true);
        if (s.before == 2)
        {
            // Seen particles: one pass with a live particle moves 1 to 2.
            ParticleArray particles;
            Particle particle = Particle();
            // An energy of 1 far outlasts the 0.01 second pass, so the particle is still alive
            // when the animator looks at it.
            particle.energy = particle.startEnergy = 1.0f;
            particles.push_back(particle);
            ParticleUpdateInfo info;
            reader.Update(particles, info, 0.01f);
        }
        // Checks the starting state first, so a set-up that went wrong is not mistaken for a wrong
        // read.
        ASSERT_EQ(s.before, reader.GetAutodestructState());
        ASSERT_TRUE(ReadObjectFromVector(reader, bytes, 0));
        // Reading false turns even state 2 off. Reading true lifts 0 to 1 but must leave 2 alone;
        // falling back to 1 would make the animator forget that it has seen particles.
        EXPECT_EQ(s.after, reader.GetAutodestructState());
    }
}

TEST_F(ParticleTransferTest, TheParticleRendererStoresItsSettingsAfterTheRenderersAtVersionTwo)
{
    GameObject& gameObject = NewObject("drawn");
    AddParticleComponent<EllipsoidParticleEmitter>(gameObject);
    ParticleRenderer& renderer = AddParticleComponent<ParticleRenderer>(gameObject);
    TypeTree tree;
    GenerateTypeTree(renderer, tree, 0);
    EXPECT_EQ(2, tree.m_Version);
    const std::vector<Node> expected = {
        {"m_CameraVelocityScale", "float", 0}, {"m_StretchParticles", "int", 0x800}, {"m_LengthScale", "float", 0x800},
        {"m_VelocityScale", "float", 0},       {"m_MaxParticleSize", "float", 0},    {"UV Animation", "UVAnimation", 0},
    };
    // This list also holds the fields of the base renderer, which come first. Only the last six
    // are the particle renderer's own.
    const std::vector<Node> nodes = ChildrenAfterComponent(renderer);
    ASSERT_GE(nodes.size(), expected.size());
    // Counting from the end keeps the test independent of how many fields the base renderer
    // stores. The fatal check above keeps this subtraction from wrapping.
    const size_t first = nodes.size() - expected.size();
    EXPECT_EQ("m_LightProbeAnchor", nodes[first - 1].name) << "after the renderer's own fields";
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(expected[i].name, nodes[first + i].name);
        EXPECT_EQ(expected[i].type, nodes[first + i].type);
        EXPECT_EQ(expected[i].flags, nodes[first + i].flags & ~0x4000u);
    }
    // The last child is the UV animation, as the loop above has confirmed. Its three values are
    // nested one level deeper, so ChildrenAfterComponent does not list them.
    const TypeTree& uv = *tree.m_Children.back();
    ASSERT_EQ(3u, uv.m_Children.size());
    const Node uvExpected[] = {{"x Tile", "int", 0x800}, {"y Tile", "int", 0x800}, {"cycles", "float", 0x800}};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(uvExpected[i].name, uv.m_Children[i]->m_Name);
        EXPECT_EQ(uvExpected[i].type, uv.m_Children[i]->m_Type);
        // No mask is applied here, so an alignment bit on one of these fields would fail the test.
        EXPECT_EQ(uvExpected[i].flags, uv.m_Children[i]->m_MetaFlag);
    }
}
