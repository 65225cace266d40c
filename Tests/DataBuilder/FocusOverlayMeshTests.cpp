// The committed overlay mesh of the menu tutorial, read through the mesh importer: the script moves
// its window corners by vertex index, so the indices, the pairs and the two slots are its contract.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Filters/Mesh.h"
#include "Tools/DataBuilder/DataBuilder.h"
#include "Tools/DataBuilder/MeshImporter.h"

namespace
{
std::string ReadContent(const std::string& relative)
{
    const char* dir = std::getenv("MIREL_SOURCE_DIR");
    std::ifstream in(std::string(dir ? dir : ".") + "/" + relative);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct MeshRelease
{
    void operator()(Mesh* mesh) const { DestroySingleObject(mesh); }
};

// Twice the signed area of a triangle in the x-y plane.
float SignedArea2(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}
} // namespace

TEST(FocusOverlayMesh, TheFrameAndItsWindowTileTheOverlayWithPairedCorners)
{
    std::string text = ReadContent("Content/Meshes/FocusOverlay.mesh");
    ASSERT_FALSE(text.empty()) << "Content/Meshes/FocusOverlay.mesh is missing";
    DataBuilder::InitializeEngineForBuilding();
    std::unique_ptr<Mesh, MeshRelease> mesh(
        static_cast<Mesh*>(Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault)));
    mesh->Reset();
    std::string error;
    ASSERT_TRUE(ImportMeshText(*mesh, text, "FocusOverlay.mesh", error)) << error;
    ASSERT_EQ(12u, mesh->GetVertexCount());
    ASSERT_EQ(2u, mesh->GetSubMeshCount()) << "one submesh per material slot";
    EXPECT_TRUE(mesh->IsReadable()) << "the tutorial rewrites the vertices";

    std::vector<Vector3f> v(12);
    mesh->GetVertices(v.data());
    for (size_t i = 0; i < v.size(); ++i)
        EXPECT_EQ(0.0f, v[i].z) << "vertex " << i;

    // The outer corners span the window's whole range, so a window clamped to the range meets them.
    const Vector3f outer[] = {{-0.75f, -0.5f, 0}, {0.75f, -0.5f, 0}, {0.75f, 0.5f, 0}, {-0.75f, 0.5f, 0}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(outer[i], v[i]) << "outer corner " << i;

    // Each window corner: its frame vertex, its window vertex, and where it lies.
    struct Corner
    {
        const char* name;
        int frame, window;
        float sx, sy;   // the side of the centre it lies on
    } corners[] = {{"top left", 5, 9, -1, 1}, {"top right", 4, 8, 1, 1}, {"bottom left", 7, 10, -1, -1},
                   {"bottom right", 6, 11, 1, -1}};
    for (const Corner& c : corners)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(v[c.frame], v[c.window]);
        EXPECT_GT(v[c.frame].x * c.sx, 0.0f);
        EXPECT_GT(v[c.frame].y * c.sy, 0.0f);
        EXPECT_LT(std::fabs(v[c.frame].x), 0.75f);
        EXPECT_LT(std::fabs(v[c.frame].y), 0.5f);
    }

    // The frame uses the outer and frame corners, the window only its own four; together they
    // cover the overlay once, every triangle turned the same way.
    struct Slot
    {
        int first, last;
    } slots[] = {{0, 7}, {8, 11}};
    float covered = 0.0f;
    int turn = 0;
    for (size_t s = 0; s < 2; ++s)
    {
        SCOPED_TRACE(s == 0 ? "frame" : "window");
        std::vector<uint32_t> indices;
        mesh->GetSubMeshTriangles(indices, s);
        ASSERT_FALSE(indices.empty());
        ASSERT_EQ(0u, indices.size() % 3);
        for (uint32_t index : indices)
        {
            EXPECT_GE(int(index), slots[s].first);
            EXPECT_LE(int(index), slots[s].last);
        }
        for (size_t t = 0; t < indices.size(); t += 3)
        {
            float area2 = SignedArea2(v[indices[t]], v[indices[t + 1]], v[indices[t + 2]]);
            int sign = area2 > 0 ? 1 : -1;
            if (turn == 0)
                turn = sign;
            EXPECT_EQ(turn, sign) << "triangle " << t / 3 << " is turned the other way";
            covered += std::fabs(area2) * 0.5f;
        }
    }
    EXPECT_NEAR(1.5f * 1.0f, covered, 1e-5f);
}
