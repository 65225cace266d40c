// GUITexture and the textured GUI quads: the rectangle from transform and pixel inset, the
// bordered grid, the tint, the padding scale on devices without non-power-of-two textures, the
// property-sheet cache, DrawGUITexture's errors and its material, and the serialized fields.
#include "Tests/IMGUI/GUIElementTestSupport.h"

#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/IMGUI/DrawGUITexture.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Tests/TestSupport/LogCapture.h"

#include <cmath>

namespace
{
// Grid reads what the device recorded for the last quad, while ScaleOffsetOf looks into the
// element's cached property sheet. The first needs a finished render, the second only an element
// with a texture.
class GUITextureTest : public GUIElementTest
{
protected:
    // The columns (x) and rows (y) of the last quad drawn: vertices 0-3 are the first row.
    void Grid(std::vector<float>& xs, std::vector<float>& ys, std::vector<float>& us, std::vector<float>& vs)
    {
        // At least one chunk must have been drawn, since size() - 1 wraps round on an empty list.
        // The chunk also needs the sixteen vertices of a bordered quad.
        const std::vector<QuadVertex> v = DrawnVertices(m_Device->dynamicVBO.drawn.size() - 1);
        xs.clear();
        ys.clear();
        us.clear();
        vs.clear();
        // Columns are read along the first row and rows along the first column, which is enough
        // for a grid parallel to the axes. For i = 2 the column comes from vertex 2 and the row
        // from vertex 8.
        for (int i = 0; i < 4; ++i)
        {
            xs.push_back(v[i].x);
            us.push_back(v[i].u);
            ys.push_back(v[i * 4].y);
            vs.push_back(v[i * 4].v);
        }
    }
    // Returns null when the element has no sheet or the sheet has no main texture. The pointer
    // leads into the sheet's own data, so it must be read before the element is destroyed or its
    // sheet rebuilt.
    static const float* ScaleOffsetOf(const GUITexture& element)
    {
        auto* sheet = const_cast<Prismal::PropertySheet*>(element.GetPropertySheet());
        Prismal::TexEnvData* data = sheet ? sheet->FindTexEnvData(FastPropertyName::GetID("_MainTex")) : nullptr;
        return data ? data->scaleOffset : nullptr;
    }
};
} // namespace

TEST_F(GUITextureTest, ANewElementIsTintedHalfGreyWhichReachesTheVerticesAs128)
{
    Camera& camera = NewGUICamera();
    GUITexture& element = NewTexture("Tint", Vector3f(0.5f, 0.5f, 0), Vector3f(1, 1, 1), &NewTexture2D(8, 8));
    EXPECT_EQ(0.5f, element.GetColor().r);
    EXPECT_EQ(0.5f, element.GetColor().a);
    RenderLayer(camera);
    ASSERT_EQ(1u, m_Device->dynamicVBO.drawn.size());
    // All four bytes are equal, so this check does not depend on the order in which the channels
    // are packed.
    for (const QuadVertex& vertex : DrawnVertices(0))
        EXPECT_EQ(0x80808080u, vertex.color);  // floor(0.5 * 255 + 0.5) = 128 per channel
}

