// Linking a list of procedural materials into one kit result: their packages are pushed once
// each, their outputs re-channelled into the layouts their textures upload, size and seed fixed
// where the material asks for it, and the materials that link share one record and handle.
#include "Platform/ProceduralKit/ProceduralKit.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralMaterialSystem.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
// The material the linker is working on; process-wide, valid during one PackSubstance, whose
// callers hold ProceduralInputsMutex.
ProceduralMaterial* g_LinkerMaterial = nullptr;

// Formats without a case here, ARGB32 among them, get 0. For ARGB32 the byte order is settled in
// ShuffleOutputs, by the order in which the channels are put into the descriptor.
unsigned KitOutputFormat(int uploadFormat)
{
    switch (uploadFormat)
    {
    case kTexFormatDXT5: return 17;
    case kTexFormatPVRTC_RGBA4: return 7;
    case kTexFormatETC_RGB4: return 11;
    default: return 0;
    }
}

// Matches the exact names only. PackSubstance asks twice with the same test: which inputs to turn
// into constants, and which inputs may then be absent from the linked result. The two uses have to
// agree, or a material with fixed inputs would be marked broken.
bool IsSizeOrSeed(const std::string& name)
{
    return name == "$outputsize" || name == "$randomseed";
}

// Logs nothing; callers report the failure once for the batch before they call this.
void MarkBroken(const std::vector<ProceduralMaterial*>& materials)
{
    for (ProceduralMaterial* material : materials)
        material->SetFlag(ProceduralMaterial::kBroken);
}

// Fails one material and lets the rest of the batch go on. PackSubstance skips a material that
// carries this flag when it is next asked to link it.
void FailMaterial(ProceduralMaterial& material, const char* message)
{
    ErrorStringObject(message, material.GetInstanceID());
    material.SetFlag(ProceduralMaterial::kBroken);
}

SubstanceContext* SystemKitContext()
{
    ProceduralMaterialSystem* system = GetProceduralMaterialSystem();
    return system ? system->GetKitContext() : nullptr;
}

// Links the material's package alone to read the identifiers of its inputs at their stored
// indices; false when the linker could not be made or could not link.
bool LearnInputIdentifiers(ProceduralMaterial& material, SubstanceArchive& package)
{
    SubstanceLinkerContext* context = nullptr;
    SubstanceLinkerHandle* linker = nullptr;
    bool linked = false;
    const void* bytes = nullptr;
    size_t size = 0;
    // The conditions run in order and stop at the first failure, so the linked bytes are read only
    // when all four steps succeeded.
    if (substanceLinkerContextInit(&context, kSubstanceAPIVersion, unsigned(GetSubstancePlatform())) == kSubstanceOK &&
        substanceLinkerHandleInit(&linker, context) == kSubstanceOK &&
        substanceLinkerHandlePushAssemblyMemory(linker, package.GetPackageData(), package.GetPackageSize()) == kSubstanceOK &&
        substanceLinkerHandleLink(linker, &bytes, &size) == kSubstanceOK)
    {
        linked = true;
        SubstanceHandle* handle = nullptr;
        if (substanceHandleInit(&handle, SystemKitContext(), bytes, size, nullptr) == kSubstanceOK)
        {
            // The stored index refers to the package linked on its own, as it is here.
            // PackSubstance later overwrites it with the index in the shared result, so this
            // reading has to come first.
            for (SubstanceInput& input : material.GetInputs())
            {
                SubstanceInputDesc desc;
                if (substanceHandleGetInputDesc(handle, input.internalIndex, &desc) == kSubstanceOK)
                    input.internalIdentifier = desc.uid;
            }
            // The handle was made over the linker's bytes, so it goes before the linker that
            // produced them.
            substanceHandleRelease(handle);
        }
    }
    if (linker)
        substanceLinkerHandleRelease(linker);
    if (context)
        substanceLinkerContextRelease(context);
    return linked;
}

