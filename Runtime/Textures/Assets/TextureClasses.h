// What the texture classes plug into at start-up: the material texture query, the default
// textures of each dimension, the upload queue's preload step, the temporary pool and its
// per-frame collection, and the reload after the graphics device was re-created.
#pragma once

namespace TextureClasses
{
// Post-initialise callback of Texture2D.
void PostInitializeClass();
// Graphics start: the built-in textures.
void InitializeGraphicsClass();
void CleanupClass();
// After the device was re-created: render textures drop their surfaces, textures upload again.
void ReloadAfterDeviceReset();
} // namespace TextureClasses
