/*
 * Keeps the runtime state of a material whose textures are generated from a package, together with
 * its input values and its link result. Awakening resolves stored references into raw pointers,
 * captures image pixels and hands the material to the generation system for linking. Input values
 * are clamped and written under ProceduralInputsMutex, which the worker also holds while it links
 * and renders. Clones start unlinked on the source's textures and get their own at the first
 * rebuild. Destruction unregisters first and releases the linked data after that.
 */
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"

#include "Platform/ProceduralKit/ProceduralKit.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Textures/Assets/Texture2D.h"
#include "Runtime/Textures/ImageReference.h"
#include "Runtime/Textures/Procedural/ProceduralMaterialSystem.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryManager.h"

#include <algorithm>
#include <cstring>

namespace
{
template<class T>
T* ResolveAs(int instanceID, int mode)
{
    Object* object = mode == 1 ? InstanceIDToObjectThreadSafe(instanceID) : ResolveInstanceID(instanceID);
    return dynamic_pptr_cast<T>(object);
}

Material* CloneProceduralMaterial(Material& material)
{
    return static_cast<ProceduralMaterial&>(material).Clone();
}
} // namespace

// ApplyInputValue calls ReleaseLinkedData while it holds this lock, and that takes it again, so
// the mutex must let one thread lock it twice.
Mutex& ProceduralInputsMutex()
{
    static Mutex mutex;
    return mutex;
}

// Types 0 to 3 are one to four floats; 4 and 8 to 10 are one to four integers, still stored as
// floats. An unlisted type gives 0, so ApplyInputValue then copies no scalar.
int GetSubstanceComponentCount(int internalType)
{
    switch (internalType)
    {
    case 0:
    case 4: return 1;
    case 1:
    case 8: return 2;
    case 2:
    case 9: return 3;
    case 3:
    case 10: return 4;
    default: return 0;
    }
}

// Casting a float outside the int range is undefined, so NaN becomes 0 and both ends saturate.
// 2147483520 is the largest float below 2^31; the next one, 2147483648, would already overflow.
int SubstanceFloatToInt(float value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483520.0f)
        return 2147483647;
    if (value <= -2147483648.0f)
        return -2147483647 - 1;
    return int(value);
}

bool IsSubstanceIntegerType(int internalType)
{
    return internalType == 4 || (internalType >= 8 && internalType <= 10);
}

void SubstanceInput::ClampValue(float* values) const
{
    if (type == kTypeEnum && !enumValues.empty())
    {
        // The value is compared as a truncated int; one that matches no item falls back to the
        // first item of the list.
        const int chosen = SubstanceFloatToInt(values[0]);
        for (const SubstanceEnumItem& item : enumValues)
            if (item.value == chosen)
                return;
        values[0] = float(enumValues.front().value);
        return;
    }
    const int count = GetSubstanceComponentCount(internalType);
    const bool integer = IsSubstanceIntegerType(internalType);
    for (int i = 0; i < count; ++i)
    {
        if (integer)
        {
            // Adding a half before truncation rounds 2.6 to 3 and 2.4 to 2.
            int rounded = SubstanceFloatToInt(values[i] + 0.5f);
            if (flags & kClamp)
            {
                const int lowest = SubstanceFloatToInt(minimum);
                // std::clamp is undefined when the upper bound is below the lower, so the upper
                // one is raised: minimum 5 and maximum 2 give 5 for every value.
                rounded = std::clamp(rounded, lowest, std::max(lowest, SubstanceFloatToInt(maximum)));
            }
            values[i] = float(rounded);
        }
        else if (flags & kClamp)
            values[i] = values[i] < minimum ? minimum : (values[i] > maximum ? maximum : values[i]);
    }
}