TEST_F(GUITextureTest, TransformAndPixelInsetGiveTheRectangle)
{
    // The inset's x and y move the lower-left corner and its width and height add to the size. In
    // the last case the scale gives 0 to 240 across and 0 to 160 up. Moved by 10.4 and 20.6, the
    // edges 10.4, 250.4, 20.6 and 180.6 round to 10, 250, 21 and 181.
    const struct
    {
        Vector3f position, scale;
        Rectf inset;
        float left, bottom, right, top;
    } cases[] = {
        // Scale 0 with a centred 64 x 64 inset: 64 x 64 pixels around the position (240, 160).
        {Vector3f(0.5f, 0.5f, 0), Vector3f(0, 0, 1), Rectf(-32, -32, 64, 64), 208, 128, 272, 192},
        // The whole 480 x 320 camera.
        {Vector3f(0.5f, 0.5f, 0), Vector3f(1, 1, 1), Rectf(0, 0, 0, 0), 0, 0, 480, 320},
        // A quarter at the lower left, moved by the inset and then snapped to whole pixels.
        {Vector3f(0.25f, 0.25f, 0), Vector3f(0.5f, 0.5f, 1), Rectf(10.4f, 20.6f, 0, 0), 10, 21, 250, 181},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "inset " << c.inset.x << ", " << c.inset.y);
        Camera& camera = NewGUICamera();
        GUITexture& element = NewTexture("Rect", c.position, c.scale, &NewTexture2D(8, 8));
        element.SetPixelInset(c.inset);
        RenderLayer(camera);
        std::vector<float> xs, ys, us, vs;
        Grid(xs, ys, us, vs);
        // Columns 0 and 3 and rows 0 and 3 are the outer edges of the grid. The inner ones are set
        // by the borders and do not matter here.
        EXPECT_FLOAT_EQ(c.left, xs[0]);
        EXPECT_FLOAT_EQ(c.right, xs[3]);
        EXPECT_FLOAT_EQ(c.bottom, ys[0]);
        EXPECT_FLOAT_EQ(c.top, ys[3]);
        // The same rectangle is what the layer hits, relative to the camera, y up.
        EXPECT_EQ(&element, GUILayer::HitTest(LayerOf(camera), Vector2f(c.left + 0.5f, c.bottom + 0.5f)));
        // Half a pixel left of the edge must miss. In the case that fills the camera this point
        // has x = -0.5 and lies outside the camera itself.
        EXPECT_EQ(nullptr, GUILayer::HitTest(LayerOf(camera), Vector2f(c.left - 0.5f, c.bottom + 0.5f)));
        // Camera and element both go at the end of each case, so the next render and hit test meet
        // only the pair made for them.
        DestroyObjectHighLevel(element.GetGameObject(), true);
        DestroyObjectHighLevel(camera.GetGameObject(), true);
    }
}

TEST_F(GUITextureTest, EightPixelBordersKeepTheCornersWhateverTheSize)
{
    // At 480 x 320 the scales give quads of 240 x 160, 48 x 288 and 480 x 32 pixels. Even the
    // smallest side is longer than the two borders of 8 together, so the corners never have to
    // shrink.
    const struct
    {
        Vector3f scale;
    } cases[] = {{Vector3f(0.5f, 0.5f, 1)}, {Vector3f(0.1f, 0.9f, 1)}, {Vector3f(1, 0.1f, 1)}};
    // The sides differ so that horizontal and vertical coordinates cannot be swapped unnoticed. In
    // height the two borders use up all 16 texels, which is why both inner rows sample at 0.5 and
    // the middle row of cells covers no texels.
    Texture2D& texture = NewTexture2D(32, 16);
    for (const auto& c : cases)
    {
        Camera& camera = NewGUICamera();
        GUITexture& element = NewTexture("Nine", Vector3f(0.5f, 0.5f, 0), c.scale, &texture);
        element.SetBorders(8, 8, 8, 8);
        RenderLayer(camera);
        std::vector<float> xs, ys, us, vs;
        Grid(xs, ys, us, vs);
        EXPECT_FLOAT_EQ(8, xs[1] - xs[0]);
        EXPECT_FLOAT_EQ(8, xs[3] - xs[2]);
        EXPECT_FLOAT_EQ(8, ys[1] - ys[0]);
        EXPECT_FLOAT_EQ(8, ys[3] - ys[2]);
        // The borders take 16 pixels and the middle gets the rest: 240 - 16 = 224, 48 - 16 = 32
        // and 480 - 16 = 464.
        EXPECT_FLOAT_EQ(480 * c.scale.x - 16, xs[2] - xs[1]) << "the middle cell stretches";
        // The corners sample 8 texels: 8 / 32 across, 8 / 16 up.
        EXPECT_FLOAT_EQ(0.25f, us[1]);
        EXPECT_FLOAT_EQ(0.75f, us[2]);
        EXPECT_FLOAT_EQ(0.5f, vs[1]);
        EXPECT_FLOAT_EQ(0.5f, vs[2]);
        DestroyObjectHighLevel(element.GetGameObject(), true);
        DestroyObjectHighLevel(camera.GetGameObject(), true);
    }
}

