#include "Runtime/Textures/Assets/TextureClasses.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/BaseClasses/QualitySettingsServices.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Textures/Assets/BuiltinTextures.h"
#include "Runtime/Textures/Assets/RenderTexture.h"
#include "Runtime/Textures/Assets/TemporaryRenderTexturePool.h"
#include "Runtime/Textures/Assets/Texture2D.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <vector>

namespace
{
void AddTexEnvToTexture(Prismal::TexEnv& environment, int textureInstanceID)
{
    if (Texture* texture = dynamic_pptr_cast<Texture>(FindObjectInIDMap(textureInstanceID)))
        texture->AddTexEnvUser(&environment);
}

void RemoveTexEnvFromTexture(Prismal::TexEnv& environment)
{
    static_cast<Texture*>(environment.userOf)->RemoveTexEnvUser(&environment, environment.userIndex);
}

void SetAnisoMode(int mode)
{
    Texture::SetAnisoLimit(mode);
}

int g_SavedMinAniso = 1, g_SavedMaxAniso = 16;
} // namespace

namespace TextureClasses
{
bool DescribeTexture(int instanceID, Prismal::TextureDescription& description)
{
    Texture* texture = dynamic_pptr_cast<Texture>(ResolveInstanceID(instanceID));
    if (!texture)
        return false;
    texture->Describe(description);
    return true;
}

Prismal::TexEnvUserCalls TexEnvUserCalls()
{
    Prismal::TexEnvUserCalls users;
    users.add = &AddTexEnvToTexture;
    users.remove = &RemoveTexEnvFromTexture;
    return users;
}

bool CreatePool()
{
    CreateTemporaryRenderTexturePool();
    return true;
}

void CollectPool()
{
    if (TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool())
        pool->GarbageCollect();
}

QualityTextureCalls QualityCalls()
{
    QualityTextureCalls quality;
    quality.setAnisoLimit = &SetAnisoMode;
    quality.setMasterTextureLimit = &Texture::SetMasterTextureLimit;
    return quality;
}

void BeginSuperSize(int)
{
    Texture::GetGlobalAnisoLimits(g_SavedMinAniso, g_SavedMaxAniso);
    Texture::SetGlobalAnisoLimits(16, 16);
}

void EndSuperSize()
{
    Texture::SetGlobalAnisoLimits(g_SavedMinAniso, g_SavedMaxAniso);
}

void UploadQueuedTextures(bool)
{
    Texture2D::ProcessAsyncUploadQueue();
}

void PostInitializeClass()
{
    // Hosts without the program's wiring (the engine's own test suites) have no pool step; with
    // the wiring the engine's start has made the pool already, and this finds it there.
    CreateTemporaryRenderTexturePool();
}

void InitializeGraphicsClass()
{
    if (IsGfxDeviceValid())
        InitializeBuiltinTextures();
}

void ReloadAfterDeviceReset()
{
    // A texture a script made unreadable kept no pixels and has no file to come back from: its
    // device copy is gone for good. Say so once per texture rather than draw blank silently.
    std::vector<Object*> textures;
    Object::FindAllDerivedObjectPointers(Texture2D::GetClassIDStatic(), textures);
    for (Object* object : textures)
    {
        Texture2D* texture = static_cast<Texture2D*>(object);
        if (texture->IsNoReload() && texture->GetRawImageData() == nullptr)
            WarningStringObject(Format("Texture '%s' was made unreadable by a script; its pixels cannot be restored "
                                       "after the graphics device was re-created",
                                       texture->GetName()),
                                texture->GetInstanceID());
    }
    RenderTexture::ReleaseAll();
    Texture::ReloadAll();
}
} // namespace TextureClasses