// Accepts a half-built record: a null handle or null bytes are skipped. Bytes equal to packageCopy
// belong to the package and are left alone; other bytes are the record's own. The handle is
// released first because it was initialised over those bytes. The destructor is called by hand
// because the record was built with placement new in memory from AllocateMemory.
void FreeRecord(SubstanceLinkedData* record, const uint8_t* packageCopy)
{
    if (record->handle)
        substanceHandleRelease(record->handle);
    if (record->bytes && record->bytes != packageCopy)
        FreeMemory(record->bytes, kMemSubstance);
    record->~SubstanceLinkedData();
    FreeMemory(record, kMemSubstance);
}

// Returns null when memory runs out, which callers must check. The copy uses the label that
// FreeRecord frees with, so a record can own it directly.
uint8_t* CopyLinkedBytes(const void* bytes, size_t size)
{
    uint8_t* copy = static_cast<uint8_t*>(
        AllocateMemory(size, 32, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (copy)
        std::memcpy(copy, bytes, size);
    return copy;
}
} // namespace

int GetSubstancePlatform()
{
    return kSubstancePlatformCode;
}

// The kit passes only identifiers, so the material comes from g_LinkerMaterial; while that is
// null, changes are ignored. Kind 0 renames an output, kind 1 an input, and only the first match
// is updated. The search uses the original identifier and writes to a separate one: if input 12 is
// renamed to 40, internalIdentifier stays 12 and linkedIdentifier becomes 40, so a later link can
// start again from 12.
void SubstanceLinkerIdentifierCallback(unsigned kind, unsigned oldUID, unsigned newUID)
{
    ProceduralMaterial* material = g_LinkerMaterial;
    if (!material)
        return;
    if (kind == 0)
    {
        for (ProceduralTexture* texture : material->GetResolvedTextures())
            if (texture && texture->GetPackageUID() == oldUID)
            {
                texture->SetSubstanceTextureUID(newUID);
                return;
            }
    }
    else if (kind == 1)
    {
        for (SubstanceInput& input : material->GetInputs())
            if (input.internalIdentifier == oldUID)
            {
                input.linkedIdentifier = newUID;
                return;
            }
    }
}

// On success the package owns a copy of the bytes, so the caller may release the linker they came
// from. On false nothing is stored and the caller still needs its own copy. PackSubstance calls
// this only when the package has no linked data yet, which leaves failed allocation as the case it
// falls back from.
bool ProceduralMaterial::StoreLinkedData(SubstanceArchive& package, const uint8_t* bytes, uint32_t size)
{
    if (package.HasLinkedData())
    {
        WarningString("Trying to save linked substance data to a package that already has it");
        return false;
    }
    uint8_t* copy = CopyLinkedBytes(bytes, size);
    if (!copy)
    {
        WarningString("Could not allocate memory for a Substance package linked data");
        return false;
    }
    package.AdoptLinkedData(copy, size);
    return true;
}

// Gives each texture a new linker output whose four channels are picked from its own output or,
// for alpha, from a sibling's. Needs the package pushed and the identifiers set beforehand. It
// stops at the first output that cannot be created, with earlier textures already changed, so the
// caller must fail the whole material.
bool ProceduralMaterial::ShuffleOutputs(SubstanceLinkerHandle* linker, std::vector<ProceduralTexture*>& textures,
                                        std::vector<SubstanceInput>& inputs)
{
    for (ProceduralTexture* texture : textures)
    {
        if (!texture)
            continue;
        const uint32_t u = texture->GetLinkedUID();
        // Kept apart because the texture's identifier is replaced by the shuffled output's below,
        // while PackSubstance still selects outputs by this source identifier.
        texture->SetSourceUID(u);
        // Worked out afresh on each link from the inputs' altered sets, so a mark from an earlier
        // link does not linger.
        texture->ClearFlag(ProceduralTexture::kDependsOnAlteringInput);

        SubstanceChannelSource r{u, 0, 0, 0}, g{u, 1, 0, 0}, b{u, 2, 0, 0}, a{u, 3, 0, 0};
        int useFloats = 0;
        ProceduralTexture* alphaTexture = nullptr;
        switch (texture->GetLightmapFormat())
        {
        // Red, green and blue all read source channel 1, and alpha reads channel 0.
        case 3:
            r = g = b = SubstanceChannelSource{u, 1, 1.0f, 0.0f};
            a = SubstanceChannelSource{u, 0, 0.0f, 1.0f};
            useFloats = 1;
            break;
        // Channels keep their places; only the float pair differs, with green's swapped against
        // the other three.
        case 4:
            r = SubstanceChannelSource{u, 0, 0.0f, 1.0f};
            g = SubstanceChannelSource{u, 1, 1.0f, 0.0f};
            b = SubstanceChannelSource{u, 2, 0.0f, 1.0f};
            a = SubstanceChannelSource{u, 3, 0.0f, 1.0f};
            useFloats = 1;
            break;
        default:
            // Alpha comes from the texture's own channel 0 for type 5 and channel 3 otherwise. A
            // nonzero alpha source then takes channel 0 of the first sibling of that type: with
            // alpha source 5 and a type 5 sibling linked as 31, alpha reads channel 0 of 31.
            // Without such a sibling the texture's own channel stays.
            a.sourceChannel = texture->GetType() == 5 ? 0 : 3;
            if (texture->GetAlphaSource() != 0)
                for (ProceduralTexture* other : textures)
                    if (other && other->GetType() == texture->GetAlphaSource())
                    {
                        alphaTexture = other;
                        a = SubstanceChannelSource{other->GetLinkedUID(), 0, 0, 0};
                        break;
                    }
            break;
        }
        SubstanceShuffleDesc desc{};
        // Entries go in the byte order of the upload format.
        if (texture->GetUploadFormat() == kTexFormatARGB32)
        {
            desc.channels[0] = a, desc.channels[1] = r, desc.channels[2] = g, desc.channels[3] = b;
        }
        else
        {
            desc.channels[0] = r, desc.channels[1] = g, desc.channels[2] = b, desc.channels[3] = a;
        }
        desc.useFloats = useFloats;
        unsigned shuffled = 0;
        if (substanceLinkerHandleCreateShuffledOutput(linker, &shuffled, KitOutputFormat(texture->GetUploadFormat()), 0, 2,
                                                      &desc) != kSubstanceOK)
            return false;
        texture->SetSubstanceTextureUID(shuffled);

        for (SubstanceInput& input : inputs)
        {
            // The altered sets hold package identifiers, which linking does not change, so the
            // test uses those and not the linked ones.
            if (input.alteredTexturesUID.count(texture->GetPackageUID()))
                texture->SetFlag(ProceduralTexture::kDependsOnAlteringInput);
            if (alphaTexture && input.alteredTexturesUID.count(alphaTexture->GetPackageUID()))
            {
                // An input that alters the alpha's donor also alters this texture. If the input's
                // set holds only 12 and texture 10 borrows its alpha from 12, the set becomes 10
                // and 12.
                input.alteredTexturesUID.insert(texture->GetPackageUID());
                texture->SetFlag(ProceduralTexture::kDependsOnAlteringInput);
            }
        }
    }
    return true;
}

// Failures come in two sizes. One that concerns a single material marks it broken and drops it
// from the batch; one that concerns the linker, the memory or the shared handle marks all
// materials still in the batch. Survivors end up sharing one record.
void ProceduralMaterial::PackSubstance(const std::vector<ProceduralMaterial*>& materials)
{
    if (materials.empty())
        return;
    SubstanceLinkerContext* context = nullptr;
    SubstanceLinkerHandle* linker = nullptr;
    if (substanceLinkerContextInit(&context, kSubstanceAPIVersion, unsigned(GetSubstancePlatform())) != kSubstanceOK ||
        substanceLinkerContextSetCallback(context, kSubstanceCallbackIdentifierChange, &SubstanceLinkerIdentifierCallback) !=
            kSubstanceOK ||
        substanceLinkerHandleInit(&linker, context) != kSubstanceOK)
    {
        ErrorString("Failed to initialize substance linker");
        MarkBroken(materials);
        if (context)
            substanceLinkerContextRelease(context);
        return;
    }
    // Every way out from here: pushed marks cleared, linker and context released.
    auto releaseLinker = [&]() {
        // The pushed mark sits on the package and outlives this call; left set, it would make the
        // next batch skip a push its new linker needs. The loop covers failed materials too, since
        // a material can fail after its package was pushed.
        for (ProceduralMaterial* material : materials)
            if (material->m_Package)
                material->m_Package->SetPushed(false);
        if (linker)
            substanceLinkerHandleRelease(linker);
        if (context)
            substanceLinkerContextRelease(context);
        linker = nullptr;
        context = nullptr;
        g_LinkerMaterial = nullptr;
    };

    std::vector<ProceduralMaterial*> linked;
    for (ProceduralMaterial* material : materials)
    {
        if (material->IsBroken())
            continue;
        // Set before the push, so that identifier changes reported during it reach this material.
        g_LinkerMaterial = material;
        // Start from the package's identifiers, dropping those of an earlier link. The callback
        // then overwrites only what the linker renames; the inputs get the same treatment below.
        for (ProceduralTexture* texture : material->m_ResolvedTextures)
            if (texture)
                texture->SetSubstanceTextureUID(texture->GetPackageUID());
        SubstanceArchive* package = material->m_Package;
        if (!package)
        {
            // A baked material without its package has nothing to link.
            FailMaterial(*material, "Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)");
            continue;
        }
        // The first input stands for the whole list: an identifier of 0 there means they have not
        // been learned yet.
        if (!material->m_Inputs.empty() && material->m_Inputs.front().internalIdentifier == 0 &&
            !LearnInputIdentifiers(*material, *package))
        {
            FailMaterial(*material, "Failed to initialize substance linker");
            continue;
        }
        for (SubstanceInput& input : material->m_Inputs)
            input.linkedIdentifier = input.internalIdentifier;
        // Three materials sharing one package cause one push, but each still has its own outputs
        // shuffled.
        if (!package->IsPushed())
        {
            if (substanceLinkerHandlePushAssemblyMemory(linker, package->GetPackageData(), package->GetPackageSize()) !=
                kSubstanceOK)
            {
                FailMaterial(*material, "Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)");
                continue;
            }
            package->SetPushed(true);
        }
        if (!ShuffleOutputs(linker, material->m_ResolvedTextures, material->m_Inputs))
        {
            FailMaterial(*material, "Failed to pack substance (ShuffleOutputs)");
            continue;
        }
        // An input fixed here may be missing from the linked result, which the index search at the
        // end allows for.
        if (material->GetFlags() & kConstantSizeAndSeed)
            for (SubstanceInput& input : material->m_Inputs)
            {
                if (!IsSizeOrSeed(input.name))
                    continue;
                int32_t values[4];
                for (int i = 0; i < 4; ++i)
                    values[i] = SubstanceFloatToInt(input.value.scalar[i]);
                // A constant that cannot be fixed leaves the input variable, silently.
                if (substanceLinkerHandleSetConstant(linker, input.linkedIdentifier, values) != kSubstanceOK)
                    break;
            }
        linked.push_back(material);
    }
    g_LinkerMaterial = nullptr;

    if (!linked.empty() && substanceLinkerHandleSelectOutputs(linker, 2, 0) != kSubstanceOK)
    {
        ErrorString("Failed to pack substances (substanceLinkerHandleSelectOutputs)");
        MarkBroken(linked);
        releaseLinker();
        return;
    }
    // Runs backwards so that erasing an entry does not shift those still to be visited. One
    // texture that cannot be selected drops its whole material, and the break is needed because
    // linked[i] no longer names that material after the erase.
    for (size_t i = linked.size(); i-- > 0;)
        for (ProceduralTexture* texture : linked[i]->m_ResolvedTextures)
            if (texture && substanceLinkerHandleSelectOutputs(linker, 1, texture->GetSourceUID()) != kSubstanceOK)
            {
                FailMaterial(*linked[i], "Failed to pack substance (Substance_Linker_Select_Select)");
                linked.erase(linked.begin() + long(i));
                break;
            }
    // Also the way out when no material got through the loop above, since the selection steps do
    // nothing for an empty list.
    if (linked.empty())
    {
        releaseLinker();
        return;
    }

    void* memory = AllocateMemory(sizeof(SubstanceLinkedData), 32, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory,
                                  __FILE__, __LINE__);
    if (!memory)
    {
        ErrorString("Could not allocate memory for Substance data (PackSubstances)");
        MarkBroken(linked);
        releaseLinker();
        return;
    }
    SubstanceLinkedData* record = new (memory) SubstanceLinkedData();
    // A package may store or supply linked data only for a material linked alone; the result of a
    // larger batch mixes several materials and would not fit one package.
    const bool singleReusable = linked.size() == 1 && (linked.front()->GetFlags() & kMayUsePackageLinkedData);
    SubstanceArchive* firstPackage = linked.front()->m_Package;
    const uint8_t* packageCopy = firstPackage->GetLinkedData();
    size_t recordSize = 0;
    // Only the final link is skipped here. The push and shuffle above have still run, because they
    // set the identifiers that are looked up in the stored copy below.
    if (singleReusable && firstPackage->HasLinkedData())
    {
        // The package's stored copy serves without linking again. Its size is stored with it, so
        // the kit reads the copy within bounds.
        record->bytes = const_cast<uint8_t*>(packageCopy);
        recordSize = firstPackage->GetLinkedSize();
    }
    else
    {
        const void* bytes = nullptr;
        size_t size = 0;
        if (substanceLinkerHandleLink(linker, &bytes, &size) != kSubstanceOK)
        {
            ErrorStringObject("Failed to pack substances (substanceLinkerHandleLink)", linked.front()->GetInstanceID());
            MarkBroken(linked);
            FreeRecord(record, packageCopy);
            releaseLinker();
            return;
        }
        recordSize = size;
        // The record borrows the package's copy, and updating packageCopy is what tells FreeRecord
        // not to free it.
        if (singleReusable && StoreLinkedData(*firstPackage, static_cast<const uint8_t*>(bytes), uint32_t(size)))
        {
            packageCopy = firstPackage->GetLinkedData();
            record->bytes = const_cast<uint8_t*>(packageCopy);
        }
        else
        {
            // Failing to store is only a warning: the material still links, with a copy that the
            // record owns.
            if (singleReusable)
                WarningStringObject(Format("Failed to save SBSBIN data for material %s", linked.front()->GetName()),
                                    linked.front()->GetInstanceID());
            record->bytes = CopyLinkedBytes(bytes, size);
            if (!record->bytes)
            {
                ErrorString("Could not allocate memory for Substance linked data");
                MarkBroken(linked);
                FreeRecord(record, packageCopy);
                releaseLinker();
                return;
            }
        }
    }
    // The linked bytes come from the linker, so it may go only now that the record has its own or
    // the package's copy.
    releaseLinker();

    if (substanceHandleInit(&record->handle, SystemKitContext(), record->bytes, recordSize, nullptr) != kSubstanceOK)
    {
        ErrorStringObject("Failed to pack substances (substanceHandleInit)", linked.front()->GetInstanceID());
        MarkBroken(linked);
        // Cleared so that FreeRecord does not release a handle whose initialisation failed.
        record->handle = nullptr;
        FreeRecord(record, packageCopy);
        return;
    }

    for (ProceduralMaterial* material : linked)
    {
        bool missing = false;
        for (SubstanceInput& input : material->m_Inputs)
        {
            // Indices from before refer to another result and must be found again by identifier.
            // An input at index 0 of its own package may sit at index 3 here, behind another
            // material's three inputs. The scan ends at the first index the kit refuses; an input
            // not found keeps kIndexNotFound.
            input.internalIndex = SubstanceInput::kIndexNotFound;
            SubstanceInputDesc desc;
            for (unsigned index = 0; substanceHandleGetInputDesc(record->handle, index, &desc) == kSubstanceOK; ++index)
                if (desc.uid == input.linkedIdentifier)
                {
                    input.internalIndex = index;
                    break;
                }
            const bool fixed = (material->GetFlags() & kConstantSizeAndSeed) && IsSizeOrSeed(input.name);
            // One absent input that was not fixed as a constant is enough to reject the material.
            if (input.internalIndex == SubstanceInput::kIndexNotFound && !fixed)
                missing = true;
        }
        if (missing)
        {
            FailMaterial(*material, "Failed to pack substances (SubstanceInputDesc)");
            continue;
        }
        // Counts one share for each material that takes the record. With three linked and one
        // rejected above, the count ends at 2.
        ++record->shareCount;
        material->SetLinkedData(record);
    }
    // Nobody took the record, so it is freed here; otherwise it has to stay alive for the
    // materials that hold it.
    if (record->shareCount == 0)
        FreeRecord(record, packageCopy);
}
