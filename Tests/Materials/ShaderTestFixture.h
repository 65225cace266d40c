// Test helpers: the object model started once per process (classes, managers, a ScriptMapper in
// its slot), and a fixture with a real OpenGL ES 2.0 device that compiles shaders from text and
// destroys what it made.
#pragma once

#include "Tests/GfxDevice/GLES20DeviceFixture.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Serialize/TransferFunctionTable.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Utilities/Thread.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TextureClassSlots.h"

#include <string>
#include <vector>

// A test host's own classes, registered after the class list; set before the first test.
inline void (*g_ShaderTestHostClasses)() = nullptr;

inline void StartObjectModelOnce()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    Thread::InitializeMainThreadID();
    LogCapture quiet;
    RegisterAllClasses();
    if (g_ShaderTestHostClasses)
        g_ShaderTestHostClasses();
    InitializeAllClasses();
    CreateMessageHandlers();
    InitializeGameManagerTable();
    CallPostInitializeClassCallbacks();
    BuildMessageHandlerTables();
    Object* mapper = Object::Produce(ScriptMapper::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    SetGameManager(kScriptMapper, mapper);
    // Materials describe and list their textures through the texture classes, as in the program.
    static ScopedTextureClassSlots textures;
}

// A quad over the whole target with texture coordinates 0-1, drawn with the material's first pass.
inline void DrawTexturedQuad(GfxDevice& device, Material& material)
{
    material.SetPass(0);
    device.ImmediateBegin(2);
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (const auto& corner : corners)
    {
        device.ImmediateTexCoordAll(corner[0] * 0.5f + 0.5f, corner[1] * 0.5f + 0.5f, 0.0f);
        device.ImmediateVertex(corner[0], corner[1], 0);
    }
    device.ImmediateEnd();
}

class ShaderDeviceTest : public GLES20DeviceTest
{
protected:
    void SetUp() override
    {
        StartObjectModelOnce();
        GLES20DeviceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Prismal::InitializeShaderGlobals();
        // Every test has a device of its own; the shared magenta form is built on it.
        Shader::DeleteDefaultCompiled();
        m_SavedCaps = GetGraphicsCaps();
    }

    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroySingleObject(ResolveInstanceID(*it));
        m_Objects.clear();
        Shader::DeleteDefaultCompiled();
        g_ShaderKeywords.Reset();
        if (!IsSkipped())
            GetGraphicsCaps() = m_SavedCaps;
        GLES20DeviceTest::TearDown();
    }

    // A shader compiled from the text and registered under its name in the ScriptMapper.
    Shader* MakeShader(const std::string& text)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(Shader::GetClassIDStatic(), 0, kMemShader, kCreateObjectDefault));
        m_Objects.push_back(shader->GetInstanceID());
        shader->SetText(text);
        GetScriptMapper()->AddShader(shader, shader->GetName());
        return shader;
    }

    Material* MakeMaterial(Shader* shader)
    {
        Material* material = Material::CreateMaterial(shader, 0);
        m_Objects.push_back(material->GetInstanceID());
        return material;
    }

    void Adopt(Object* object)
    {
        if (object != nullptr)
            m_Objects.push_back(object->GetInstanceID());
    }

    static int ID(const char* name) { return FastPropertyName::GetID(name); }

    GraphicsCaps m_SavedCaps;
    std::vector<int> m_Objects; // instance IDs, destroyed in reverse order
};
