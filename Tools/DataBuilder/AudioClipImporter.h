// Fills an AudioClip from a sound recipe (a JSON file under Content/Sounds/): a synthesised tone,
// sweep or noise encoded as 16-bit WAV or Ogg Vorbis, or the bytes of a committed sound file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Object;

// The encoded bytes and kit sound type (0: let the kit find it) a recipe file gives; false with
// `error` set to the reason.
bool BuildSoundFromRecipe(const std::string& recipePath, std::vector<uint8_t>& bytes, int& type, std::string& error);
// The importer DataBuilder::RegisterImporter takes for class 83.
bool ImportAudioClipRecipe(Object& object, const std::string& recipePath, std::string& error);
// Registers the audio importers with the data builder.
void RegisterAudioImporters();
