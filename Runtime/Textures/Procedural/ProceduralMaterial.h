// ProceduralMaterial: a material whose textures the procedural kit generates from a package and
// a list of named inputs. It owns that description (package, output textures, input values, load
// behaviour, animation of "$time"); the generation system turns its requests into images.
#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/SubstanceArchive.h"
#include "Runtime/Textures/Procedural/SubstanceInput.h"
#include "Runtime/Utilities/Mutex.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct SubstanceHandle;
struct SubstanceLinkerHandle;

// One link result, shared by the materials linked together; the rendering handle goes with the
// last share. Allocated with alignment 32 under the procedural label.
struct SubstanceLinkedData
{
    uint8_t* bytes = nullptr;   // private copy, or the package's stored copy
    SubstanceHandle* handle = nullptr;
    uint32_t word0 = 0;
    uint32_t word4 = 4;
    uint32_t shareCount = 0;
};

// Sixteen bytes identifying a package and input state.
struct Hash128
{
    uint8_t bytes[16] = {};

    static const char* GetTypeString() { return "Hash128"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"bytes[0]", "bytes[1]", "bytes[2]", "bytes[3]", "bytes[4]", "bytes[5]",
                                               "bytes[6]", "bytes[7]", "bytes[8]", "bytes[9]", "bytes[10]", "bytes[11]",
                                               "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(bytes[i], kNames[i]);
    }
};

// Taken by every write of input values and by linking; before every lock of the system.
Mutex& ProceduralInputsMutex();