TEST_F(GUITextureTest, TheQuadIsSixteenVerticesAndFiftyFourIndicesInRowMajorCells)
{
    Camera& camera = NewGUICamera();
    NewTexture("Grid", Vector3f(0.5f, 0.5f, 0), Vector3f(1, 1, 1), &NewTexture2D(8, 8));
    RenderLayer(camera);
    const auto& chunk = m_Device->dynamicVBO.drawn.at(0);
    EXPECT_EQ(16u, chunk.vertexCount);
    EXPECT_EQ(uint32_t(DynamicVBO::kDrawIndexedTriangles), uint32_t(chunk.renderMode));
    // Nine cells of two triangles make 9 * 6 = 54 indices. The count is asserted because the loop
    // below takes iterators up to that position.
    ASSERT_EQ(54u, chunk.indices.size());
    // Cell (row, column) has lower-left vertex 4 row + column; two triangles each, zero borders too.
    for (int cell = 0; cell < 9; ++cell)
    {
        // Cell 4 is row 1, column 1, so its lower-left vertex is 4 + 1 = 5. Its triangles are 5,
        // 9, 6 and 6, 9, 10.
        const int i = (cell / 3) * 4 + cell % 3;
        const std::vector<int> expected = {i, i + 4, i + 1, i + 1, i + 4, i + 5};
        const std::vector<int> actual(chunk.indices.begin() + cell * 6, chunk.indices.begin() + cell * 6 + 6);
        EXPECT_EQ(expected, actual) << "cell " << cell;
    }
    // In a 4 x 4 matrix stored as 16 floats, the elements 0, 5, 10 and 15 form the diagonal, so
    // this expects the identity.
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(k % 5 == 0 ? 1.0f : 0.0f, chunk.worldMatrix.GetPtr()[k]) << "no world matrix moves the pixels";
}

TEST_F(GUITextureTest, APaddedUploadIsSampledWithoutItsPadding)
{
    const struct
    {
        int npot;
        bool mipMaps;
        float scaleX, scaleY;
    } cases[] = {
        {kNPOTNone, false, 100.0f / 128.0f, 60.0f / 64.0f},
        {kNPOTRestricted, false, 1, 1},  // uploaded as it is
        {kNPOTFull, false, 1, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "npot " << c.npot);
        // The capability has to be set before the texture is created, because it decides the
        // uploaded size. Without support, 100 x 60 grows to the next powers of two, 128 x 64, and
        // the picture fills only 0.78125 by 0.9375 of that.
        GetGraphicsCaps().npot = c.npot;
        Texture2D& texture = NewTexture2D(100, 60, c.mipMaps);
        if (c.npot == kNPOTNone)
        {
            EXPECT_EQ(128, texture.GetGLWidth());
            EXPECT_EQ(64, texture.GetGLHeight());
        }
        GUITexture& element = NewTexture("Padded", Vector3f(0.5f, 0.5f, 0), Vector3f(1, 1, 1), &texture);
        const float* st = ScaleOffsetOf(element);
        ASSERT_NE(nullptr, st);
        EXPECT_FLOAT_EQ(c.scaleX, st[0]);
        EXPECT_FLOAT_EQ(c.scaleY, st[1]);
        // The offset stays zero because the picture begins at the origin of the upload and the
        // padding lies beyond its far edges. Scaling alone is enough to leave it out.
        EXPECT_EQ(0.0f, st[2]);
        EXPECT_EQ(0.0f, st[3]);
        DestroyObjectHighLevel(element.GetGameObject(), true);
    }
    // The capabilities are shared by the whole process, so the setting is put back for the tests
    // that follow.
    GetGraphicsCaps().npot = kNPOTFull;
}

