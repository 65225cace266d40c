// What the texture classes answer for the libraries below them: the material texture query, the
// default textures of each dimension, the texture environments' user lists, the upload queue's
// preload step, the temporary pool and its per-frame collection, the quality level's texture
// calls and the super-size screenshot's sharp sampling. The program's wiring puts each into its
// slot, as it does the reload after the graphics device was re-created.
#pragma once

#include "Runtime/BaseClasses/QualitySettingsServices.h"
#include "Runtime/Shaders/TexEnv.h"

namespace TextureClasses
{
// Post-initialise callback of Texture2D: makes the temporary pool, which the engine's start asks
// for before the classes are set up.
void PostInitializeClass();
// Graphics start: the built-in textures.
void InitializeGraphicsClass();
// The loading's main-thread step: the textures queued for upload go to the device.
void UploadQueuedTextures(bool flush);
// After the device was re-created: render textures drop their surfaces, textures upload again.
void ReloadAfterDeviceReset();

// Fills the description of the texture with that instance ID; false when there is none.
bool DescribeTexture(int instanceID, Prismal::TextureDescription& description);
// The texture environments' entries in the user lists of the textures they show.
Prismal::TexEnvUserCalls TexEnvUserCalls();
// The engine start's step that makes the temporary pool (it cannot fail), and the loop's step
// that collects the pool's unused textures.
bool CreatePool();
void CollectPool();
// The quality level's anisotropy mode and master texture limit.
QualityTextureCalls QualityCalls();
// A super-sized screenshot samples every texture at its sharpest while it renders the tiles.
void BeginSuperSize(int factor);
void EndSuperSize();
} // namespace TextureClasses