class ProceduralMaterial : public Material
{
    DECLARE_OBJECT_CLASS(ProceduralMaterial, Material, 185, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum Flags
    {
        kLegacyGenerateAtLoad = 0x1,
        kAnimated = 0x4,
        kTexturesFromCloneSource = 0x8,
        kConstantSizeAndSeed = 0x20,
        kGenerateWhilePlaying = 0x40,
        kMayUsePackageLinkedData = 0x80,
        kBroken = 0x800,
        kReadable = 0x1000,
    };
    enum LoadingBehavior { kGenerateAtLoad = 0, kGenerateAtLoadDefault = 1, kDoNothing = 2, kBakeAndKeep = 3 };

    ProceduralMaterial(MemoryLabel label, ObjectCreationMode mode);
    ~ProceduralMaterial() override;

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;

    ProceduralMaterial* Clone();
    // Installs (and removes) the clone that Material::GetInstantiatedMaterial asks for.
    static void PostInitializeClass();
    static void CleanupClass();
    // Mode 1 on the loading thread (thread-safe lookups), 0 elsewhere.
    void ResolveReferences(int mode);
    SubstanceHandle* GetSubstanceHandle() const;
    SubstanceLinkedData* GetLinkedData() const { return m_LinkedData.load(); }
    void RebuildTextures();
    void RecreateTextures();
    void ApplyInputValue(const std::string& name, const SubstanceValue& value);
    void QueueFloatInput(const std::string& name, float x, float y = 0, float z = 0, float w = 0);
    void UpdateAnimation(float time);
    // The worker's step before a render, ProceduralInputsMutex held: the captured pixels of every
    // image input to the kit handle.
    void SendImageInputs(SubstanceHandle* handle);
    void ReleaseLinkedData();
    // One of its textures is being destroyed: the material misses an output from now on.
    void ForgetTexture(ProceduralTexture& texture);
    // Regenerates every procedural material (master texture limit change, device re-creation).
    static void ReloadAll();

    // Linking (ProceduralPackageLinking.cpp); callers hold ProceduralInputsMutex.
    static void PackSubstance(const std::vector<ProceduralMaterial*>& materials);
    static bool ShuffleOutputs(SubstanceLinkerHandle* linker, std::vector<ProceduralTexture*>& textures,
                               std::vector<SubstanceInput>& inputs);
    static bool StoreLinkedData(SubstanceArchive& package, const uint8_t* bytes, uint32_t size);

    uint32_t GetFlags() const { return m_Flags.load(); }
    void SetFlags(uint32_t flags) { m_Flags.store(flags); }
    void SetFlag(uint32_t flag) { m_Flags.fetch_or(flag); }
    void ClearFlag(uint32_t flag) { m_Flags.fetch_and(~flag); }
    bool IsBroken() const { return (m_Flags.load() & kBroken) != 0; }
    int GetLoadingBehavior() const { return m_LoadingBehavior; }
    void SetLoadingBehavior(int behavior) { m_LoadingBehavior = behavior; }
    int GetLoadEpoch() const { return m_LoadEpoch; }
    int GetAnimationUpdateRate() const { return m_AnimationUpdateRate; }
    void SetAnimationUpdateRate(int milliseconds) { m_AnimationUpdateRate = milliseconds; }
    float GetLastAnimationTime() const { return m_LastAnimationTime; }
    void SetLastAnimationTime(float time) { m_LastAnimationTime = time; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    void SetSize(int width, int height)
    {
        m_Width = width;
        m_Height = height;
    }

    void SetSubstancePackage(SubstanceArchive* package) { m_SubstancePackage = PPtr<SubstanceArchive>(package); }
    SubstanceArchive* GetSubstancePackage() const { return m_Package; }
    std::vector<PPtr<ProceduralTexture>>& GetTextureReferences() { return m_Textures; }
    std::vector<ProceduralTexture*>& GetResolvedTextures() { return m_ResolvedTextures; }
    std::vector<SubstanceInput>& GetInputs() { return m_Inputs; }
    SubstanceInput* FindInput(const std::string& name);

private:
    friend class ProceduralMaterialSystem;
    void SetLinkedData(SubstanceLinkedData* data) { m_LinkedData.store(data); }

    // An image input's texture and a copy of its pixels (RGBA bytes, bottom row first), taken on
    // the thread that resolves the references, for the worker to hand to the kit.
    struct ImageInput
    {
        Texture2D* texture = nullptr;
        std::vector<uint8_t> buffers[2];
        int width = 0, height = 0; // of buffers[0]
    };
    // Copies the texture's top level into the record; empty when the texture keeps no pixels.
    static void CaptureImagePixels(ImageInput& record);

    PPtr<SubstanceArchive> m_SubstancePackage;
    SubstanceArchive* m_Package = nullptr;
    std::atomic<SubstanceLinkedData*> m_LinkedData{nullptr}; // written by the worker when it links
    int m_Width = 9;
    int m_Height = 9;
    std::vector<PPtr<ProceduralTexture>> m_Textures;
    std::vector<ProceduralTexture*> m_ResolvedTextures;
    std::vector<SubstanceInput> m_Inputs;
    Hash128 m_Hash; // stored and copied, not interpreted
    std::vector<ImageInput> m_ImageInputs;
    int m_AnimationUpdateRate = 42; // milliseconds between "$time" updates; 0 or less: none
    float m_LastAnimationTime = 0;
    std::atomic<uint32_t> m_Flags{0}; // broken and linked bits are set on the worker
    int m_LoadingBehavior = kGenerateAtLoadDefault;
    int m_LoadEpoch = 0;
};

// The linker's identifier-change callback: kind 0 renames an output of the material being linked,
// kind 1 an input.
void SubstanceLinkerIdentifierCallback(unsigned kind, unsigned oldUID, unsigned newUID);
// The kit's platform code of this engine.
int GetSubstancePlatform();

// Allocates a material, gives it a runtime instance ID, resets it and awakes it with the mode.
ProceduralMaterial* CreateProceduralMaterial(AwakeFromLoadMode mode, MemoryLabel label);
ProceduralTexture* CreateProceduralTexture(AwakeFromLoadMode mode, MemoryLabel label);

template<class TransferFunction>
void ProceduralMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Textures, "m_Textures");
    uint32_t flags = m_Flags.load();
    transfer.Transfer(flags, "m_Flags");
    if (transfer.IsReading())
    {
        // Older files asked for generation at load with a flag bit; the loading behaviour says it now.
        m_LoadingBehavior = (flags & kLegacyGenerateAtLoad) ? 1 : 0;
        flags &= ~uint32_t(kLegacyGenerateAtLoad);
    }
    m_Flags.store(flags);
    transfer.Transfer(m_LoadingBehavior, "m_LoadingBehavior");
    transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
    transfer.Transfer(m_Inputs, "m_Inputs");
    if (transfer.IsReading())
        for (SubstanceInput& input : m_Inputs)
            input.flags = (input.flags & ~0xCu) | SubstanceInput::kMustSend;
    transfer.Transfer(m_AnimationUpdateRate, "m_AnimationUpdateRate");
    transfer.Transfer(m_Hash, "m_Hash");
}
