// Importers of the texture classes: PNG and JPEG files, recipes for textures no one drew
// (gradients, checkers, a sprite sheet of digits) and cube maps from six face images.
#pragma once

// Registers the Texture2D and Cubemap importers with the data builder.
void RegisterTextureImporters();