TEST_F(GUITextureTest, ARaisedQualityLimitRebuildsTheSheetOnceAtTheNextRender)
{
    Camera& camera = NewGUICamera();
    GUITexture& element = NewTexture("Mipped", Vector3f(0.5f, 0.5f, 0), Vector3f(1, 1, 1), &NewTexture2D(64, 64, true));
    RenderLayer(camera);
    // The count is taken after a first render, so building the sheet for the first time is not
    // mistaken for a rebuild. The tests below compare against this number and not against a fixed
    // one.
    const int builds = element.GetPropertySheetBuildCount();
    RenderLayer(camera);
    EXPECT_EQ(builds, element.GetPropertySheetBuildCount()) << "cached while nothing changes";
    const int saved = Texture::GetMasterTextureLimit();
    Texture::SetMasterTextureLimit(1, false);
    // The changed limit must be noticed by the next render without any call on the element. The
    // render after it has to leave the count alone, or the sheet would be rebuilt every frame.
    RenderLayer(camera);
    EXPECT_EQ(builds + 1, element.GetPropertySheetBuildCount());
    RenderLayer(camera);
    EXPECT_EQ(builds + 1, element.GetPropertySheetBuildCount());
    // The limit is global to all textures, so the saved value is restored.
    Texture::SetMasterTextureLimit(saved, false);
}

TEST_F(GUITextureTest, AnElementWithoutATextureDrawsNothing)
{
    Camera& camera = NewGUICamera();
    // The element covers the whole camera, so the empty result comes from the missing texture and
    // not from a rectangle without area.
    NewTexture("Empty", Vector3f(0.5f, 0.5f, 0), Vector3f(1, 1, 1), nullptr);
    RenderLayer(camera);
    EXPECT_TRUE(m_Device->dynamicVBO.drawn.empty());
}

TEST_F(GUITextureTest, DrawGUITextureWithANullTextureLogsOncePerCallAndDrawsNothing)
{
    LogCapture capture;
    for (int call = 1; call <= 3; ++call)
    {
        DrawGUITexture(Rectf(0, 0, 10, 10), nullptr, ColorRGBA32(255, 255, 255, 255), nullptr);
        // The count must rise with each call, 1, 2, 3, so the error is neither dropped after the
        // first time nor repeated within a call. The total checked after the loop rules out other
        // messages.
        EXPECT_EQ(size_t(call), capture.CountMatching(kLogTypeError, "DrawGUITexture: texture is null"));
    }
    EXPECT_EQ(3u, capture.Entries().size());
    EXPECT_TRUE(m_Device->dynamicVBO.drawn.empty());
}

TEST_F(GUITextureTest, DrawGUITextureFlipsGUIRectanglesAndOverwritesTheGivenMaterialsTexture)
{
    Texture2D& texture = NewTexture2D(16, 16);
    Texture2D& other = NewTexture2D(4, 4);
    Material* material = Material::CreateMaterial(m_GUIShader, 0);
    const int mainTex = FastPropertyName::GetID("_MainTex");
    // The material starts with a different texture, so the check after the draw can tell an
    // overwrite from a value that was already there.
    material->SetTexture(mainTex, other.GetInstanceID());
    // The edges 10.4, 40.4, 20.6 and 60.6 round to 10, 40, 21 and 61. The source rectangle gives u
    // from 0.25 to 0.75 and v from 0.5 to 0.75. With no borders this call makes a single quad of
    // four vertices, not the sixteen-vertex grid of the element.
    DrawGUITexture(Rectf(10.4f, 20.6f, 30, 40), &texture, Rectf(0.25f, 0.5f, 0.5f, 0.25f), 0, 0, 0, 0,
                   ColorRGBA32(1, 2, 3, 4), material);
    EXPECT_EQ(texture.GetInstanceID(), material->GetTextureInstanceID(mainTex));
    ASSERT_EQ(1u, m_Device->dynamicVBO.drawn.size());
    const std::vector<QuadVertex> v = DrawnVertices(0);
    ASSERT_EQ(4u, v.size());
    // GUI y grows downwards: the lower edge y1 = floor(60.6 + 0.5) = 61 takes the source's lower row.
    const QuadVertex expected[4] = {{10, 61, 0, 0, 0.25f, 0.5f},
                                    {40, 61, 0, 0, 0.75f, 0.5f},
                                    {10, 21, 0, 0, 0.25f, 0.75f},
                                    {40, 21, 0, 0, 0.75f, 0.75f}};
    // Only position and texture coordinates are taken from the table. Its two zeros per row are
    // fillers, and the colour is checked on its own against the one passed in.
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(expected[i].x, v[i].x);
        EXPECT_FLOAT_EQ(expected[i].y, v[i].y);
        EXPECT_FLOAT_EQ(expected[i].u, v[i].u);
        EXPECT_FLOAT_EQ(expected[i].v, v[i].v);
        EXPECT_EQ(ColorRGBA32(1, 2, 3, 4).GetUInt32(), v[i].color);
    }
    EXPECT_EQ((std::vector<uint16_t>{0, 2, 1, 1, 2, 3}), m_Device->dynamicVBO.drawn[0].indices);
    DestroySingleObject(material);
}

