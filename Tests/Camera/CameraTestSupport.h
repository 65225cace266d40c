// Test helper: a renderer with a fixed box and layer that counts its visibility callbacks, and a
// fixture that makes the renderer scene and the LOD manager for one test.
#pragma once

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/RendererScene.h"

#include <gtest/gtest.h>

#include <functional>

// World bounds and matrix stay unset until UpdateTransformInfo runs. There is no rotation or
// scale, so the world box simply equals the local one.
class BoxRenderer : public BaseRenderer
{
public:
    BoxRenderer(const Vector3f& center, const Vector3f& extent, int layer = 0)
        : BaseRenderer(::kRendererMesh), m_Layer(layer)
    {
        m_TransformInfo.localAABB = AABB(center, extent);
    }
    ~BoxRenderer() override { m_Alive = false; }

    void Render(int, const ChannelAssigns&) override {}
    void UpdateTransformInfo() override
    {
        EXPECT_TRUE(m_Alive);
        m_TransformInfo.worldAABB = m_TransformInfo.localAABB;
        m_TransformInfo.worldMatrix.SetTranslate(m_TransformInfo.localAABB.GetCenter());
        ++updates;
    }
    void RendererBecameVisible() override
    {
        EXPECT_TRUE(m_Alive);
        BaseRenderer::RendererBecameVisible();
        ++becameVisible;
    }
    void RendererBecameInvisible() override
    {
        EXPECT_TRUE(m_Alive);
        BaseRenderer::RendererBecameInvisible();
        ++becameInvisible;
    }
    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 1; }
    int32_t GetMaterialPPtr(int) const override { return 0; }
    // Overwrites the handle Add stored, so a test can compare it with -1 before it uses it.
    void SetSceneHandle(int handle) override { this->handle = handle; }
    void SendWillRenderObject() override
    {
        // Counted before the hook runs, so the hook sees a count that includes the current call.
        ++willRender;
        if (onWillRender)
            onWillRender();
    }

    // Moves the box; the scene learns of it through SetDirty.
    void MoveTo(const Vector3f& center)
    {
        // Only the local box changes here; worldAABB keeps the old place until UpdateTransformInfo
        // runs again.
        m_TransformInfo.localAABB.m_Center = center;
        m_TransformDirty = true;
    }

    // -1 until the renderer is added to the scene.
    int handle = -1;
    int becameVisible = 0;
    int becameInvisible = 0;
    int willRender = 0;
    int updates = 0;
    std::function<void()> onWillRender;

private:
    int m_Layer;
    bool m_Alive = true;
};

class RendererSceneFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateRendererScene();
        CreateLODGroupManager();
    }
    void TearDown() override
    {
        // Torn down in the reverse order of SetUp, the LOD manager before the scene.
        DestroyLODGroupManager();
        DestroyRendererScene();
    }

    RendererScene& Scene() { return GetRendererScene(); }
    int Add(BoxRenderer& renderer)
    {
        // The fixture takes no ownership: the caller's renderer is registered by reference, and
        // its handle is the key for GetNode and RemoveRenderer.
        renderer.handle = Scene().AddRenderer(renderer);
        return renderer.handle;
    }

    // A perspective camera at the origin looking down -z: 90 degrees, square, near 0.1, far 100.
    static CullingParameters LookDownMinusZ(float fieldOfView = 90.0f, float farClip = 100.0f)
    {
        CullingParameters parameters;
        Matrix4x4f projection;
        projection.SetPerspective(fieldOfView, 1.0f, 0.1f, farClip);
        // With the camera at the origin the view is identity, so the projection alone maps world
        // to clip space. At 90 degrees the visible half height equals the distance: 10 units at z
        // = -10.
        parameters.worldToClipMatrix = projection;
        ExtractProjectionPlanes(projection, parameters.cullingPlanes);
        parameters.cullingPlaneCount = 6;
        // Must be the same angle as in the projection, so that LOD selection and culling describe
        // one camera.
        parameters.lodFieldOfView = fieldOfView;
        return parameters;
    }
};
