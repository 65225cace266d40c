// Fills a TextAsset from its source: a plain text (".xml", ".txt", such as a level text) byte for
// byte, or procedural-kit package bytes compiled from a package recipe (a JSON ".procedural"
// file): typed inputs, generator nodes and named outputs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Object;

// The package bytes the recipe text describes; false with `error` naming the field and reason.
bool CompileProceduralPackageRecipe(const std::string& text, std::vector<uint8_t>& bytes, std::string& error);
// The importer DataBuilder::RegisterImporter takes for TextAsset (class 49).
bool ImportProceduralPackageRecipe(Object& object, const std::string& recipePath, std::string& error);
void RegisterProceduralPackageImporter();
