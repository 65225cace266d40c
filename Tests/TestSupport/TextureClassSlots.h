// The texture classes' slots filled for one scope with the providers the program's wiring gives
// them, for suites that boot the engine's classes without the shell and draw, load or screenshot
// textures. Each slot gets back what it held when the scope ends.
#pragma once

#include "Runtime/BaseClasses/QualitySettingsServices.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/Screenshot.h"
#include "Runtime/Serialize/EngineInitialization.h"
#include "Runtime/Serialize/PreloadLevelOperation.h"
#include "Runtime/Serialize/PreloadManager.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Textures/Assets/BuiltinTextures.h"
#include "Runtime/Textures/Assets/TemporaryRenderTexturePool.h"
#include "Runtime/Textures/Assets/Texture2D.h"
#include "Runtime/Textures/Assets/TextureClasses.h"
#include "Tests/TestSupport/ScopedSlot.h"

class ScopedTextureClassSlots
{
    ScopedSlot m_Describe{&GetMaterialTextureQuery, &SetMaterialTextureQuery, &TextureClasses::DescribeTexture};
    ScopedSlot m_Defaults{&Prismal::GetDefaultTextureIDProvider, &Prismal::SetDefaultTextureIDProvider,
                          &GetDefaultTextureIDForDimension};
    ScopedSlot m_Users{&Prismal::GetTexEnvUserCalls, &Prismal::SetTexEnvUserCalls, TextureClasses::TexEnvUserCalls()};
    ScopedSlot m_MainThreadStep{&PreloadManager::GetMainThreadStep, &PreloadManager::SetMainThreadStep,
                                &TextureClasses::UploadQueuedTextures};
    ScopedSlot m_Upload{&GetUploadQueuedTexturesFunction, &SetUploadQueuedTexturesFunction,
                        &Texture2D::ProcessAsyncUploadQueue};
    ScopedSlot m_CreatePool{GetEngineInitializationSteps().createTemporaryRenderTexturePool, &TextureClasses::CreatePool};
    ScopedSlot m_DestroyPool{GetEngineInitializationSteps().destroyTemporaryRenderTexturePool,
                             &DestroyTemporaryRenderTexturePool};
    ScopedSlot m_CollectPool{GetPlayerLoopSteps().temporaryRenderTexturesGarbageCollect, &TextureClasses::CollectPool};
    ScopedSlot m_Quality{&GetQualityTextureCalls, &SetQualityTextureCalls, TextureClasses::QualityCalls()};
    ScopedSlot m_BeginSuperSize{GetScreenshotServices().beginSuperSize, &TextureClasses::BeginSuperSize};
    ScopedSlot m_EndSuperSize{GetScreenshotServices().endSuperSize, &TextureClasses::EndSuperSize};
};
