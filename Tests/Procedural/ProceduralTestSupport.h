// Test helpers: a host that creates the generation system
// (without its worker unless asked, so that tests run the worker's steps themselves), a fixture
// package built in code, and materials made the way a loaded one would be.
#pragma once

#include "Platform/ProceduralKit/ProceduralKit.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralMaterialSystem.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/RecordingGfxDevice.h"
#include "Tests/TestSupport/TextureClassSlots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace ProceduralFixture
{
// Package UIDs of the fixture's outputs and inputs.
enum
{
    kCheckerOutput = 11,
    kGradientOutput = 12,
    kAlphaOutput = 13,
    kNoiseOutput = 14,
    kSizeInput = 100,
    kSeedInput = 101,
    kCellsInput = 102,
    kTimeInput = 103,
};

// Inputs "$outputsize" (3, 3: 8 x 8), "$randomseed", "cells" (2) and "$time"; outputs: a
// black-and-white checker of "cells" cells, a red-to-blue horizontal gradient, a vertical ramp of
// grey 0 to 1, and a value noise animated by "$time".
inline std::vector<uint8_t> PackageBytes()
{
    typedef SubstancePackageWriter W;
    W writer;
    const float size[4] = {3, 3, 0, 0}, two[4] = {2, 0, 0, 0};
    writer.AddInput(kSizeInput, kSubstanceInteger2, "$outputsize", size);
    const int seed = writer.AddInput(kSeedInput, kSubstanceInteger1, "$randomseed", nullptr);
    const int cells = writer.AddInput(kCellsInput, kSubstanceFloat1, "cells", two);
    const int time = writer.AddInput(kTimeInput, kSubstanceFloat1, "$time", nullptr);
    writer.AddOutput(kCheckerOutput, writer.AddChecker(W::Value::Of(1, 1, 1, 1), W::Value::Of(0, 0, 0, 1), W::Value::FromInput(cells)));
    writer.AddOutput(kGradientOutput, writer.AddGradient(W::Value::Of(1, 0, 0, 1), W::Value::Of(0, 0, 1, 1), false));
    writer.AddOutput(kAlphaOutput, writer.AddGradient(W::Value::Of(0, 0, 0, 1), W::Value::Of(1, 1, 1, 1), true));
    writer.AddOutput(kNoiseOutput, writer.AddNoise(W::Value::Of(0, 0, 0, 1), W::Value::Of(1, 1, 1, 1), W::Value::Of(4),
                                                   W::Value::FromInput(seed), W::Value::FromInput(time)));
    return writer.Write();
}

// Byte of a channel value as the kit rounds it.
inline uint8_t Byte(float v)
{
    return uint8_t(std::lround(std::min(std::max(v, 0.0f), 1.0f) * 255.0f));
}
} // namespace ProceduralFixture

// The top level of an uploaded image, in its upload format's bytes.
inline std::vector<uint8_t> TopLevel(const RecordingGfxDevice::Upload& upload)
{
    return std::vector<uint8_t>(upload.bytes.begin(), upload.bytes.begin() + upload.width * upload.height * 4);
}

inline void StartProceduralHost()
{
    StartObjectModel(ObjectModelHost());
    // Materials describe and list their textures through the texture classes, as in the program.
    static ScopedTextureClassSlots textures;
}

class ProceduralTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartProceduralHost();
        m_Device = std::make_unique<ScopedRecordingGfxDevice>();
        {
            // The first material of the process compiles the default shader, which the recording
            // device reports once as broken; that entry belongs to no test.
            LogCapture quiet;
            Shader::GetDefaultCompiled();
        }
        m_System = ProceduralMaterialSystem::CreateForTesting(StartWorker());
        ASSERT_NE(m_System, nullptr);
        ProceduralMaterialSystem::IntegrationBudget() = 40;
    }
    void TearDown() override
    {
        // Materials before their textures and packages, newest first.
        std::stable_sort(m_Made.begin(), m_Made.end(), [](int a, int b) { return Rank(a) < Rank(b); });
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = FindObjectInIDMap(*it))
                DestroySingleObject(object);
        m_Made.clear();
        ProceduralMaterialSystem::DestroyForTesting();
        m_Device.reset();
    }
    virtual bool StartWorker() const { return false; }
    RecordingGfxDevice& Device() { return m_Device->device; }
    ProceduralMaterialSystem& System() { return *m_System; }

    SubstanceArchive* MakePackage(const std::vector<uint8_t>& bytes = ProceduralFixture::PackageBytes())
    {
        SubstanceArchive* package = static_cast<SubstanceArchive*>(ProduceObjectOfClass<SubstanceArchive>(kMemTexture, kCreateObjectDefault));
        Object::AssignRuntimeInstanceID(package);
        package->Reset();
        package->SetPackageData(bytes.data(), bytes.size());
        m_Made.push_back(package->GetInstanceID());
        return package;
    }

    struct Output
    {
        uint32_t packageUID;
        int type = 0;
        int alphaSource = 0;
        int format = 1; // ARGB32
        int lightmapFormat = 0;
    };

    ProceduralTexture* MakeTexture(const Output& output)
    {
        ProceduralTexture* texture = CreateProceduralTexture(kDefaultAwakeFromLoad, kMemTexture);
        m_Made.push_back(texture->GetInstanceID());
        texture->SetFullSubstanceTextureUID(uint64_t(output.packageUID) << 32);
        texture->SetType(output.type);
        texture->SetAlphaSource(output.alphaSource);
        texture->SetFormat(output.format);
        texture->SetLightmapFormat(output.lightmapFormat);
        texture->AwakeFromLoadThreaded(); // as a loaded texture wakes
        return texture;
    }

    // The fixture's inputs as a material file would hold them: identifiers not yet learned.
    static std::vector<SubstanceInput> FixtureInputs()
    {
        std::vector<SubstanceInput> inputs(4);
        const char* names[4] = {"$outputsize", "$randomseed", "cells", "$time"};
        const int types[4] = {kSubstanceInteger2, kSubstanceInteger1, kSubstanceFloat1, kSubstanceFloat1};
        for (int i = 0; i < 4; ++i)
        {
            inputs[size_t(i)].name = names[i];
            inputs[size_t(i)].internalType = types[i];
            inputs[size_t(i)].internalIndex = uint32_t(i);
        }
        inputs[0].value.scalar[0] = inputs[0].value.scalar[1] = 3;
        inputs[2].value.scalar[0] = 2;
        return inputs;
    }

    // A material over the package with one texture per output, awoken as after a load: it
    // queues itself for linking and registers.
    ProceduralMaterial* MakeMaterial(SubstanceArchive* package, const std::vector<Output>& outputs,
                                     uint32_t flags = 0, std::vector<SubstanceInput> inputs = FixtureInputs())
    {
        ProceduralMaterial* material =
            static_cast<ProceduralMaterial*>(ProduceObjectOfClass<ProceduralMaterial>(kMemShader, kCreateObjectDefault));
        Object::AssignRuntimeInstanceID(material);
        material->Reset();
        m_Made.push_back(material->GetInstanceID());
        material->SetSubstancePackage(package);
        for (const Output& output : outputs)
            material->GetTextureReferences().push_back(PPtr<ProceduralTexture>(MakeTexture(output)));
        material->GetInputs() = inputs;
        material->SetFlags(flags);
        material->AwakeFromLoad(kDefaultAwakeFromLoad);
        return material;
    }

    // Runs the worker's steps until it has nothing left.
    int RunWorker()
    {
        int steps = 0;
        while (System().ProcessOneWorkItem())
            ++steps;
        return steps;
    }

    // The uploads of one texture so far.
    std::vector<RecordingGfxDevice::Upload> UploadsOf(const Texture* texture)
    {
        std::vector<RecordingGfxDevice::Upload> found;
        for (const auto& upload : Device().uploads)
            if (upload.texture == texture->GetTextureID())
                found.push_back(upload);
        return found;
    }

    void Adopt(Object* object)
    {
        if (object)
            m_Made.push_back(object->GetInstanceID());
    }

private:
    static int Rank(int id)
    {
        Object* object = FindObjectInIDMap(id);
        if (!object)
            return 0;
        if (object->GetClassID() == ProceduralMaterial::GetClassIDStatic())
            return 2;
        return 1;
    }

    std::unique_ptr<ScopedRecordingGfxDevice> m_Device;
    ProceduralMaterialSystem* m_System = nullptr;
    std::vector<int> m_Made;
};
