// GUIText: where the text lands for each anchor and alignment in pixel-correct and scaled mode,
// that it is hit where it is drawn, the default font and material with their failures, the
// script's own material copy, rich text, and the serialized fields.
#include "Tests/IMGUI/GUIElementTestSupport.h"

#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh.h"
#include "Runtime/Filters/Misc/TextMeshGenerator.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/TestSupport/LogCapture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The bounds start inverted, so the first vertex replaces both ends whatever its sign. When no
// vertex is added they stay inverted, and a width taken from them is hugely negative, so a test
// that expects a real size fails instead of passing on zeros.
struct Bounds
{
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
};

// The helpers work through the device's record of view matrices. Draw empties that record and
// draws one element, and DrawnBounds then reads the matrix back. DrawnBounds must follow the Draw
// of the same element, with no other draw between them.
class GUITextTest : public GUIElementTest
{
protected:
    // The placement the last draw used: the layout mesh's vertices through the view matrix set
    // for it (the one before the matrices were restored).
    Bounds DrawnBounds(GUIText& text)
    {
        Bounds b;
        // A draw that places text leaves at least two matrices, the placement and the restored
        // one. With fewer, the unsigned size() - 2 would wrap round or name the wrong entry, so
        // the inverted bounds are returned.
        if (m_Device->views.size() < 2)
            return b;
        const Matrix4x4f view = m_Device->views[m_Device->views.size() - 2];
        // The layout is requested again with the element's current settings, so changing one of
        // them between Draw and this call would pair new vertices with an old matrix. The font is
        // fixed to m_DefaultFont, so the result holds only for elements that use it.
        TextMeshGenerator& layout = TextMeshGenerator::Get(UTF16String(text.GetText().c_str()), m_DefaultFont,
                                                           text.GetAnchor(), text.GetAlignment(), 0, text.GetTabSize(),
                                                           text.GetLineSpacing(), text.GetRichText(),
                                                           text.GetPixelCorrect());
        Mesh* mesh = layout.GetMesh();
        std::vector<Vector3f> vertices(mesh ? mesh->GetVertexCount() : 0);
        if (mesh)
            mesh->GetVertices(vertices.data());
        for (const Vector3f& vertex : vertices)
        {
            const Vector3f p = view.MultiplyPoint3(vertex);
            b.minX = std::min(b.minX, p.x);
            b.maxX = std::max(b.maxX, p.x);
            b.minY = std::min(b.minY, p.y);
            b.maxY = std::max(b.maxY, p.y);
        }
        return b;
    }
    // The font is assigned explicitly, so the element is laid out with the same font that
    // DrawnBounds passes to the generator. Tests about a missing font call NewText directly
    // instead.
    GUIText& Text(const char* text, const Vector3f& position = Vector3f(0.5f, 0.5f, 0))
    {
        GUIText& element = NewText("Text", position, text);
        element.SetFont(m_DefaultFont);
        return element;
    }
    // Clearing first makes the recorded matrices belong to this draw alone. An empty list
    // afterwards therefore proves that the element set no matrix at all. The element is drawn
    // directly, without a layer.
    void Draw(GUIText& text, const Rectf& camera = Rectf(0, 0, 480, 320))
    {
        m_Device->views.clear();
        text.DrawElement(camera);
    }
};
} // namespace