ProceduralMaterial* CreateProceduralMaterial(AwakeFromLoadMode mode, MemoryLabel label)
{
    Object* object = ProduceObjectOfClass<ProceduralMaterial>(label, kCreateObjectDefault);
    if (!object)
        return nullptr;
    Object::AssignRuntimeInstanceID(object);
    ProceduralMaterial* material = static_cast<ProceduralMaterial*>(object);
    material->Reset();
    material->AwakeFromLoad(mode);
    return material;
}

ProceduralTexture* CreateProceduralTexture(AwakeFromLoadMode mode, MemoryLabel label)
{
    Object* object = ProduceObjectOfClass<ProceduralTexture>(label, kCreateObjectDefault);
    if (!object)
        return nullptr;
    Object::AssignRuntimeInstanceID(object);
    ProceduralTexture* texture = static_cast<ProceduralTexture*>(object);
    texture->Reset();
    texture->AwakeFromLoad(mode);
    return texture;
}

ProceduralMaterial::ProceduralMaterial(MemoryLabel label, ObjectCreationMode mode) : Material(label, mode)
{
    // The epoch is fixed at construction. IsCurrentEpochDone counts only work of materials whose
    // epoch equals the system's, so a wait for one load ignores materials of earlier loads.
    if (ProceduralMaterialSystem* system = GetProceduralMaterialSystem())
        m_LoadEpoch = system->GetLoadEpoch();
}

ProceduralMaterial::~ProceduralMaterial()
{
    // Unregistering waits until the worker has finished with the material and with a shared
    // handle, so it must come before ReleaseLinkedData can free that handle.
    if (ProceduralMaterialSystem* system = GetProceduralMaterialSystem())
        system->UnregisterMaterial(*this);
    ReleaseLinkedData();
    // Textures that outlive this material must not reach it any more. They are found by their IDs:
    // a resolved pointer may name a texture destroyed already.
    for (const PPtr<ProceduralTexture>& entry : m_Textures)
        if (ProceduralTexture* texture = dynamic_pptr_cast<ProceduralTexture>(FindObjectInIDMap(entry.GetInstanceID())))
            if (texture->GetOwnerMaterial() == this)
                texture->ClearOwnerMaterial();
}

void ProceduralMaterial::Reset()
{
    Super::Reset();
}

SubstanceInput* ProceduralMaterial::FindInput(const std::string& name)
{
    for (SubstanceInput& input : m_Inputs)
        if (input.name == name)
            return &input;
    return nullptr;
}

void ProceduralMaterial::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    ProceduralMaterialSystem* system = GetProceduralMaterialSystem();
    // With bit 2 set, resolving and queueing are left out here; AwakeFromLoadThreaded has its own
    // versions of both. Registration happens either way, and RegisterMaterial ignores a repeat.
    if (!(mode & 2))
    {
        ResolveReferences(0);
        if (system)
            system->QueueRebuild(*this);
    }
    if (system)
        system->RegisterMaterial(*this);
}

void ProceduralMaterial::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    ResolveReferences(1);
    if (m_LoadingBehavior != kDoNothing && m_LoadingBehavior != kBakeAndKeep)
        if (ProceduralMaterialSystem* system = GetProceduralMaterialSystem())
            system->QueueLink(*this);
}

