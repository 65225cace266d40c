// Importer of fonts: a font file (.ttf, .otf, .ttc) or a ".font" recipe that names an installed
// font ("systemFont", with an optional "size") makes a dynamic font; a recipe with "characters"
// and a cell size makes a static font over a texture of side-by-side cells (the digits sheet).
#pragma once

// Registers the Font importer with the data builder.
void RegisterFontImporters();
