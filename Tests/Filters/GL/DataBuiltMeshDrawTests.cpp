// The data-built box, ramp and wheel load, upload and draw through DrawMeshSubmesh on the ES 2.0
// device, lit by one directional light: the box's faces show the lighting formula, then the picture
// matches a golden; the packed ramp draws the same.
#include "Tests/Filters/DataBuiltMeshSupport.h"
#include "Tests/GfxDevice/DrawTestSupport.h"
#include "Tests/GfxDevice/GLCallRecorder.h"
#include "Tests/GfxDevice/GLES20DeviceFixture.h"
#include "Tests/TestSupport/GoldenImage.h"

#include "Runtime/Filters/MeshVBO.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace
{
const int kSize = 64;
// The scene's camera, light and material, shared by the drawing and the formula it is checked against.
const glm::vec3 kEye(4, 3, -6), kTarget(0, 0.3f, 0);
const glm::vec3 kLightTravels(-0.4f, -0.8f, 0.45f);
const glm::vec3 kAmbient(0.2f), kDiffuse(0.9f, 0.6f, 0.3f);

// The pixel (row 0 at the bottom) that a world point lands on, by GLM's own perspective and look-at.
glm::ivec2 PixelOf(const glm::vec3& world)
{
    const glm::mat4 clip = glm::perspective(glm::radians(40.0f), 1.0f, 0.5f, 50.0f) *
                           glm::lookAt(kEye, kTarget, glm::vec3(0, 1, 0));
    const glm::vec4 p = clip * glm::vec4(world, 1.0f);
    return glm::ivec2(int((p.x / p.w * 0.5f + 0.5f) * kSize), int((p.y / p.w * 0.5f + 0.5f) * kSize));
}

// A perspective camera at (4, 3, -6) looking at the origin.
void SetCamera(GfxDevice& device)
{
    Matrix4x4f projection;
    projection.SetPerspective(40.0f, 1.0f, 0.5f, 50.0f);
    const Vector3f eye(4, 3, -6), target(0, 0.3f, 0);
    const Vector3f forward = Normalize(target - eye);
    const Vector3f side = Normalize(Cross(forward, Vector3f(0, 1, 0)));
    const Vector3f up = Cross(side, forward);
    Matrix4x4f view;
    for (int c = 0; c < 3; ++c)
    {
        view.Get(0, c) = side[c];
        view.Get(1, c) = up[c];
        view.Get(2, c) = -forward[c];
    }
    view.Get(0, 3) = -Dot(side, eye);
    view.Get(1, 3) = -Dot(up, eye);
    view.Get(2, 3) = Dot(forward, eye);
    device.SetProjectionMatrix(projection.GetPtr());
    device.SetViewMatrix(view.GetPtr());
}

class DataBuiltMeshDraw : public GLES20DeviceTest
{
protected:
    // Draws the named meshes at the x offsets into a cleared picture.
    void DrawScene(std::map<std::string, MeshPtr>& meshes, const std::vector<std::pair<std::string, float>>& placed,
                   Image& picture)
    {
        GfxDevice& device = GetGfxDevice();
        DrawTest::PrepareState(device);
        GfxDepthState depth;
        depth.depthFunc = kFuncLEqual;
        depth.depthWrite = 1;
        device.SetDepthState(device.CreateDepthState(depth));
        const float black[4] = {0.1f, 0.1f, 0.1f, 1};
        device.Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
        SetCamera(device);
        TextureCombinersSetup* setup = device.CreateTextureCombiners(0, nullptr, nullptr);
        device.SetTextureCombiners(setup, nullptr);
        const float zero[4] = {0, 0, 0, 1}, ambient[4] = {kAmbient.r, kAmbient.g, kAmbient.b, 1},
                    diffuse[4] = {kDiffuse.r, kDiffuse.g, kDiffuse.b, 1};
        device.SetFFLighting(true, false, 0);
        device.SetMaterial(diffuse, diffuse, zero, zero, 0.0f);
        device.SetAmbient(ambient);
        GfxVertexLight light;
        // The direction the light travels: down, towards +x and -z (the camera's side is lit).
        light.position[0] = kLightTravels.x;
        light.position[1] = kLightTravels.y;
        light.position[2] = kLightTravels.z;
        light.type = 1;
        device.SetLight(0, light);
        device.DisableLights(1);
        const ChannelAssigns channels = DrawTest::StandardChannels();
        for (const auto& [name, x] : placed)
        {
            Matrix4x4f world;
            world.Get(0, 3) = x;
            device.SetWorldMatrix(world.GetPtr());
            DrawMeshSubmesh(channels, *meshes[name], 0);
        }
        device.DeleteTextureCombiners(setup);
        EXPECT_TRUE(device.CaptureScreenshot(0, 0, kSize, kSize, picture.GetImageData()));
    }
};
} // namespace

