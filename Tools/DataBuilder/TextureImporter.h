// Importers of the texture classes: PNG and JPEG files, recipes for textures no one drew
// (gradients, checkers, a sprite sheet of digits), cube maps from six face images and 3D textures
// from their slices.
//
// A Texture2D may instead be a picture of a piece of the same description, drawn by the builder
// (Tools/DataBuilder/PieceIcons.h): its "source" is then an object, not a file name:
//   "source": {"prefab": "<name of a game object in this description>",
//              "size": 128,                         (side in pixels, 8 to 1024; default 128)
//              "background": [r, g, b, a],          (0-255; default [0, 0, 0, 0], clear)
//              "frame": {"min": [x, y, z], "max": [x, y, z]},  (optional: the box of the piece,
//                                                    in its root's space, that the view is fitted to)
//              "turned": true}                      (optional: drawn half a turn round, for a palette
//                                                    tab that shows its slots turned)
#pragma once

#include <string>

class Image;
class Object;
class Texture2D;

// Fills a Texture2D from a PNG, a JPEG or a ".recipe" file, in the texture's format and mip
// setting as its description's fields left them; false with the reason.
bool ImportTexture2D(Object& object, const std::string& sourcePath, std::string& error);

// Fills a Texture2D from an image, in the texture's format and mip setting; false with the reason.
bool FillTexture2D(Texture2D& texture, const Image& picture, std::string& error);

// Fills a Texture3D from a ".volume" file naming its slices, nearest first.
bool ImportTexture3D(Object& object, const std::string& sourcePath, std::string& error);

// Registers the Texture2D, Cubemap and Texture3D importers with the data builder.
void RegisterTextureImporters();
