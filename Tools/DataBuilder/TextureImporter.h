// Importers of the texture classes: PNG and JPEG files, recipes for textures no one drew
// (gradients, checkers, a sprite sheet of digits) and cube maps from six face images.
#pragma once

#include <string>

class Object;

// Fills a Texture2D from a PNG, a JPEG or a ".recipe" file, in the texture's format and mip
// setting as its description's fields left them; false with the reason.
bool ImportTexture2D(Object& object, const std::string& sourcePath, std::string& error);

// Registers the Texture2D and Cubemap importers with the data builder.
void RegisterTextureImporters();
