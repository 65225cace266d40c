/*
 * Fills 2D textures, cube maps and volumes from image files or from small JSON recipes that are
 * painted in code. Each importer first checks that the texture's format can be written, then loads
 * its pictures through LoadSourceImage, which picks the recipe painter or the PNG/JPEG decoder by
 * file ending. Only when every picture has loaded and its size has been accepted is the texture
 * allocated, its top level filled by a converting blit and its mip chain built, in that order.
 * Errors are passed up as sentence endings without the file's name, such as "cannot be opened", so
 * that a caller can put the name in front.
 */
#include "Tools/DataBuilder/TextureImporter.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Textures/Assets/Cubemap.h"
#include "Runtime/Textures/Assets/Texture3D.h"
#include "Runtime/Textures/Assets/Texture2D.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/JPEGImage.h"
#include "Runtime/Textures/PNGImage.h"
#include "Tools/DataBuilder/DataBuilder.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace
{
// Formats a description may ask for: the uncompressed ones the blitter can write.
bool IsImportableFormat(TextureFormat format)
{
    return IsImageTextureFormat(format) && format != kTexFormatARGBFloat;
}

// Reads the whole file in binary mode, so image bytes arrive without newline translation. An empty
// file still succeeds here and is left for the decoder or parser to refuse.
bool ReadFile(const std::string& path, std::vector<char>& bytes, std::string& error)
{
    std::ifstream input(path, std::ios::binary);
    if (!input)
    {
        error = "cannot be opened";
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
    return true;
}

// The result keeps its leading dot: "Icon.PNG" gives ".png", and a name without an ending gives an
// empty string. The lambda takes unsigned char because tolower is undefined for negative values.
std::string LowerExtension(const std::string& path)
{
    std::string extension = fs::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

// Decodes a PNG or JPEG file into the image.
bool DecodeImageFile(const std::string& path, Image& image, std::string& error)
{
    std::vector<char> bytes;
    if (!ReadFile(path, bytes, error))
        return false;
    // The ending alone chooses the decoder; the content is not sniffed, so a JPEG named .png goes
    // to the PNG loader.
    const std::string extension = LowerExtension(path);
    bool decoded = false;
    if (extension == ".png")
        decoded = LoadPNGIntoImage(image, bytes.data(), bytes.size());
    else if (extension == ".jpg" || extension == ".jpeg")
        decoded = LoadJPEGIntoImage(image, bytes.data(), bytes.size());
    else
    {
        error = "is neither a PNG, a JPEG nor a recipe (.recipe)";
        return false;
    }
    // substr(1) drops the dot, giving "is not a decodable png image". The extension cannot be
    // empty here, since that case has already returned.
    if (!decoded)
        error = "is not a decodable " + extension.substr(1) + " image";
    return decoded;
}

// A missing key takes the fallback, but a key that is present and malformed is an error rather
// than a silent default. On false, `color` may be partly written.
bool ReadColor(const json& recipe, const char* key, const uint8_t fallback[4], uint8_t color[4], std::string& error)
{
    if (!recipe.contains(key))
    {
        std::copy(fallback, fallback + 4, color);
        return true;
    }
    const json& value = recipe[key];
    if (!value.is_array() || (value.size() != 3 && value.size() != 4))
    {
        error = std::string("'") + key + "' must be [r, g, b] or [r, g, b, a] with values 0-255";
        return false;
    }
    for (size_t i = 0; i < 4; ++i)
    {
        // A three-element colour gets alpha 255 whatever the fallback's alpha is: [255, 0, 0]
        // becomes opaque red even where the default is clear.
        const json& channel = i < value.size() ? value[i] : json(255);
        if (!channel.is_number_integer() || channel.get<int>() < 0 || channel.get<int>() > 255)
        {
            error = std::string("'") + key + "' must be [r, g, b] or [r, g, b, a] with values 0-255";
            return false;
        }
        color[i] = uint8_t(channel.get<int>());
    }
    return true;
}

// Reads a whole number from 1 to 4096, or takes the fallback when the key is absent. The lower
// bound matters to the callers: it keeps the checker's division by `cell` away from zero.
bool ReadSize(const json& recipe, const char* key, int fallback, int& value, std::string& error)
{
    if (!recipe.contains(key))
    {
        value = fallback;
        return true;
    }
    if (!recipe[key].is_number_integer() || recipe[key].get<int>() < 1 || recipe[key].get<int>() > 4096)
    {
        error = std::string("'") + key + "' must be a whole number from 1 to 4096";
        return false;
    }
    value = recipe[key].get<int>();
    return true;
}

// Steps four bytes per pixel, so the image must already be in RGBA32. The recipes call
// ReformatImage before painting for this reason. There is no bounds check; x and y must lie inside
// the image.
void SetRGBA(Image& image, int x, int y, const uint8_t color[4])
{
    uint8_t* pixel = image.GetRowPtr(y) + x * 4;
    std::copy(color, color + 4, pixel);
}

// Digits 0-9 in a 3x5 grid, top row first, bit 2 the left column.
const uint8_t kDigitGlyphs[10][5] = {{7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7},
                                     {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1},
                                     {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};

// Paints a recipe into an RGBA32 image; false with the reason.
bool RunRecipe(const std::string& path, Image& image, std::string& error)
{
    std::vector<char> bytes;
    if (!ReadFile(path, bytes, error))
        return false;
    json recipe;
    // This parse throws on bad input, unlike a field of the wrong kind, which the readers below
    // report themselves. Catching it here turns the parser's message into an ordinary import
    // error.
    try
    {
        recipe = json::parse(bytes.begin(), bytes.end());
    }
    catch (const json::exception& parseError)
    {
        error = std::string("is not valid JSON: ") + parseError.what();
        return false;
    }
    if (!recipe.is_object() || !recipe.contains("recipe") || !recipe["recipe"].is_string())
    {
        error = "needs a 'recipe' name: \"gradient\", \"checker\", \"digits\" or \"box\"";
        return false;
    }
    static const uint8_t kWhite[4] = {255, 255, 255, 255}, kBlack[4] = {0, 0, 0, 255};
    static const uint8_t kClear[4] = {0, 0, 0, 0};
    const std::string kind = recipe["recipe"].get<std::string>();
    if (kind == "gradient")
    {
        int width, height;
        uint8_t from[4], to[4];
        // The chain stops at the first failing field, so `error` describes that one, and nothing
        // is painted from values that were never set.
        if (!ReadSize(recipe, "width", 256, width, error) || !ReadSize(recipe, "height", 1, height, error) ||
            !ReadColor(recipe, "from", kBlack, from, error) || !ReadColor(recipe, "to", kWhite, to, error))
            return false;
        const std::string direction = recipe.value("direction", std::string("horizontal"));
        if (direction != "horizontal" && direction != "vertical" && direction != "radial")
        {
            error = "'direction' must be \"horizontal\", \"vertical\" or \"radial\"";
            return false;
        }
        image.ReformatImage(width, height, kTexFormatRGBA32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                float t;
                // Both ends are reached exactly: a width of 5 gives t = 0, 0.25, 0.5, 0.75 and 1.
                // A single column or row would divide by zero, so it takes t = 0, the `from`
                // colour. As row 0 is the bottom one, a vertical gradient runs from `from` at the
                // bottom to `to` at the top.
                if (direction == "horizontal")
                    t = width > 1 ? float(x) / float(width - 1) : 0.0f;
                else if (direction == "vertical")
                    t = height > 1 ? float(y) / float(height - 1) : 0.0f;
                else
                {
                    // From the centre (t = 0) to the inscribed circle's edge (t = 1).
                    const float dx = (float(x) + 0.5f) / float(width) * 2.0f - 1.0f;
                    const float dy = (float(y) + 0.5f) / float(height) * 2.0f - 1.0f;
                    // Pixel centres are mapped to -1..1 on each axis: a width of 4 gives dx =
                    // -0.75, -0.25, 0.25 and 0.75. In a 4 x 4 image the corner distance is about
                    // 1.06, which the clamp takes to 1, so the corners hold the plain `to` colour.
                    // Each axis is scaled by its own side, so an image that is not square gets an
                    // ellipse.
                    t = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
                }
                uint8_t color[4];
                // Alpha is mixed like the colours. With t within 0..1 the result stays between the
                // two bytes, so the cast cannot wrap; black to white at t = 0.5 gives 127.5,
                // rounded to 128.
                for (int c = 0; c < 4; ++c)
                    color[c] = uint8_t(std::lround(float(from[c]) + (float(to[c]) - float(from[c])) * t));
                SetRGBA(image, x, y, color);
            }
        return true;
    }
    if (kind == "checker")
    {
        int width, height, cell;
        uint8_t first[4], second[4];
        if (!ReadSize(recipe, "width", 64, width, error) || !ReadSize(recipe, "height", 64, height, error) ||
            !ReadSize(recipe, "cell", 8, cell, error) || !ReadColor(recipe, "first", kWhite, first, error) ||
            !ReadColor(recipe, "second", kBlack, second, error))
            return false;
        image.ReformatImage(width, height, kTexFormatRGBA32);
        // Integer division numbers the cells, and the parity of their sum picks the colour. With
        // cell 8, pixel (9, 3) is in cell (1, 0), an odd sum, so it takes `second`. `first` is at
        // the bottom left, and sides that are not a multiple of `cell` cut the cells at the right
        // and top.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                SetRGBA(image, x, y, ((x / cell) + (y / cell)) % 2 == 0 ? first : second);
        return true;
    }
    if (kind == "digits")
    {
        int cellWidth, cellHeight;
        uint8_t ink[4], background[4];
        if (!ReadSize(recipe, "cellWidth", 8, cellWidth, error) || !ReadSize(recipe, "cellHeight", 12, cellHeight, error) ||
            !ReadColor(recipe, "color", kWhite, ink, error) || !ReadColor(recipe, "background", kClear, background, error))
            return false;
        // A 3 x 5 glyph needs one spare pixel each way, as the scale below is computed from the
        // cell size less one.
        if (cellWidth < 4 || cellHeight < 6)
        {
            error = "digit cells need at least 4 x 6 pixels";
            return false;
        }
        // Ten cells side by side, "0" at the left; each glyph scaled into its cell with a margin.
        image.ReformatImage(cellWidth * 10, cellHeight, kTexFormatRGBA32);
        // The largest whole scale that fits both ways keeps glyph pixels square. The default 8 x
        // 12 cell gives min(7 / 3, 11 / 5) = 2, so a 6 x 10 glyph with `left` and `top` both 1.
        const int scale = std::max(1, std::min((cellWidth - 1) / 3, (cellHeight - 1) / 5));
        const int left = (cellWidth - 3 * scale) / 2, top = (cellHeight - 5 * scale) / 2;
        for (int digit = 0; digit < 10; ++digit)
            for (int y = 0; y < cellHeight; ++y)
                for (int x = 0; x < cellWidth; ++x)
                {
                    // cellHeight - 1 - y turns the bottom-up row into one counted from the top, as
                    // the glyph table is. Integer division rounds towards zero, so with left 1 and
                    // scale 2, x = 0 also gives gx = 0; the x >= left and matching top tests are
                    // what keep the margin clear.
                    const int gx = (x - left) / scale, gyTop = (cellHeight - 1 - y - top) / scale;
                    const bool inside = x >= left && gx < 3 && cellHeight - 1 - y >= top && gyTop < 5;
                    // `inside` is tested first so that the table is not indexed outside its five
                    // rows. The shift puts column 0 at bit 2: the second row of "1" is 6, binary
                    // 110, so columns 0 and 1 are inked and column 2 is not.
                    const bool set = inside && (kDigitGlyphs[digit][gyTop] >> (2 - gx)) & 1;
                    // Rows are stored bottom first: y counts from the bottom.
                    SetRGBA(image, digit * cellWidth + x, y, set ? ink : background);
                }
        return true;
    }
    if (kind == "box")
    {
        // A bordered box for nine-part drawing: a frame `border` pixels wide around a fill, so that
        // drawn with borders of that size the frame keeps its width whatever the box's size.
        int width, height, border;
        uint8_t frame[4], fill[4];
        if (!ReadSize(recipe, "width", 32, width, error) || !ReadSize(recipe, "height", 32, height, error) ||
            !ReadSize(recipe, "border", 8, border, error) || !ReadColor(recipe, "border color", kWhite, frame, error) ||
            !ReadColor(recipe, "fill", kBlack, fill, error))
            return false;
        // The test is strict so that at least one fill pixel remains: with a 32 pixel side, a
        // border of 15 leaves 2 pixels and a border of 16 is refused.
        if (2 * border >= width || 2 * border >= height)
        {
            error = "'border' must leave a fill: twice the border below the width and the height";
            return false;
        }
        image.ReformatImage(width, height, kTexFormatRGBA32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const bool edge = x < border || y < border || x >= width - border || y >= height - border;
                SetRGBA(image, x, y, edge ? frame : fill);
            }
        return true;
    }
    error = "unknown recipe '" + kind + "' (\"gradient\", \"checker\", \"digits\" or \"box\")";
    return false;
}

// The one way in for source pictures. Texture, face and slice imports share it, which is why
// recipes work in each of them.
bool LoadSourceImage(const std::string& path, Image& image, std::string& error)
{
    // Recipes are JSON under their own ending, so that the builder does not take them for descriptions.
    if (LowerExtension(path) == ".recipe")
        return RunRecipe(path, image, error);
    return DecodeImageFile(path, image, error);
}

// Fills image `index` of the texture from the picture, converted to the texture's format.
void CopyIntoTexture(Texture2D& texture, const Image& picture, int index)
{
    // The view refers to the texture's own pixels at mip level 0, so the blit writes straight into
    // the texture and converts the format on the way. Nothing is scaled: callers allocate the
    // texture at the picture's size first.
    ImageReference view;
    if (texture.GetImageReference(&view, index, 0))
        view.BlitImage(picture, kBlitNoScale);
}

} // namespace

bool ImportTexture2D(Object& object, const std::string& sourcePath, std::string& error)
{
    Texture2D& texture = static_cast<Texture2D&>(object);
    // The format is checked before the source is read, so an unsupported one is reported without
    // decoding anything. FillTexture2D repeats the check because it is also called directly with a
    // ready image.
    const TextureFormat format = texture.GetTextureFormat();
    if (!IsImportableFormat(format))
    {
        error = "'m_TextureFormat' " + std::to_string(format) + " cannot be written from an image";
        return false;
    }
    Image picture;
    if (!LoadSourceImage(sourcePath, picture, error))
        return false;
    return FillTexture2D(texture, picture, error);
}

bool FillTexture2D(Texture2D& texture, const Image& picture, std::string& error)
{
    const TextureFormat format = texture.GetTextureFormat();
    if (!IsImportableFormat(format))
    {
        error = "'m_TextureFormat' " + std::to_string(format) + " cannot be written from an image";
        return false;
    }
    // The format and mip setting come from the texture as it stands before this call; the size
    // comes from the picture. The last argument is the number of images, one for a plain texture.
    if (!texture.InitTexture(picture.GetWidth(), picture.GetHeight(), format,
                             texture.HasMipMaps() ? Texture2D::kMipMapFlag : 0, 1))
    {
        error = "a texture of " + std::to_string(picture.GetWidth()) + " x " + std::to_string(picture.GetHeight()) +
                " cannot be made";
        return false;
    }
    // Level 0 has to be filled before the mip chain is built, since the smaller levels are made
    // from it.
    CopyIntoTexture(texture, picture, 0);
    texture.BuildMipChain();
    return true;
}

namespace
{
// A ".cubemap" file: {"faces": ["+x.png", "-x.png", "+y.png", "-y.png", "+z.png", "-z.png"]},
// relative to the file; faces may be recipes.
bool ImportCubemap(Object& object, const std::string& sourcePath, std::string& error)
{
    Cubemap& cubemap = static_cast<Cubemap&>(object);
    const TextureFormat format = cubemap.GetTextureFormat();
    if (!IsImportableFormat(format))
    {
        error = "'m_TextureFormat' " + std::to_string(format) + " cannot be written from an image";
        return false;
    }
    std::vector<char> bytes;
    if (!ReadFile(sourcePath, bytes, error))
        return false;
    json faces;
    // A syntax error, a top level that is not an object and a missing 'faces' key all throw types
    // derived from json::exception, so one message serves them.
    try
    {
        faces = json::parse(bytes.begin(), bytes.end()).at("faces");
    }
    catch (const json::exception&)
    {
        error = "must be JSON with a 'faces' array of six image files";
        return false;
    }
    if (!faces.is_array() || faces.size() != 6)
    {
        error = "'faces' must name six image files";
        return false;
    }
    std::vector<std::unique_ptr<Image>> pictures;
    for (size_t i = 0; i < 6; ++i)
    {
        // Refuses ".." anywhere in the name, so "a..b.png" is turned down as well as "../b.png".
        // Subfolders such as "sky/up.png" are accepted.
        if (!faces[i].is_string() || faces[i].get<std::string>().find("..") != std::string::npos)
        {
            error = "face " + std::to_string(i) + " must be a file inside the description's folder";
            return false;
        }
        pictures.push_back(std::make_unique<Image>());
        const std::string path = (fs::path(sourcePath).parent_path() / faces[i].get<std::string>()).string();
        if (!LoadSourceImage(path, *pictures.back(), error))
        {
            error = "face '" + faces[i].get<std::string>() + "' " + error;
            return false;
        }
        // The first face is compared with itself and passes; each later one must match it, so the
        // checks after the loop need to look at the first only.
        if (pictures.back()->GetWidth() != pictures[0]->GetWidth() || pictures.back()->GetHeight() != pictures[0]->GetHeight())
        {
            error = "face '" + faces[i].get<std::string>() + "' differs in size from the first";
            return false;
        }
    }
    const int size = pictures[0]->GetWidth();
    // A power of two has a single bit set, so size & (size - 1) is 0: 64 & 63 is 0, while 96 & 95
    // is 64 and is refused. The size <= 0 test comes first because 0 would pass the bit test.
    if (pictures[0]->GetHeight() != size || size <= 0 || (size & (size - 1)) != 0)
    {
        error = "faces must be squares with a power-of-two side";
        return false;
    }
    if (!cubemap.InitTexture(size, size, format, cubemap.HasMipMaps() ? Texture2D::kMipMapFlag : 0, 6))
    {
        error = "a cube map of side " + std::to_string(size) + " cannot be made";
        return false;
    }
    // The position in 'faces' is the image index in the cube map, so the order of the list decides
    // which side each picture lands on.
    for (int face = 0; face < 6; ++face)
        CopyIntoTexture(cubemap, *pictures[face], face);
    cubemap.BuildMipChain();
    return true;
}
} // namespace

// A ".volume" file: {"slices": ["z0.png", "z1.png", ...]}, relative to the file, the first slice
// nearest; slices may be recipes. Every slice has the first one's size; sides and the slice count
// are powers of two.
bool ImportTexture3D(Object& object, const std::string& sourcePath, std::string& error)
{
    Texture3D& volume = static_cast<Texture3D&>(object);
    const TextureFormat format = volume.GetFormat();
    if (!IsImportableFormat(format))
    {
        error = "'m_Format' " + std::to_string(format) + " cannot be written from an image";
        return false;
    }
    std::vector<char> bytes;
    if (!ReadFile(sourcePath, bytes, error))
        return false;
    json slices;
    try
    {
        slices = json::parse(bytes.begin(), bytes.end()).at("slices");
    }
    catch (const json::exception&)
    {
        error = "must be JSON with a 'slices' array of image files";
        return false;
    }
    // An empty list is refused here because the code below reads pictures[0] for the volume's
    // size.
    if (!slices.is_array() || slices.empty())
    {
        error = "'slices' must name at least one image file";
        return false;
    }
    std::vector<std::unique_ptr<Image>> pictures;
    for (size_t i = 0; i < slices.size(); ++i)
    {
        if (!slices[i].is_string() || slices[i].get<std::string>().find("..") != std::string::npos)
        {
            error = "slice " + std::to_string(i) + " must be a file inside the description's folder";
            return false;
        }
        pictures.push_back(std::make_unique<Image>());
        const std::string path = (fs::path(sourcePath).parent_path() / slices[i].get<std::string>()).string();
        if (!LoadSourceImage(path, *pictures.back(), error))
        {
            error = "slice '" + slices[i].get<std::string>() + "' " + error;
            return false;
        }
        if (pictures.back()->GetWidth() != pictures[0]->GetWidth() || pictures.back()->GetHeight() != pictures[0]->GetHeight())
        {
            error = "slice '" + slices[i].get<std::string>() + "' differs in size from the first";
            return false;
        }
    }
    // The depth is simply the number of slices listed. Side limits are left to InitTexture, whose
    // refusal is reported with all three measures.
    const int width = pictures[0]->GetWidth(), height = pictures[0]->GetHeight(), depth = int(pictures.size());
    if (!volume.InitTexture(width, height, depth, format, volume.HasMipMaps()))
    {
        error = "a volume of " + std::to_string(width) + " x " + std::to_string(height) + " x " + std::to_string(depth) +
                " cannot be made (power-of-two sides up to " + std::to_string(int(Texture3D::kMaxSide)) + ")";
        return false;
    }
    const int rowBytes = width * GetBytesFromTextureFormat(format);
    for (int slice = 0; slice < depth; ++slice)
    {
        // Slices lie one after another without padding, and each gets its own 2D view. For 16 x 16
        // RGBA32 a row is 64 bytes and a slice 1024, so slice 3 starts at byte 3072. The size_t
        // casts keep the product from overflowing int in large volumes.
        ImageReference view(width, height, rowBytes, format,
                            volume.GetImageDataPointer() + size_t(slice) * size_t(rowBytes) * size_t(height));
        view.BlitImage(*pictures[size_t(slice)], kBlitNoScale);
    }
    volume.BuildMipChain();
    return true;
}

// Each importer casts the Object it is given without checking, so the class registered here must
// match the type that its function casts to.
void RegisterTextureImporters()
{
    DataBuilder::RegisterImporter(Texture2D::GetClassIDStatic(), &ImportTexture2D);
    DataBuilder::RegisterImporter(Cubemap::GetClassIDStatic(), &ImportCubemap);
    DataBuilder::RegisterImporter(Texture3D::GetClassIDStatic(), &ImportTexture3D);
}