// Turns stored IDs into raw pointers and clears IDs that lead nowhere. Without textures, without a
// package (unless baked) or with a texture missing, the material becomes broken and the queue
// functions ignore it.
void ProceduralMaterial::ResolveReferences(int mode)
{
    if (m_Textures.empty())
    {
        SetFlag(kBroken);
        return;
    }
    m_Package = ResolveAs<SubstanceArchive>(m_SubstancePackage.GetInstanceID(), mode);
    if (!m_Package)
        m_SubstancePackage.SetInstanceID(0);
    if (!m_Package && m_LoadingBehavior != kBakeAndKeep)
    {
        SetFlag(kBroken);
        return;
    }
    size_t imageIndex = 0;
    // Records pair with image inputs by order: with inputs float, image, float, image the two
    // images use records 0 and 1. SendImageInputs must count the same way, including images the
    // linker did not keep.
    for (SubstanceInput& input : m_Inputs)
    {
        if (input.internalType != SubstanceInput::kInternalImage)
            continue;
        if (m_ImageInputs.size() <= imageIndex)
            m_ImageInputs.emplace_back();
        ImageInput& record = m_ImageInputs[imageIndex++];
        record.texture = ResolveAs<Texture2D>(input.value.texture.GetInstanceID(), mode);
        if (!record.texture)
            input.value.texture.SetInstanceID(0);
        // The worker reads these pixels under the same lock in SendImageInputs, so the buffer is
        // not resized during that call.
        Mutex::AutoLock inputs(ProceduralInputsMutex());
        CaptureImagePixels(record);
    }
    m_ResolvedTextures.resize(m_Textures.size(), nullptr);
    for (size_t i = 0; i < m_Textures.size(); ++i)
    {
        ProceduralTexture* texture = ResolveAs<ProceduralTexture>(m_Textures[i].GetInstanceID(), mode);
        m_ResolvedTextures[i] = texture;
        if (!texture)
        {
            m_Textures[i].SetInstanceID(0);
            SetFlag(kBroken);
            return;
        }
        texture->SetOwnerMaterial(this);
    }
}

void ProceduralMaterial::CaptureImagePixels(ImageInput& record)
{
    // Emptying the record first means each early return leaves size 0 and no pixels, which
    // SendImageInputs passes on as a null pointer.
    record.width = record.height = 0;
    record.buffers[0].clear();
    ImageReference source;
    if (!record.texture || !record.texture->GetImageReference(&source, 0, 0))
        return;
    const int width = source.GetWidth(), height = source.GetHeight();
    if (width <= 0 || height <= 0)
        return;
    // Four bytes a pixel without row padding: 256 x 128 takes 131072 bytes.
    record.buffers[0].resize(size_t(width) * size_t(height) * 4);
    ImageReference copy(width, height, width * 4, kTexFormatRGBA32, record.buffers[0].data());
    copy.BlitImage(source, kBlitNoScale);
    record.width = width;
    record.height = height;
}

void ProceduralMaterial::SendImageInputs(SubstanceHandle* handle)
{
    size_t imageIndex = 0;
    for (const SubstanceInput& input : m_Inputs)
    {
        if (input.internalType != SubstanceInput::kInternalImage)
            continue;
        if (imageIndex >= m_ImageInputs.size())
            return;
        const ImageInput& record = m_ImageInputs[imageIndex++];
        if (input.internalIndex == SubstanceInput::kIndexNotFound)
            continue;
        const uint8_t* pixels = record.buffers[0].empty() ? nullptr : record.buffers[0].data();
        if (substanceHandleSetImageInput(handle, input.internalIndex, record.width, record.height, pixels) != kSubstanceOK)
            ErrorStringObject("ProceduralMaterial: image input '" + input.name + "' could not be given to the procedural kit",
                              GetInstanceID());
    }
}

SubstanceHandle* ProceduralMaterial::GetSubstanceHandle() const
{
    SubstanceLinkedData* linked = m_LinkedData.load();
    return linked ? linked->handle : nullptr;
}

ProceduralMaterial* ProceduralMaterial::Clone()
{
    // Awakening sees the clone still empty and may mark it broken; SetFlags below overwrites the
    // whole word with the source's flags and so drops that mark.
    ProceduralMaterial* clone = CreateProceduralMaterial(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemShader);
    if (!clone)
        return nullptr;
    clone->m_SubstancePackage = m_SubstancePackage;
    clone->m_Width = m_Width;
    clone->m_Height = m_Height;
    clone->m_Textures = m_Textures;
    {
        Mutex::AutoLock inputs(ProceduralInputsMutex());
        clone->m_Inputs = m_Inputs;
    }
    clone->m_LoadingBehavior = m_LoadingBehavior;
    uint32_t flags = GetFlags() & ~uint32_t(kMayUsePackageLinkedData | kConstantSizeAndSeed | kTexturesFromCloneSource);
    // kTexturesFromCloneSource records that m_Textures still names the source's textures until
    // RecreateTextures replaces them. m_LinkedData is not copied, so the clone has to be linked
    // anew.
    clone->SetFlags(flags | kMayUsePackageLinkedData | kTexturesFromCloneSource);
    clone->ResolveReferences(0);
    return clone;
}