TEST_F(GUITextTest, PixelCorrectTextSitsOnItsAnchorAtTheRoundedPosition)
{
    // "abcd" in 8 x 10 cells: a block 32 wide and 10 high. The position (0.5, 0.5) of the 480 x
    // 320 camera plus the offset (0.4, 0.4) rounds to pixel (240, 160).
    const struct
    {
        // Anchors count row by row from the upper left, three to a row: 4 is row 1, column 1. For
        // it the block starts half its size before the point: 240 - 16 = 224 across and 160 - 5 =
        // 155 up.
        int anchor;
        float minX, maxX, minY, maxY;
    } cases[] = {
        {0, 240, 272, 150, 160},  // upper left: the block hangs below and right of the point
        {4, 224, 256, 155, 165},  // middle centre
        {8, 208, 240, 160, 170},  // lower right
        {2, 208, 240, 150, 160},  // upper right
        {6, 240, 272, 160, 170},  // lower left
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "anchor " << c.anchor);
        GUIText& text = Text("abcd");
        text.SetAnchor(c.anchor);
        // 0.5 * 480 + 0.4 = 240.4 and 0.5 * 320 + 0.4 = 160.4, so without rounding every expected
        // edge would be off by 0.4.
        text.SetPixelOffset(Vector2f(0.4f, 0.4f));
        Draw(text);
        const Bounds b = DrawnBounds(text);
        EXPECT_FLOAT_EQ(c.minX, b.minX);
        EXPECT_FLOAT_EQ(c.maxX, b.maxX);
        EXPECT_FLOAT_EQ(c.minY, b.minY);
        EXPECT_FLOAT_EQ(c.maxY, b.maxY);
        // Each case builds its own element, so no anchor or offset carries over from the case
        // before.
        DestroyObjectHighLevel(text.GetGameObject(), true);
    }
}

TEST_F(GUITextTest, AlignedTextIsHitWhereItIsDrawn)
{
    // "ab\nabcde": lines 16 and 40 wide. Centre alignment moves the block by floor(40 / 2 + 0.5) =
    // 20, right alignment by 40, so that the block's left edge stays at the anchor in every case.
    // The camera covers the left half of the 480 x 320 window: the text is placed in the camera.
    const Rectf camera(0, 0, 240, 320);
    // All nine pairs are tried because anchor and alignment both shift the block. A shift applied
    // in drawing but left out of the hit rectangle, or applied twice, would show up only in some
    // of the combinations.
    for (int alignment = 0; alignment <= 2; ++alignment)
        for (int anchor : {0, 4, 8})
        {
            SCOPED_TRACE(testing::Message() << "alignment " << alignment << " anchor " << anchor);
            GUIText& text = Text("ab\nabcde", Vector3f(0.25f, 0.75f, 0));
            text.SetAlignment(alignment);
            text.SetAnchor(anchor);
            Draw(text, camera);
            const Bounds drawn = DrawnBounds(text);
            // The block is as wide as its longest line, five cells of 8 pixels. Alignment moves
            // the shorter line inside that width and must not widen it.
            EXPECT_FLOAT_EQ(40, drawn.maxX - drawn.minX);
            // 0.25 of the camera's 240 pixels is 60, where the whole window would give 120. The
            // expected left edges are therefore 60, 40 and 20 for anchors 0, 4 and 8, and
            // alignment does not enter the formula.
            const float anchorX = std::floor(0.25f * 240 + 0.5f);
            EXPECT_FLOAT_EQ(anchor == 0 ? anchorX : anchor == 4 ? anchorX - 20 : anchorX - 40, drawn.minX);
            // The rectangle has to be asked for with the camera that was drawn with, since the
            // position is a fraction of that camera's size. All four values are compared, so a
            // matching corner with a different size still fails.
            const Rectf hit = text.GetPixelRect(camera);
            EXPECT_FLOAT_EQ(drawn.minX, hit.x);
            EXPECT_FLOAT_EQ(drawn.minY, hit.y);
            EXPECT_FLOAT_EQ(drawn.maxX - drawn.minX, hit.width);
            EXPECT_FLOAT_EQ(drawn.maxY - drawn.minY, hit.height);
            DestroyObjectHighLevel(text.GetGameObject(), true);
        }
}

