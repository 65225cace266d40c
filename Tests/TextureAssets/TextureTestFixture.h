// Test helpers: the object model started once per process, a recording device installed for each
// test, and textures made and destroyed by the test.
#pragma once

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Textures/Assets/Texture.h"
#include "Runtime/Utilities/Thread.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

inline void StartTextureObjectModelOnce()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    Thread::InitializeMainThreadID();
    LogCapture quiet;
    RegisterAllClasses();
    InitializeAllClasses();
    CreateMessageHandlers();
    InitializeGameManagerTable();
    CallPostInitializeClassCallbacks();
    BuildMessageHandlerTables();
}

class TextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartTextureObjectModelOnce();
        m_Device = std::make_unique<ScopedRecordingGfxDevice>();
        Texture::SetMasterTextureLimit(0, false);
        Texture::SetAnisoLimit(1, true);
    }
    void TearDown() override
    {
        for (Object* object : m_Made)
            DestroySingleObject(object);
        m_Made.clear();
        m_Device.reset();
    }
    RecordingGfxDevice& Device() { return m_Device->device; }
    GraphicsCaps& Caps() { return GetGraphicsCaps(); }

    // A registered object of class T, destroyed after the test.
    template<class T>
    T* Make()
    {
        T* object = static_cast<T*>(ProduceObjectOfClass<T>(kMemTexture, kCreateObjectDefault));
        Object::AssignRuntimeInstanceID(object);
        object->Reset();
        m_Made.push_back(object);
        return object;
    }
    // Lets the test destroy an object itself.
    void Forget(Object* object) { m_Made.erase(std::remove(m_Made.begin(), m_Made.end(), object), m_Made.end()); }

private:
    std::unique_ptr<ScopedRecordingGfxDevice> m_Device;
    std::vector<Object*> m_Made;
};