void ProceduralMaterial::RebuildTextures()
{
    if (GetFlags() & kTexturesFromCloneSource)
    {
        RecreateTextures();
        return;
    }
    if (IsWorldPlaying() && m_LoadingBehavior == kBakeAndKeep)
        return;
    if (ProceduralMaterialSystem* system = GetProceduralMaterialSystem())
        system->QueueRebuild(*this);
}

void ProceduralMaterial::RecreateTextures()
{
    ClearFlag(kTexturesFromCloneSource);
    if (IsWorldPlaying() && m_LoadingBehavior == kBakeAndKeep)
        return;
    // Only a clone that was never linked gets here, so the worker does not know it yet.
    for (PPtr<ProceduralTexture>& entry : m_Textures)
    {
        ProceduralTexture* old = entry.Get();
        ProceduralTexture* replacement = old ? ProceduralTexture::CloneForMaterial(*old, this) : nullptr;
        // A texture that could not be copied leaves ID 0, which makes ResolveReferences below mark
        // the clone broken and QueueLink ignore it.
        entry.SetInstanceID(replacement ? replacement->GetInstanceID() : 0);
    }
    for (SubstanceInput& input : m_Inputs)
        input.flags |= SubstanceInput::kMustSend;
    ResolveReferences(0);
    if (m_LoadingBehavior == kGenerateAtLoad)
        SetFlag(kGenerateWhilePlaying);
    if (ProceduralMaterialSystem* system = GetProceduralMaterialSystem())
        system->QueueLink(*this);
}

void ProceduralMaterial::ForgetTexture(ProceduralTexture& texture)
{
    // Generate walks this list under the same lock, so no entry changes in mid-walk. The entry is
    // nulled rather than erased to keep the indices equal to those of m_Textures.
    Mutex::AutoLock inputs(ProceduralInputsMutex());
    bool found = false;
    for (ProceduralTexture*& entry : m_ResolvedTextures)
        if (entry == &texture)
        {
            entry = nullptr;
            found = true;
        }
    if (found)
        SetFlag(kBroken);
}

void ProceduralMaterial::ApplyInputValue(const std::string& name, const SubstanceValue& value)
{
    Mutex::AutoLock inputs(ProceduralInputsMutex());
    SubstanceInput* input = FindInput(name);
    if (!input)
        return;
    // Clamping works on a local copy because the argument is const. Type 2 then stores three
    // floats and leaves the fourth stored one alone.
    float scalars[4];
    std::memcpy(scalars, value.scalar, sizeof(scalars));
    input->ClampValue(scalars);
    if (input->type == SubstanceInput::kTypeTexture)
        input->value.texture = value.texture;
    else
    {
        const int count = GetSubstanceComponentCount(input->internalType);
        std::memcpy(input->value.scalar, scalars, sizeof(float) * size_t(count));
    }
    input->flags |= SubstanceInput::kChanged;
    // While the flag is set, a change of size or seed needs a new link: the old result is dropped
    // and the material linked again on the calling thread, which already holds the lock
    // PackSubstance demands.
    if ((GetFlags() & kConstantSizeAndSeed) && (name == "$outputsize" || name == "$randomseed"))
    {
        ClearFlag(kConstantSizeAndSeed);
        ReleaseLinkedData();
        PackSubstance({this});
    }
}

