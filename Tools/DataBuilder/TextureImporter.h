// Importers of the texture classes: PNG and JPEG files, recipes for textures no one drew
// (gradients, checkers, a sprite sheet of digits), cube maps from six face images and 3D textures
// from their slices.
#pragma once

#include <string>

class Object;

// Fills a Texture2D from a PNG, a JPEG or a ".recipe" file, in the texture's format and mip
// setting as its description's fields left them; false with the reason.
bool ImportTexture2D(Object& object, const std::string& sourcePath, std::string& error);

// Fills a Texture3D from a ".volume" file naming its slices, nearest first.
bool ImportTexture3D(Object& object, const std::string& sourcePath, std::string& error);

// Registers the Texture2D, Cubemap and Texture3D importers with the data builder.
void RegisterTextureImporters();
