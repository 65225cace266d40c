#pragma once
// Splash recipes: each "<name>.splash" under a content folder's Splash/ is a JSON object
//   {"size": [W, H], "top": [R, G, B], "bottom": [R, G, B]}
// (bytes 0-255) and becomes the loose image "<name>.png" in the data folder: a vertical gradient
// from the top colour in the top row to the bottom colour in the bottom row, each row's colour
// the rounded linear mix.

#include <string>

// False with `error` set for a recipe that cannot be read or written; a folder without Splash/
// is nothing to do.
bool BuildSplashImages(const std::string& inputFolder, const std::string& outputFolder, std::string& error);
// The gradient's colour channel for row `row` counted from the top of `height` rows.
int SplashGradientChannel(int top, int bottom, int row, int height);
