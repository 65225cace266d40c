// What the texture classes plug into at start-up: the material texture query, the default
// textures of each dimension, the upload queue's preload step, the temporary pool and its
// per-frame collection. The reload after the graphics device was re-created is the program's
// wiring's to install.
#pragma once

namespace TextureClasses
{
// Post-initialise callback of Texture2D.
void PostInitializeClass();
// Graphics start: the built-in textures.
void InitializeGraphicsClass();
void CleanupClass();
// The loading's main-thread step: the textures queued for upload go to the device.
void UploadQueuedTextures(bool flush);
// After the device was re-created: render textures drop their surfaces, textures upload again.
void ReloadAfterDeviceReset();
} // namespace TextureClasses
