// Adds fixed-function fog to a GLSL program written without it, by rewriting its vertex and
// fragment sources (one fog factor varying, or a factor and a premultiplied fog colour).
#pragma once

#include <string>

// True when the device has room for two more varying vectors than the source declares.
bool CanAddTwoVaryings(const std::string& vertexSource);
// Patches fog mode 1 (linear), 2 (exp) or 3 (exp2) into both texts. False when the vertex text
// writes no gl_Position or the fragment text no colour output; the texts are then half edited.
bool PatchFogIntoGLSL(std::string& vertexSource, std::string& fragmentSource, int fogMode, bool twoVaryings);

// Moves `position` past the next ';' and the CR/LF characters behind it; false at the text's end.
bool SkipPastStatement(const std::string& text, size_t& position);
// Replaces every occurrence, continuing behind each replacement.
void ReplaceAllInString(std::string& text, const std::string& oldText, const std::string& newText);
