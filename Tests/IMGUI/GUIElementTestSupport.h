// Test helpers of the GUI element tests: the object model started once, a recording device that
// also keeps every view matrix set, built-in resources standing in for the resource file (the GUI
// texture shader compiled from its Content source, a static "Arial.ttf" with its material), a
// camera with a GUILayer whose render hook is installed, and GUI elements made in code.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/IMGUI/GUILayer.h"
#include "Runtime/IMGUI/GUIText.h"
#include "Runtime/IMGUI/GUITexture.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Textures/Assets/Texture2D.h"
#include "Tests/TestSupport/RecordingGfxDevice.h"

class ViewKeepingGfxDevice : public RecordingGfxDevice
{
public:
    void SetViewMatrix(const float matrix[16]) override
    {
        RecordingGfxDevice::SetViewMatrix(matrix);
        views.push_back(Matrix4x4f(matrix));
    }
    std::vector<Matrix4x4f> views;
};

// One vertex of a recorded GUI quad.
struct QuadVertex
{
    float x, y, z;
    uint32_t color;
    float u, v;
};

class GUIElementTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A game object with a Transform at `position` and `scale`, on `layer`, active.
    GameObject& NewObject(const char* name, const Vector3f& position = Vector3f(0, 0, 0),
                          const Vector3f& scale = Vector3f(1, 1, 1), int layer = 0);
    // A camera over the whole window with a GUILayer; every layer in its mask by default.
    Camera& NewGUICamera(uint32_t cullingMask = 0xffffffffu);
    GUILayer& LayerOf(Camera& camera);
    GUITexture& NewTexture(const char* name, const Vector3f& position, const Vector3f& scale, Texture2D* texture,
                           int layer = 0);
    GUIText& NewText(const char* name, const Vector3f& position, const char* text, int layer = 0);
    // A texture of `width` x `height` RGBA32 pixels, uploaded.
    Texture2D& NewTexture2D(int width, int height, bool mipMaps = false);
    // Renders the camera (its GUI layer only) and returns the quads drawn.
    void RenderLayer(Camera& camera);
    std::vector<QuadVertex> DrawnVertices(size_t chunk) const;

    void SetWindow(float width, float height);

    ViewKeepingGfxDevice* m_Device = nullptr;
    Font* m_DefaultFont = nullptr;       // the built-in "Arial.ttf" stand-in: cells 8 x 10
    Material* m_DefaultMaterial = nullptr;
    Shader* m_GUIShader = nullptr;

private:
    std::unique_ptr<ViewKeepingGfxDevice> m_OwnedDevice;
    std::unique_ptr<PathNamePersistentManager> m_Persistent;
    std::vector<int> m_Made;
    GUILayerRenderFunction m_SavedHook = nullptr;
};

// Instance ID of a built-in resource row, or 0.
int BuiltinResourceID(int classID, const char* name);
// A static font of 8 x 10 cells for the printable ASCII characters.
Font* MakeCellFont(int instanceID);