void ProceduralMaterial::QueueFloatInput(const std::string& name, float x, float y, float z, float w)
{
    Mutex::AutoLock inputs(ProceduralInputsMutex());
    if (!FindInput(name))
        return;
    SubstanceValue value;
    value.scalar[0] = x, value.scalar[1] = y, value.scalar[2] = z, value.scalar[3] = w;
    if (ProceduralMaterialSystem* system = GetProceduralMaterialSystem())
        system->QueueInputValue(*this, name, value);
}

void ProceduralMaterial::UpdateAnimation(float time)
{
    if (m_AnimationUpdateRate <= 0)
        return;
    // With rate 42 and a last update at 10.0 s, 10.03 is too early and 10.05 updates. A time
    // before the last one, as after a clock restart, updates at once.
    if (time >= m_LastAnimationTime && time <= m_LastAnimationTime + float(m_AnimationUpdateRate) / 1000.0f)
        return;
    m_LastAnimationTime = time;
    // The value is queued first so that the rebuild finds its request and renders with it.
    QueueFloatInput("$time", time);
    RebuildTextures();
}

void ProceduralMaterial::ReleaseLinkedData()
{
    Mutex::AutoLock inputs(ProceduralInputsMutex());
    SubstanceLinkedData* linked = m_LinkedData.load();
    if (linked)
    {
        // Other sharers still use the handle and the bytes, so only the last one frees them; with
        // a count of 3 this material merely leaves 2.
        if (linked->shareCount <= 1)
        {
            if (linked->handle)
                substanceHandleRelease(linked->handle);
            // Bytes stored in the package belong to it and must not be freed here.
            const bool packageCopy = (GetFlags() & kMayUsePackageLinkedData) && m_Package &&
                                     linked->bytes == m_Package->GetLinkedData();
            if (linked->bytes && !packageCopy)
                FreeMemory(linked->bytes, kMemSubstance);
            linked->~SubstanceLinkedData();
            FreeMemory(linked, kMemSubstance);
        }
        else
            --linked->shareCount;
    }
    m_LinkedData.store(nullptr);
    // A later handle starts without these values, so each input is marked to be sent again.
    for (SubstanceInput& input : m_Inputs)
        input.flags |= SubstanceInput::kMustSend;
}

void ProceduralMaterial::ReloadAll()
{
    std::vector<int> materials;
    Object::FindAllDerivedObjects(ProceduralMaterial::GetClassIDStatic(), &materials, true);
    if (materials.empty())
        return;
    ProceduralMaterialSystem* system = GetProceduralMaterialSystem();
    if (system)
        system->WaitForPending(nullptr);
    for (int id : materials)
    {
        ProceduralMaterial* material = dynamic_pptr_cast<ProceduralMaterial>(FindObjectInIDMap(id));
        if (!material)
            continue;
        std::vector<ProceduralTexture*> textures;
        for (PPtr<ProceduralTexture>& entry : material->m_Textures)
            if (ProceduralTexture* texture = entry.Get())
            {
                texture->ResetUploadState();
                textures.push_back(texture);
            }
        if (material->m_LoadingBehavior == kBakeAndKeep)
            for (ProceduralTexture* texture : textures)
                texture->ReloadToDevice();
        else
            material->RebuildTextures();
    }
    if (system)
    {
        // Level 3 gives the worker normal priority for this wait; the scope restores the former
        // level at its end.
        ProceduralThreadPriorityScope priority(3);
        system->WaitForPending(nullptr);
    }
}

// ---------------------------------------------------------------------------------------------
// Class set-up: a renderer's own copy of a procedural material is made by this class.

void ProceduralMaterial::PostInitializeClass()
{
    SetProceduralMaterialCloneFunction(&CloneProceduralMaterial);
}

void ProceduralMaterial::CleanupClass()
{
    SetProceduralMaterialCloneFunction(nullptr);
}
