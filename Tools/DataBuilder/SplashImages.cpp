/*
 * Turns each .splash recipe lying directly in the Splash folder into a PNG with a vertical
 * two-colour gradient. BuildSplashImages checks one recipe at a time, asks SplashGradientChannel
 * for every channel value and saves the image before moving on. The first bad recipe or failed
 * write stops the run, so images saved before it stay in the output folder.
 */
#include "Tools/DataBuilder/SplashImages.h"

#include "Runtime/Textures/Image.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using nlohmann::json;

namespace
{
// Accepts only an array of exactly three whole numbers from 0 to 255. On false, `colour` may be
// partly filled and must not be used.
bool ReadColour(const json& recipe, const char* key, int colour[3])
{
    const auto found = recipe.find(key);
    if (found == recipe.end() || !found->is_array() || found->size() != 3)
        return false;
    for (int i = 0; i < 3; ++i)
    {
        if (!(*found)[size_t(i)].is_number_integer())
            return false;
        colour[i] = (*found)[size_t(i)].get<int>();
        if (colour[i] < 0 || colour[i] > 255)
            return false;
    }
    return true;
}
} // namespace

int SplashGradientChannel(int top, int bottom, int row, int height)
{
    if (height <= 1)
        return top;
    // Dividing by height - 1 makes the last row land exactly on `bottom`. From 0 to 255 over 3
    // rows, row 1 gives 127.5, which lround takes to 128.
    const double t = double(row) / double(height - 1);
    return int(std::lround(top + (bottom - top) * t));
}

bool BuildSplashImages(const std::string& inputFolder, const std::string& outputFolder, std::string& error)
{
    const fs::path folder = fs::path(inputFolder) / "Splash";
    std::error_code failed;
    if (!fs::is_directory(folder, failed))
        return true;
    for (fs::directory_iterator it(folder, failed), end; !failed && it != end; it.increment(failed))
    {
        if (!it->is_regular_file() || it->path().extension() != ".splash")
            continue;
        const std::string path = it->path().string();
        std::ifstream input(path);
        const json recipe = json::parse(input, nullptr, false);
        int top[3], bottom[3];
        // The parse does not throw: an unreadable or malformed file gives a discarded value, which
        // is no object, so `size` becomes end() and the same message covers it.
        const auto size = recipe.is_object() ? recipe.find("size") : recipe.end();
        if (size == recipe.end() || !size->is_array() || size->size() != 2 || !(*size)[0].is_number_integer() ||
            !(*size)[1].is_number_integer() || !ReadColour(recipe, "top", top) || !ReadColour(recipe, "bottom", bottom))
        {
            error = path + ": a splash recipe is {\"size\": [W, H], \"top\": [R, G, B], \"bottom\": [R, G, B]}";
            return false;
        }
        const int width = (*size)[0].get<int>(), height = (*size)[1].get<int>();
        if (width < 1 || height < 1 || width > 4096 || height > 4096)
        {
            error = path + ": the splash size must be 1-4096 pixels each way";
            return false;
        }
        Image image(width, height, kTexFormatRGB24);
        for (int y = 0; y < height; ++y)
        {
            // Images keep their bottom row first.
            const int fromTop = height - 1 - y;
            uint8_t* row = image.GetImageData() + size_t(y) * size_t(image.GetRowBytes());
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    row[x * 3 + c] = uint8_t(SplashGradientChannel(top[c], bottom[c], fromTop, height));
        }
        fs::create_directories(outputFolder, failed);
        const std::string target = (fs::path(outputFolder) / it->path().stem()).string() + ".png";
        if (!image.SaveAsPNG(target))
        {
            error = path + ": cannot write " + target;
            return false;
        }
    }
    // An error while opening or advancing the iterator ends the loop just as the last entry does,
    // so the two are told apart here.
    if (failed)
    {
        error = folder.string() + ": cannot be read (" + failed.message() + ")";
        return false;
    }
    return true;
}
