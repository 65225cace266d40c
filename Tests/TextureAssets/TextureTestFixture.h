// Test helpers: the object model started once per process, a recording device installed for each
// test, textures made and destroyed by the test, and transfer round trips.
#pragma once

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Textures/Assets/Texture.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/RecordingGfxDevice.h"
#include "Tests/TestSupport/TextureClassSlots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

// The bytes of an object's transfer, and the object read back from them.
template<class T>
std::vector<uint8_t> WriteTransfer(T& object)
{
    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter cacher(bytes);
        BinaryWriteTransfer transfer(cacher, 0);
        object.Transfer(transfer);
        transfer.CompleteWriting();
    }
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

template<class T>
void ReadTransfer(T& object, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader cacher(bytes.data(), bytes.size());
    BinaryReadTransfer transfer(cacher, 0, bytes.size(), 0);
    object.Transfer(transfer);
    transfer.End();
}

class TextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartObjectModel();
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
    // The texture classes' slots, filled as the program's wiring fills them.
    ScopedTextureClassSlots m_Slots;
    std::vector<Object*> m_Made;
};
