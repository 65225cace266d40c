// TextMesh on a GameObject: the block placed at its anchor under the character size and the
// font's pixel scale, y flipped, handed to the MeshRenderer; rebuilds only on real changes.
#include "Tests/Text/TextTestSupport.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Misc/GameObjectUtility.h"

namespace
{
// Objects are remembered by instance ID rather than by pointer, so that one destroyed during a
// test is simply not found at the end.
class TextMeshTest : public TextTest
{
protected:
    void SetUp() override
    {
        TextTest::SetUp();
        m_Font = &NewStaticFont("abcdefgh");  // cells 8 x 10
        // With a pixel scale of 1 the expected extents are plain sums of cells: "abcd" is 4 * 8 =
        // 32 wide and two lines are 2 * 10 = 20 high.
        m_Font->SetPixelScale(1.0f);
    }
    void TearDown() override
    {
        // The objects go before the base class destroys the font that their text components refer
        // to.
        for (int id : m_Objects)
            if (Object* object = FindObjectInIDMap(id))
                DestroyObjectHighLevel(object, true);
        TextTest::TearDown();
    }
    GameObject& NewObject(bool withRenderer)
    {
        GameObject* gameObject = static_cast<GameObject*>(
            Object::Produce(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        gameObject->Reset();
        gameObject->SetName("Text");
        AddComponent(*gameObject, Transform::GetClassIDStatic());
        // Left out when a test wants to add the renderer after the text.
        if (withRenderer)
            AddComponent(*gameObject, MeshRenderer::GetClassIDStatic());
        gameObject->Activate();
        m_Objects.push_back(gameObject->GetInstanceID());
        return *gameObject;
    }
    TextMesh& AddText(GameObject& gameObject, const char* text, int anchor = 0, int alignment = 0)
    {
        TextMesh* mesh = static_cast<TextMesh*>(AddComponent(gameObject, TextMesh::GetClassIDStatic()));
        mesh->SetAnchor(anchor);
        mesh->SetAlignment(alignment);
        mesh->SetFont(PPtr<Font>(m_Font));
        mesh->SetText(text);
        // Applied after all the setters, so the mesh a test reads reflects the anchor, alignment,
        // font and text together.
        mesh->ApplyToMesh();
        return *mesh;
    }
    static void Extent(Mesh& mesh, float& minX, float& maxX, float& minY, float& maxY)
    {
        std::vector<Vector3f> p(mesh.GetVertexCount());
        mesh.GetVertices(p.data());
        // Starting from opposite extremes lets the first vertex set all four bounds. Every vertex
        // counts, even those no triangle uses, such as the slot of a line feed, so these must lie
        // inside the block too.
        minX = minY = 1e9f;
        maxX = maxY = -1e9f;
        for (const Vector3f& v : p)
        {
            minX = std::min(minX, v.x);
            maxX = std::max(maxX, v.x);
            minY = std::min(minY, v.y);
            maxY = std::max(maxY, v.y);
        }
    }
    Font* m_Font = nullptr;
    std::vector<int> m_Objects;
};
} // namespace

TEST_F(TextMeshTest, AnchorsPlaceTheBlock)
{
    // "abcd\nab": 32 wide, 20 high.
    const struct
    {
        // The mesh's y grows upward, so a block hanging from an upper anchor spans -20 to 0 and
        // one standing on a lower anchor 0 to 20. Centring halves both sizes: 32 / 2 = 16 and 20 /
        // 2 = 10.
        int anchor, alignment;
        float minX, maxX, minY, maxY;
    } cases[] = {
        {0, 0, 0, 32, -20, 0},     // upper left: top-left corner at the origin, toward +x and -y
        {4, 1, -16, 16, -10, 10},  // middle centre: centred
        {8, 0, -32, 0, 0, 20},     // lower right: the widest line's end and the bottom touch the origin
        {2, 2, -32, 0, -20, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "anchor " << c.anchor << " alignment " << c.alignment);
        TextMesh& text = AddText(NewObject(true), "abcd\nab", c.anchor, c.alignment);
        float minX, maxX, minY, maxY;
        Extent(*text.GetMesh(), minX, maxX, minY, maxY);
        EXPECT_FLOAT_EQ(c.minX, minX);
        EXPECT_FLOAT_EQ(c.maxX, maxX);
        EXPECT_FLOAT_EQ(c.minY, minY);
        EXPECT_FLOAT_EQ(c.maxY, maxY);
    }
}

// The two factors multiply: 0.1 * 0.1 = 0.01, which turns the 8 x 10 cell into 0.08 x 0.10. The
// comparison allows a small tolerance because these products are rounded.
TEST_F(TextMeshTest, CharacterSizeTimesPixelScaleScalesLayoutUnits)
{
    m_Font->SetPixelScale(0.1f);
    GameObject& gameObject = NewObject(true);
    TextMesh& text = AddText(gameObject, "a");
    text.SetCharacterSize(0.1f);
    text.SetOffsetZ(2.0f);
    text.ApplyToMesh();
    float minX, maxX, minY, maxY;
    Extent(*text.GetMesh(), minX, maxX, minY, maxY);
    EXPECT_NEAR(8 * 0.01f, maxX - minX, 1e-6f);
    EXPECT_NEAR(10 * 0.01f, maxY - minY, 1e-6f);
    std::vector<Vector3f> p(text.GetMesh()->GetVertexCount());
    text.GetMesh()->GetVertices(p.data());
    // The z offset is in final units: it stays 2 and does not shrink with the factor 0.01.
    EXPECT_FLOAT_EQ(2.0f, p[0].z);
}

TEST_F(TextMeshTest, RendererShowsTheTextMeshAddedBeforeOrAfter)
{
    GameObject& first = NewObject(true);
    TextMesh& text = AddText(first, "ab");
    MeshRenderer* renderer = first.QueryComponent<MeshRenderer>();
    ASSERT_NE(nullptr, renderer);
    // Equal instance IDs mean that the renderer shows the text's own mesh and not a copy of it.
    EXPECT_EQ(text.GetMesh()->GetInstanceID(), renderer->GetSharedMesh().GetInstanceID());

    // Here the mesh is built while there is no renderer to receive it. The renderer must pick it
    // up when it is added, since nothing applies the text again afterwards.
    GameObject& second = NewObject(false);
    TextMesh& later = AddText(second, "cd");
    MeshRenderer* added = static_cast<MeshRenderer*>(AddComponent(second, MeshRenderer::GetClassIDStatic()));
    ASSERT_NE(nullptr, added);
    EXPECT_EQ(later.GetMesh()->GetInstanceID(), added->GetSharedMesh().GetInstanceID());
}

TEST_F(TextMeshTest, SettingTheSameTextDoesNotRebuild)
{
    TextMesh& text = AddText(NewObject(true), "ab");
    // With the cache emptied, its size reveals a rebuild: laying out the text would add a record.
    TextMeshGenerator::Flush();
    text.SetText("ab");
    EXPECT_EQ(0u, TextMeshGenerator::GetCacheSize());
    text.SetText("abc");
    EXPECT_EQ(1u, TextMeshGenerator::GetCacheSize());
    // Three characters of four vertices each, plus the four extra ones at the end: 3 * 4 + 4 = 16.
    EXPECT_EQ(16u, text.GetMesh()->GetVertexCount());
}
