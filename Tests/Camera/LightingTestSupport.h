// Test helpers for lights: game objects with a Light at a place and turned by a rotation, a graphics
// device that records the light calls, and the values of a camera looking down -z from the origin.
#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Tests/TestSupport/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <vector>

// Records what the light code asks of a device.
class LightRecordingGfxDevice : public RecordingGfxDevice
{
public:
    void SetAmbient(const float ambient[4]) override { this->ambient.assign(ambient, ambient + 4); }
    void SetLight(int light, const GfxVertexLight& data) override { lights.push_back({light, data}); }
    void DisableLights(int startLight) override { disabledFrom.push_back(startLight); }
    void SetScissorRect(int x, int y, int width, int height) override { scissor = {x, y, width, height}; }
    void DisableScissor() override { scissorDisabled = true; }

    struct SetLightCall
    {
        int index;
        GfxVertexLight data;
    };
    std::vector<float> ambient;
    std::vector<SetLightCall> lights;
    std::vector<int> disabledFrom;
    std::vector<int> scissor;
    bool scissorDisabled = false;
};

class ScopedLightRecordingDevice
{
public:
    ScopedLightRecordingDevice()
    {
        InitializeGraphicsCaps();
        SetGfxDevice(&device);
    }
    ~ScopedLightRecordingDevice() { SetGfxDevice(nullptr); }
    LightRecordingGfxDevice device;
};

// Owns the game objects a test makes and destroys them at the end.
class LightObjects
{
public:
    ~LightObjects()
    {
        for (int id : m_Created)
            if (Object* object = FindObjectInIDMap(id))
                DestroyObjectHighLevel(object, true);
    }

    GameObject& NewObject(const char* name, const Vector3f& position, const Quaternionf& rotation = Quaternionf())
    {
        GameObject* gameObject = static_cast<GameObject*>(
            Object::Produce(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        gameObject->Reset();
        gameObject->SetName(name);
        AddComponent(*gameObject, Transform::GetClassIDStatic());
        Transform* transform = gameObject->QueryComponent<Transform>();
        transform->SetPosition(position);
        transform->SetRotation(rotation);
        m_Created.push_back(gameObject->GetInstanceID());
        return *gameObject;
    }

    // An active game object with a Light of the type, linked into the light manager.
    Light& NewLight(int type, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f),
                    const Quaternionf& rotation = Quaternionf())
    {
        GameObject& gameObject = NewObject("Light", position, rotation);
        Light* light = static_cast<Light*>(AddComponent(gameObject, Light::GetClassIDStatic()));
        EXPECT_NE(light, nullptr);
        light->Reset();
        light->SetType(type);
        gameObject.Activate();
        light->AwakeFromLoad(kDefaultAwakeFromLoad);
        return *light;
    }

private:
    std::vector<int> m_Created;
};

// A perspective camera at the origin looking down -z (field of view 60, aspect 1, 0.3 .. 1000).
inline ShadowCameraValues CameraLookingDownMinusZ(float nearClip = 0.3f, float farClip = 1000.0f)
{
    ShadowCameraValues camera;
    camera.nearClip = camera.projectionNear = nearClip;
    camera.farClip = camera.projectionFar = farClip;
    camera.projectionForClipPlanes.SetPerspective(60.0f, 1.0f, nearClip, farClip);
    camera.worldToClip = camera.projectionForClipPlanes * camera.worldToCamera;
    camera.viewportWidth = camera.viewportHeight = 512.0f;
    return camera;
}

// What the render loop sees of an object: a box of half size extent at position, unscaled.
inline VisibleNode NodeAt(BaseRenderer* renderer, const Vector3f& position, const Vector3f& extent)
{
    VisibleNode node;
    node.worldMatrix.SetTranslate(position);
    node.worldAABB = AABB(position, extent);
    node.localAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), extent);
    node.invScale = 1.0f;
    node.transformType = 0;
    node.renderer = renderer;
    node.lodFade = 0.999f;
    return node;
}