TEST_F(GUITextureTest, ARefusedChunkSkipsTheQuadSilently)
{
    Camera& camera = NewGUICamera();
    NewTexture("Refused", Vector3f(0.5f, 0.5f, 0), Vector3f(1, 1, 1), &NewTexture2D(8, 8));
    // From here the recording buffer refuses to hand out chunks. The element's path through the
    // layer and the direct call are both tried, since either must leave out its quad without a
    // message.
    m_Device->dynamicVBO.refuseChunks = true;
    LogCapture capture;
    RenderLayer(camera);
    DrawGUITexture(Rectf(0, 0, 4, 4), &NewTexture2D(4, 4), ColorRGBA32(255, 255, 255, 255), nullptr);
    m_Device->dynamicVBO.refuseChunks = false;
    EXPECT_TRUE(m_Device->dynamicVBO.drawn.empty());
    EXPECT_TRUE(capture.Entries().empty());
}

TEST_F(GUITextureTest, SerializedFieldsKeepTheirNamesOrderAndFlagsAndRoundTrip)
{
    GameObject& object = NewObject("Serialized");
    GUITexture* element = static_cast<GUITexture*>(AddComponent(object, GUITexture::GetClassIDStatic()));
    TypeTree tree;
    GenerateTypeTree(*element, tree, 0);
    const struct
    {
        const char* name;
        const char* type;
        uint32_t flags;
    } fields[] = {{"m_Texture", "PPtr<Texture>", 2048}, {"m_Color", "ColorRGBA", 2048}, {"m_PixelInset", "Rectf", 0},
                  {"m_LeftBorder", "int", 0},          {"m_RightBorder", "int", 0},      {"m_TopBorder", "int", 0},
                  {"m_BottomBorder", "int", 0}};
    // Seven own fields and at least two inherited ones are needed, which also keeps the index of
    // m_Enabled valid.
    ASSERT_GE(tree.m_Children.size(), 2u + 7u);
    const size_t first = tree.m_Children.size() - 7;  // after m_GameObject and m_Enabled
    EXPECT_EQ("m_Enabled", tree.m_Children[first - 1]->m_Name);
    for (size_t i = 0; i < 7; ++i)
    {
        SCOPED_TRACE(fields[i].name);
        const TypeTree& node = *tree.m_Children[first + i];
        EXPECT_EQ(fields[i].name, node.m_Name);
        EXPECT_EQ(fields[i].type, node.m_Type);
        EXPECT_EQ(fields[i].flags, node.m_MetaFlag & 2048u);
    }

    Texture2D& texture = NewTexture2D(8, 8);
    element->SetTexture(&texture);
    element->SetColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    // The negative and fractional values show that the inset is stored as given. Rounding to
    // pixels belongs to drawing and must not reach the saved data.
    element->SetPixelInset(Rectf(-1.5f, 2, 30, 40.25f));
    // The order is left, right, top, bottom. Four different numbers make a swapped pair visible:
    // the right border must come back as 2 and the bottom one as 4.
    element->SetBorders(1, 2, 3, 4);
    dynamic_array<uint8_t> bytes;
    WriteObjectToVector(*element, bytes, 0);
    GUITexture* copy = static_cast<GUITexture*>(AddComponent(NewObject("Copy"), GUITexture::GetClassIDStatic()));
    ASSERT_TRUE(ReadObjectFromVector(*copy, bytes, 0));
    // The texture is stored as a reference, so the copy must lead to the same object.
    EXPECT_EQ(&texture, copy->GetTexture());
    EXPECT_EQ(0.3f, copy->GetColor().b);
    EXPECT_EQ(40.25f, copy->GetPixelInset().height);
    EXPECT_EQ(-1.5f, copy->GetPixelInset().x);
    EXPECT_EQ(4, copy->GetBottomBorder());
    EXPECT_EQ(2, copy->GetRightBorder());
}