TEST_F(DataBuiltMeshDraw, BoxRampAndWheelMatchTheGolden)
{
    std::map<std::string, MeshPtr> meshes = LoadDataBuiltMeshes();
    for (const char* name : {"Box", "Ramp", "Wheel", "Packed Ramp"})
        ASSERT_TRUE(meshes.count(name)) << "build the test data first (make data): " << name;
    EXPECT_EQ(24u, meshes["Box"]->GetVertexCount());
    EXPECT_EQ(12, meshes["Box"]->GetPrimitiveCount());
    Image picture(kSize, kSize, kTexFormatRGBA32);
    DrawScene(meshes, {{"Box", -1.6f}, {"Ramp", 0.4f}, {"Wheel", 2.4f}}, picture);
    for (const char* name : {"Box", "Ramp", "Wheel"})
    {
        EXPECT_NE(nullptr, meshes[name]->GetSharedVBO()) << name;
        EXPECT_FALSE(meshes[name]->AreVerticesDirty()) << name;
    }
    // Something of every mesh is lit in the picture: the background is a flat dark grey.
    int lit = 0;
    const uint8_t* pixels = picture.GetImageData();
    for (int i = 0; i < kSize * kSize; ++i)
        lit += pixels[i * 4] > 60;
    EXPECT_GT(lit, 200);
    // The box's flat faces under the directional light: ambient x diffuse + diffuse x white x N.L,
    // the same at every pixel of a face (no texture stage: the lit colour is drawn as it is).
    const glm::vec3 towardsLight = -glm::normalize(kLightTravels);
    const struct
    {
        glm::vec3 centre, normal;
    } faces[] = {{{-1.6f, 0.5f, 0.0f}, {0, 1, 0}}, {{-1.6f, 0.0f, -0.5f}, {0, 0, -1}}, {{-1.1f, 0.0f, 0.0f}, {1, 0, 0}}};
    for (const auto& face : faces)
    {
        const glm::ivec2 at = PixelOf(face.centre);
        SCOPED_TRACE(testing::Message() << "box face of normal (" << face.normal.x << ", " << face.normal.y << ", "
                                        << face.normal.z << ") at pixel " << at.x << ", " << at.y);
        ASSERT_TRUE(at.x >= 0 && at.x < kSize && at.y >= 0 && at.y < kSize);
        const glm::vec3 expected =
            glm::clamp(kAmbient * kDiffuse + kDiffuse * std::max(glm::dot(face.normal, towardsLight), 0.0f), 0.0f, 1.0f) *
            255.0f;
        const uint8_t* pixel = pixels + (at.y * kSize + at.x) * 4;
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pixel[c], expected[c], 2.0f) << "channel " << c;
    }
    ExpectMatchesGolden(picture, "Meshes/BoxRampWheel64.png", 2);

    // The ramp stored packed decodes to the same geometry within its quantisation.
    Image plain(kSize, kSize, kTexFormatRGBA32), packed(kSize, kSize, kTexFormatRGBA32);
    DrawScene(meshes, {{"Ramp", 0.0f}}, plain);
    DrawScene(meshes, {{"Packed Ramp", 0.0f}}, packed);
    int differing = 0;
    for (int i = 0; i < kSize * kSize * 4; ++i)
        differing += std::abs(int(plain.GetImageData()[i]) - int(packed.GetImageData()[i])) > 8;
    EXPECT_LT(differing, 40);
    meshes.clear();
}

TEST_F(DataBuiltMeshDraw, CompactByteNormalsLightLikeTheirFloatsOnTheDeviceAndOnTheCPU)
{
    const std::vector<Vector3f> quad = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    std::map<std::string, MeshPtr> meshes;
    meshes["float"] = NewTriangleMesh(quad, {0, 1, 2, 0, 2, 3});
    const Vector3f normals[4] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    meshes["float"]->SetNormals(normals, 4);
    Mesh& compact = *(meshes["byte"] = NewTriangleMesh(quad, {0, 1, 2, 0, 2, 3}));
    // The compact set stays only where the device takes half floats: forced on for this test.
    const bool halfFloats = GetGraphicsCaps().has16BitFloatVertex;
    GetGraphicsCaps().has16BitFloatVertex = true;
    compact.SetStreamCompression(2);
    compact.ResizeVertices(4, kChannelMaskVertex | kChannelMaskNormal, compact.GetStreamAssignment(),
                           kVertexChannelsCompact);
    StrideIterator<int8_t> bytes = compact.GetVertexData().MakeChannelIterator<int8_t>(kChannelNormal);
    for (int v = 0; v < 4; ++v)
    {
        int8_t* normal = &bytes[size_t(v)];
        normal[0] = 0, normal[1] = 0, normal[2] = -127, normal[3] = 0;
    }
    compact.SetChannelsDirty(kChannelMaskNormal, false);

    Image fromFloats(kSize, kSize, kTexFormatRGBA32), fromBytes(kSize, kSize, kTexFormatRGBA32);
    DrawScene(meshes, {{"float", 0.0f}}, fromFloats);
    {
        // The lit pass renormalises, so the picture alone would not tell: the normal attribute
        // itself must be read as signed normalised bytes.
        GLCallRecorder recorder;
        DrawScene(meshes, {{"byte", 0.0f}}, fromBytes);
        EXPECT_TRUE(recorder.Has("glVertexAttribPointer", {2, 4, double(GL_BYTE), double(GL_TRUE)}));
    }
    int differing = 0, lit = 0;
    for (int i = 0; i < kSize * kSize * 4; ++i)
        differing += std::abs(int(fromFloats.GetImageData()[i]) - int(fromBytes.GetImageData()[i])) > 2;
    for (int i = 0; i < kSize * kSize; ++i)
        lit += fromFloats.GetImageData()[i * 4] > 60;
    EXPECT_GT(lit, 100);
    EXPECT_EQ(0, differing);

    GetGraphicsCaps().has16BitFloatVertex = halfFloats;
    // The CPU reads the same bytes as the same unit normal.
    compact.ResizeVertices(4, kChannelMaskVertex | kChannelMaskNormal, compact.GetStreamAssignment(),
                           kVertexChannelsDefault);
    Vector3f read[4];
    compact.GetNormals(read);
    EXPECT_EQ(Vector3f(0, 0, -1), read[3]);
    meshes.clear();
}