TEST_F(GUITextTest, TheLayerHitsACentredTextAtItsDrawnPixels)
{
    Camera& camera = NewGUICamera();
    GUIText& text = Text("abcdefgh");  // 64 x 10, centred on (240, 160)
    text.SetAnchor(4);
    text.SetAlignment(1);
    RenderLayer(camera);
    GUILayer& layer = LayerOf(camera);
    // The block covers x from 208 to 272 and y from 155 to 165. The probes lie half a pixel inside
    // or outside an edge, so a rectangle shifted or resized by one whole pixel fails at least one
    // of them.
    const struct
    {
        float x, y;
        bool hit;
    } cases[] = {{208.5f, 160, true}, {271.5f, 160, true}, {207.5f, 160, false}, {272.5f, 160, false},
                 {240, 155.5f, true}, {240, 164.5f, true}, {240, 165.5f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        EXPECT_EQ(c.hit ? &text : nullptr, GUILayer::HitTest(layer, Vector2f(c.x, c.y)));
    }
}

TEST_F(GUITextTest, NeighbouringPixelCorrectTextsOfOneMaterialShareADrawPlacedWhereEachAloneWouldBe)
{
    Camera& camera = NewGUICamera();
    Texture2D& picture = NewTexture2D(8, 8);
    // The second material uses the same shader as the default one, so a split between c and d
    // comes from the material itself and not from a different shader.
    Material* other = Material::CreateMaterial(m_GUIShader, 0);
    // By depth: two texts of the default material, a picture, a text, one of another material, a
    // scaled text (drawn alone, through its mesh) and a last text of the default material.
    GUIText& a = Text("ab", Vector3f(0.25f, 0.5f, 0));
    // The second text differs from the first in anchor, alignment, line count and a fractional
    // offset. Sharing a draw must depend on the material and the draw order only, with each text
    // keeping its own placement.
    GUIText& b = Text("x\nyz", Vector3f(0.5f, 0.25f, 1));
    b.SetAnchor(4);
    b.SetAlignment(2);
    b.SetPixelOffset(Vector2f(0.4f, -0.6f));
    // The picture's depth lies between b and c. Although c has the material of a and b, it must
    // not join their draw, or it would be painted before the picture instead of over it.
    NewTexture("Picture", Vector3f(0.5f, 0.5f, 2), Vector3f(0.1f, 0.1f, 1), &picture);
    GUIText& c = Text("c", Vector3f(0.1f, 0.9f, 3));
    GUIText& d = Text("d", Vector3f(0.2f, 0.9f, 4));
    d.SetMaterial(other);
    // This text leaves no chunk in the dynamic buffer, which is why five chunks are expected for
    // seven elements. It still has to end the run of texts before it, so that e is drawn after it.
    GUIText& scaled = Text("s", Vector3f(0.3f, 0.9f, 5));
    scaled.SetPixelCorrect(false);
    GUIText& e = Text("e", Vector3f(0.4f, 0.9f, 6));
    RenderLayer(camera);
    // This is a copy of the chunks, so the comparisons below keep reading the layer's frame
    // whatever the later lone draws do to the device. The count is asserted because the chunks are
    // then indexed up to 4.
    const std::vector<RecordingGfxDevice::RecordingDynamicVBO::Chunk> drawn = m_Device->dynamicVBO.drawn;
    ASSERT_EQ(5u, drawn.size()) << "a and b together, the picture, c, d, then e after the scaled text";

    // "ab" at pixel (120, 160), hanging below and right of it in 8 x 10 cells.
    const std::vector<QuadVertex> shared = DrawnVertices(0);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    // Two characters with four corners each make the first eight vertices. Those of the second
    // text start at index 8 and must stay out of these bounds. The expected width is 2 * 8 = 16,
    // from 120 to 136.
    for (size_t i = 0; i < 8; ++i)
    {
        minX = std::min(minX, shared[i].x);
        maxX = std::max(maxX, shared[i].x);
        minY = std::min(minY, shared[i].y);
        maxY = std::max(maxY, shared[i].y);
    }
    EXPECT_EQ(120.0f, minX);
    EXPECT_EQ(136.0f, maxX);
    EXPECT_EQ(150.0f, minY);
    EXPECT_EQ(160.0f, maxY);

    // Each text's vertices are its layout's through the view matrix of its lone draw, and its
    // triangles follow those of the texts before it in the draw.
    const Rectf cameraRect = camera.GetScreenViewportRect();
    // Draws one text alone and compares its geometry with the part of the shared chunk that starts
    // at firstVertex and firstIndex. The submesh is returned because its counts tell the caller
    // where the next text in the same chunk begins.
    const auto matchesLoneDraw = [&](GUIText& text, size_t chunk, uint32_t firstVertex, size_t firstIndex) {
        Draw(text, cameraRect);
        // A fatal assertion cannot be used in a lambda that returns a value. The failure is
        // recorded and an empty submesh returned, which also keeps size() - 2 from wrapping.
        if (m_Device->views.size() < 2)
        {
            ADD_FAILURE() << "the lone draw set no view matrix";
            return SubMesh();
        }
        const Matrix4x4f view = m_Device->views[m_Device->views.size() - 2];
        // Pixel-correct is passed as a constant true, so the lambda suits only pixel-correct
        // texts. The scaled one is never handed to it.
        TextMeshGenerator& layout = TextMeshGenerator::Get(UTF16String(text.GetText().c_str()), m_DefaultFont,
                                                           text.GetAnchor(), text.GetAlignment(), 0, text.GetTabSize(),
                                                           text.GetLineSpacing(), text.GetRichText(), true);
        Mesh& mesh = *layout.GetMesh();
        std::vector<Vector3f> positions(mesh.GetVertexCount());
        mesh.GetVertices(positions.data());
        const VertexData& data = mesh.GetVertexData();
        const ChannelInfo& uvChannel = data.GetChannel(kChannelTexCoord0);
        const StreamInfo& uvStream = data.GetStream(uvChannel.stream);
        // The texture coordinates are read from the raw vertex data: start of the stream, offset
        // of the channel, then one stride per vertex. They are taken to be two floats, and memcpy
        // reads them without relying on the address being aligned.
        const auto uvOf = [&](uint32_t vertex) {
            Vector2f uv;
            std::memcpy(&uv, data.GetDataPtr() + uvStream.offset + uvChannel.offset + size_t(vertex) * uvStream.stride,
                        sizeof(uv));
            return uv;
        };
        const SubMesh& submesh = mesh.GetSubMesh(0);
        const std::vector<QuadVertex> vertices = DrawnVertices(chunk);
        // A submesh may begin later in the mesh than vertex 0, so its own first vertex is added on
        // the mesh side and the text's start in the chunk on the other. The bounds-checked at()
        // turns a chunk that is too short into an exception instead of a stray read.
        for (uint32_t i = 0; i < submesh.vertexCount; ++i)
        {
            const Vector3f expected = view.MultiplyPoint3(positions[submesh.firstVertex + i]);
            const QuadVertex& got = vertices.at(firstVertex + i);
            // The comparison is exact, without a float tolerance. Batching must place vertices
            // with results identical to the lone draw's, so that a text does not shift when a
            // neighbour appears or goes away.
            EXPECT_EQ(expected.x, got.x) << "vertex " << i;
            EXPECT_EQ(expected.y, got.y) << "vertex " << i;
            EXPECT_EQ(expected.z, got.z) << "vertex " << i;
            EXPECT_EQ(uvOf(submesh.firstVertex + i).x, got.u) << "vertex " << i;
            EXPECT_EQ(uvOf(submesh.firstVertex + i).y, got.v) << "vertex " << i;
        }
        // Indices are rebased from the mesh to the chunk. With a submesh that starts at vertex 0
        // and a text that starts at vertex 8, mesh index 2 must appear as 2 - 0 + 8 = 10.
        const uint16_t* indices = mesh.GetSubMeshBuffer16(0);
        for (uint32_t i = 0; i < submesh.indexCount; ++i)
            EXPECT_EQ(indices[i] - submesh.firstVertex + firstVertex, drawn[chunk].indices.at(firstIndex + i));
        return submesh;
    };
    // The order matters: b is looked for directly behind the vertices and indices of a. The two
    // sums then show that the shared draw holds nothing beyond these two texts.
    const SubMesh first = matchesLoneDraw(a, 0, 0, 0);
    const SubMesh second = matchesLoneDraw(b, 0, first.vertexCount, first.indexCount);
    EXPECT_EQ(first.vertexCount + second.vertexCount, drawn[0].vertexCount);
    EXPECT_EQ(size_t(first.indexCount + second.indexCount), drawn[0].indices.size());
    // Chunk 1 is the picture, so c is found in chunk 2. Each of the last three texts has a chunk
    // of its own and starts at vertex and index 0.
    matchesLoneDraw(c, 2, 0, 0);
    matchesLoneDraw(d, 3, 0, 0);
    matchesLoneDraw(e, 4, 0, 0);

    // The placement is all in the vertices: the same pixel matrix as the picture's, no view or
    // world transform.
    for (size_t chunk : {0, 2, 3, 4})
    {
        SCOPED_TRACE(testing::Message() << "draw " << chunk);
        // The matrices are compared byte for byte, which is stricter than comparing floats: even a
        // negative zero in place of a zero would fail.
        EXPECT_EQ(0, std::memcmp(drawn[1].projectionMatrix.GetPtr(), drawn[chunk].projectionMatrix.GetPtr(), 16 * sizeof(float)));
        EXPECT_EQ(0, std::memcmp(Matrix4x4f::identity.GetPtr(), drawn[chunk].viewMatrix.GetPtr(), 16 * sizeof(float)));
        EXPECT_EQ(0, std::memcmp(Matrix4x4f::identity.GetPtr(), drawn[chunk].worldMatrix.GetPtr(), 16 * sizeof(float)));
    }
    // The test created this material itself, and destroys it only after the last draw and
    // comparison that involve it.
    DestroySingleObject(other);
}

TEST_F(GUITextTest, ScaledTextDoublesWithItsTransform)
{
    const Rectf camera(0, 0, 480, 320);
    GUIText& text = Text("abcd");
    text.SetPixelCorrect(false);
    // With pixel-correct off the bounds come out in the unit square, not in pixels. The width is
    // 32 * 0.05 = 1.6, wider than the camera, and GetPixelRect multiplies that by 480 to give 768
    // pixels.
    Draw(text);
    const Bounds one = DrawnBounds(text);
    const Rectf rectOne = text.GetPixelRect(camera);
    text.QueryComponent<Transform>()->SetLocalScale(Vector3f(2, 2, 1));
    // A second draw is needed because DrawnBounds takes its matrix from the last one. Without it
    // the old scale would be measured again.
    Draw(text);
    const Bounds two = DrawnBounds(text);
    const Rectf rectTwo = text.GetPixelRect(camera);
    // Layout pixels times 0.05 times the font's pixel scale (1) times the transform's scale, in
    // the unit square.
    EXPECT_FLOAT_EQ(32 * 0.05f, one.maxX - one.minX);
    EXPECT_FLOAT_EQ(2 * (one.maxX - one.minX), two.maxX - two.minX);
    EXPECT_FLOAT_EQ(2 * (one.maxY - one.minY), two.maxY - two.minY);
    EXPECT_FLOAT_EQ(32 * 0.05f * 480, rectOne.width);
    EXPECT_FLOAT_EQ(2 * rectOne.width, rectTwo.width);
    EXPECT_FLOAT_EQ(2 * rectOne.height, rectTwo.height);
    EXPECT_FLOAT_EQ(0.5f, one.minX) << "the upper-left anchor stays at the position";
}

TEST_F(GUITextTest, EmptyTextDrawsNothingAndHitsNowhere)
{
    // Capturing starts before the element exists, so a message from creating, drawing or measuring
    // it would be caught. Empty text is a normal state and must not log.
    LogCapture capture;
    GUIText& text = Text("");
    Draw(text);
    EXPECT_TRUE(m_Device->views.empty());
    const Rectf rect = text.GetPixelRect(Rectf(0, 0, 480, 320));
    EXPECT_EQ(0.0f, rect.width);
    EXPECT_EQ(0.0f, rect.height);
    EXPECT_TRUE(capture.Entries().empty());
}

TEST_F(GUITextTest, WithoutItsOwnMaterialAFontTakesTheDefaultFontsMaterial)
{
    Font* own = MakeCellFont(0);
    GUIText& text = NewText("Own font", Vector3f(0.5f, 0.5f, 0), "ab");
    text.SetFont(own);
    // Font and material are resolved separately: the element keeps its own font even though the
    // material has to come from the default one.
    const GUIText::FontAndMaterial resolved = text.ResolveFontAndMaterial();
    EXPECT_EQ(own, resolved.font);
    EXPECT_EQ(m_DefaultMaterial, resolved.material);
    // NewText assigns no font here, unlike Text, so this element shows the fallback for the font
    // itself.
    GUIText& plain = NewText("No font", Vector3f(0.5f, 0.5f, 0), "ab");
    EXPECT_EQ(m_DefaultFont, plain.ResolveFontAndMaterial().font);
    DestroySingleObject(own);
}

TEST_F(GUITextTest, AScriptGetsOneOwnCopyOfTheMaterial)
{
    GUIText& text = Text("ab");
    Material* first = text.GetScriptMaterial();
    ASSERT_NE(nullptr, first);
    EXPECT_NE(m_DefaultMaterial, first);
    EXPECT_EQ(std::string("Font Material (Instance)"), first->GetName());
    EXPECT_EQ(first, text.GetMaterialReference().Get()) << "the copy becomes the element's material";
    // Reading the material again must not copy the copy. Both the pointer and the name are
    // checked, so a second suffix on the same object would also be noticed.
    EXPECT_EQ(first, text.GetScriptMaterial()) << "and is what later reads return";
    EXPECT_EQ(std::string("Font Material (Instance)"), text.GetScriptMaterial()->GetName());
    DestroySingleObject(first);
}

TEST_F(GUITextTest, WithoutTheDefaultFontNothingIsDrawnOrHitAndEveryNeedLogs)
{
    // The font goes before the capture starts, which keeps messages from its destruction out of
    // the count. From here on m_DefaultFont must not be used, so the element is made with NewText
    // and not with Text, which would assign it.
    DestroySingleObject(m_DefaultFont);
    LogCapture capture;
    GUIText& text = NewText("Fontless", Vector3f(0.5f, 0.5f, 0), "ab");
    Draw(text);
    const Rectf rect = text.GetPixelRect(Rectf(0, 0, 480, 320));
    EXPECT_EQ(0.0f, rect.width);
    EXPECT_TRUE(m_Device->views.empty());
    // Drawing and measuring each look for the font once, and each lookup logs, so two needs give
    // two messages.
    EXPECT_EQ(2u, capture.CountMatching(kLogTypeLog, "Couldn't load default font!"));
}

TEST_F(GUITextTest, AfterTheMissingDefaultMaterialTheRectangleIsEmpty)
{
    // The default font itself stays and only loses its material, so the font lookup succeeds and
    // the material lookup is the one that fails.
    m_DefaultFont->SetMaterial(PPtr<Material>());
    LogCapture capture;
    GUIText& text = NewText("No material", Vector3f(0.5f, 0.5f, 0), "ab");
    // The calls are repeated because the first failure logs and the later ones are silent. The
    // silent ones must return an empty rectangle as well. Together with the draw that makes four
    // needs and one message, while a missing font logs at each need.
    for (int call = 0; call < 3; ++call)
    {
        const Rectf rect = text.GetPixelRect(Rectf(0, 0, 480, 320));
        EXPECT_EQ(0.0f, rect.width) << "no invisible tap target";
        EXPECT_EQ(0.0f, rect.height);
    }
    Draw(text);
    EXPECT_TRUE(m_Device->views.empty());
    EXPECT_EQ(1u, capture.CountMatching(kLogTypeLog, "Couldn't load default font material!")) << "logged once";
    EXPECT_EQ(m_DefaultFont, text.ResolveFontAndMaterial().font) << "the font stays loaded";
}

TEST_F(GUITextTest, RichTextIsOnByDefaultAndOffShowsTheMarkupAsWritten)
{
    GUIText& text = Text("<b>x</b>");
    EXPECT_TRUE(text.GetRichText());
    EXPECT_FLOAT_EQ(8, text.GetPixelRect(Rectf(0, 0, 480, 320)).width) << "one character";
    // Rich text is switched off after a first measurement, so the second one also shows that the
    // width follows the changed setting. The markup has 3 + 1 + 4 = 8 characters, which gives 64
    // pixels.
    text.SetRichText(false);
    EXPECT_FLOAT_EQ(8 * 8, text.GetPixelRect(Rectf(0, 0, 480, 320)).width) << "eight characters";
}

TEST_F(GUITextTest, SerializedFieldsKeepTheirNamesOrderAndFlagsAndRoundTrip)
{
    GUIText& text = Text("round trip");
    TypeTree tree;
    GenerateTypeTree(text, tree, 0);
    EXPECT_EQ(3, tree.m_Version);
    // The table lists the serialized fields in their stored order. Renaming, retyping or
    // reordering a field in GUIText fails here, which guards data that was written with the
    // present layout.
    const struct
    {
        const char* name;
        const char* type;
        uint32_t flags;
    } fields[] = {{"m_Text", "string", 2048},          {"m_Anchor", "SInt16", 2048}, {"m_Alignment", "SInt16", 2048},
                  {"m_PixelOffset", "Vector2f", 2097152}, {"m_LineSpacing", "float", 0}, {"m_TabSize", "float", 0},
                  {"m_Font", "PPtr<Font>", 0},         {"m_Material", "PPtr<Material>", 0}, {"m_FontSize", "int", 0},
                  {"m_FontStyle", "int", 0},           {"m_PixelCorrect", "bool", 0}, {"m_RichText", "bool", 0}};
    const size_t count = sizeof(fields) / sizeof(fields[0]);
    // With twelve fields the tree needs at least fourteen children. The assertion also keeps first
    // - 1 a valid index for the check on m_Enabled, which must come directly before the element's
    // own fields.
    ASSERT_GE(tree.m_Children.size(), count + 2);
    const size_t first = tree.m_Children.size() - count;
    EXPECT_EQ("m_Enabled", tree.m_Children[first - 1]->m_Name);
    for (size_t i = 0; i < count; ++i)
    {
        SCOPED_TRACE(fields[i].name);
        const TypeTree& node = *tree.m_Children[first + i];
        EXPECT_EQ(fields[i].name, node.m_Name);
        EXPECT_EQ(fields[i].type, node.m_Type);
        // Only the two flag bits used in the table are compared, so other bits of the meta flag
        // may change without failing this test.
        EXPECT_EQ(fields[i].flags, node.m_MetaFlag & (2048u | 2097152u));
    }

    // The values differ from field to field where the types allow it, so mixed-up fields are
    // noticed. Rich text is on by default, so reading back false shows that the stored value was
    // used.
    text.SetAnchor(7);
    text.SetAlignment(2);
    text.SetPixelOffset(Vector2f(1.5f, -2));
    text.SetLineSpacing(1.25f);
    text.SetTabSize(8);
    text.SetFontSize(14);
    text.SetFontStyle(1);
    text.SetPixelCorrect(false);
    text.SetRichText(false);
    text.SetMaterial(m_DefaultMaterial);
    dynamic_array<uint8_t> bytes;
    WriteObjectToVector(text, bytes, 0);
    // The bytes are read into a new component on another object, so no value can survive from the
    // element that was written.
    GUIText& copy = *static_cast<GUIText*>(AddComponent(NewObject("Copy"), GUIText::GetClassIDStatic()));
    ASSERT_TRUE(ReadObjectFromVector(copy, bytes, 0));
    EXPECT_EQ("round trip", copy.GetText());
    EXPECT_EQ(7, copy.GetAnchor());
    EXPECT_EQ(2, copy.GetAlignment());
    EXPECT_EQ(-2.0f, copy.GetPixelOffset().y);
    EXPECT_EQ(1.25f, copy.GetLineSpacing());
    EXPECT_EQ(8.0f, copy.GetTabSize());
    EXPECT_EQ(14, copy.GetFontSize());
    EXPECT_EQ(1, copy.GetFontStyle());
    EXPECT_FALSE(copy.GetPixelCorrect());
    EXPECT_FALSE(copy.GetRichText());
    // The font and material are stored as references, so the copy must point to the very same
    // objects and not to duplicates of them.
    EXPECT_EQ(m_DefaultFont, copy.GetFontReference().Get());
    EXPECT_EQ(m_DefaultMaterial, copy.GetMaterialReference().Get());
}
