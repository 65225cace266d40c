/*
 * Draws the sky as a cube centred on the camera. RenderSkybox loads a far-less projection and a
 * world matrix that scales the cube table and moves it to the camera, then picks a path by the
 * material's pass count. Six passes send one textured quad each through the dynamic vertex buffer;
 * any other count sends the whole cube once per pass in immediate mode. Both paths read
 * kSkyboxFaces, so its vertex layout and face order bind them both.
 */
#include "Runtime/Camera/Skybox.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VertexBufferData.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"

#include <cstring>

const float kSkyboxFaces[6][4][5] = {
    {{-1, 1, 1, 0, 1}, {1, 1, 1, 1, 1}, {1, -1, 1, 1, 0}, {-1, -1, 1, 0, 0}},
    {{1, 1, -1, 0, 1}, {-1, 1, -1, 1, 1}, {-1, -1, -1, 1, 0}, {1, -1, -1, 0, 0}},
    {{1, 1, 1, 0, 1}, {1, 1, -1, 1, 1}, {1, -1, -1, 1, 0}, {1, -1, 1, 0, 0}},
    {{-1, 1, -1, 0, 1}, {-1, 1, 1, 1, 1}, {-1, -1, 1, 1, 0}, {-1, -1, -1, 0, 0}},
    {{-1, 1, -1, 0, 1}, {1, 1, -1, 1, 1}, {1, 1, 1, 1, 0}, {-1, 1, 1, 0, 0}},
    {{-1, -1, 1, 0, 1}, {1, -1, 1, 1, 1}, {1, -1, -1, 1, 0}, {-1, -1, -1, 0, 0}},
};

namespace
{
// Position and uv0 in the dynamic format.
const uint32_t kSkyboxChannels = (1u << 0) | (1u << 3);
}

Matrix4x4f Skybox::CalculateInfiniteProjection(const Matrix4x4f& projection, float nearClip)
{
    // Depth maps to just inside the far plane for any distance: w = -z and z' = -0.999999 z - 2n.
    Matrix4x4f result = projection;
    // At distance d the depth after the divide is 0.999999 - 1.999999 n / d: -1 at d = n, rising
    // towards 0.999999 without reaching 1.
    result.Get(2, 2) = -0.999999f;
    result.Get(2, 3) = -1.999999f * nearClip;
    result.Get(3, 2) = -1.0f;
    return result;
}

void Skybox::RenderSkybox(Material* material, const Camera& camera)
{
    if (material == nullptr)
        return;
    Shader* shader = material->GetShader();
    GfxDevice& device = GetGfxDevice();
    DeviceMatricesState savedMatrices;

    const float nearClip = camera.GetNear() * 0.01f;
    const float scale = camera.GetFar() * 10.0f;
    // An orthographic camera starts from identity, and the replaced w row turns that into a
    // perspective view, so its sky still spreads with direction.
    const Matrix4x4f projection = Skybox::CalculateInfiniteProjection(
        camera.GetOrthographic() ? Matrix4x4f::identity : camera.CalculateProjectionMatrixNear(nearClip), nearClip);
    device.SetProjectionMatrix(projection.GetPtr());

    Matrix4x4f world;
    world.SetScale(Vector3f(scale, scale, scale));
    const Vector3f position = camera.GetPosition();
    world.Get(0, 3) = position.x;
    world.Get(1, 3) = position.y;
    world.Get(2, 3) = position.z;
    device.SetWorldMatrix(world.GetPtr());

    const int passCount = material->GetPassCount();
    // Pass i draws face i of the table, so the shader's passes must follow the order +z, -z, +x,
    // -x, +y, -y.
    if (passCount == 6)
    {
        DynamicVBO& vbo = device.GetDynamicVBO();
        for (int face = 0; face < 6; ++face)
        {
            void* vertices = nullptr;
            if (!vbo.GetChunk(kSkyboxChannels, 4, 0, DynamicVBO::kDrawQuads, &vertices, nullptr))
                continue;
            // A face is 4 vertices of 5 floats, 80 bytes, copied as is; kSkyboxChannels must keep
            // describing exactly that layout.
            std::memcpy(vertices, kSkyboxFaces[face], sizeof(kSkyboxFaces[face]));
            vbo.ReleaseChunk(4, 0);
            const ChannelAssigns* channels = material->SetPassWithShader(face, shader, 0);
            if (channels != nullptr)
                vbo.DrawChunk(*channels);
        }
        return;
    }
    for (int pass = 0; pass < passCount; ++pass)
    {
        material->SetPassWithShader(pass, shader, 0);
        device.ImmediateBegin(kPrimitiveQuads);
        for (const auto& face : kSkyboxFaces)
            for (const float* v : {face[0], face[1], face[2], face[3]})
            {
                device.ImmediateTexCoordAll(v[0], v[1], v[2]);
                device.ImmediateVertex(v[0], v[1], v[2]);
            }
        device.ImmediateEnd();
    }
}
