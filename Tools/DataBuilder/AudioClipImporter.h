// Fills an AudioClip from a sound recipe (a JSON file under Content/Sounds/): a synthesised tone,
// sweep or noise encoded as 16-bit WAV or Ogg Vorbis, or the bytes of a committed sound file.
#pragma once

#include <string>

class Object;

// The importer DataBuilder::RegisterImporter takes for class 83.
bool ImportAudioClipRecipe(Object& object, const std::string& recipePath, std::string& error);
// Registers the audio importers with the data builder.
void RegisterAudioImporters();
