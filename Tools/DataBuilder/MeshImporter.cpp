/*
 * Builds a Mesh from a line-based text format in three stages: Parse collects the lines into a
 * MeshSource, CheckSource compares the finished lists with each other, and ImportMeshText copies
 * them into the mesh. The mesh is not touched until the first two stages have passed, so a
 * rejected text leaves it as it was. Order matters in the text where indices are concerned: 'i'
 * and 'recipe' lines add to the latest submesh. Rules that span several lines wait for
 * CheckSource, as indices may come before the vertices they name.
 */
#include "Tools/DataBuilder/MeshImporter.h"

#include <fstream>
#include <sstream>

#include "Runtime/Filters/Mesh.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector4.h"
#include "Tools/DataBuilder/MeshRecipes.h"

namespace
{
// The default topology serves texts that give indices or a recipe without a 'submesh' line.
// Indices are kept in 32 bits, so a recipe's shifted index can pass 65535 here without wrapping
// and still be caught by CheckSource.
struct SourceSubMesh
{
    int topology = kMeshTopologyTriangles;
    std::vector<uint32_t> indices;
};

// The per-vertex lists run in parallel: entry k of each belongs to vertex k, and an empty list
// means the mesh lacks that attribute. CheckSource enforces this; while parsing, the lengths may
// differ.
struct MeshSource
{
    std::vector<Vector3f> positions, normals;
    std::vector<Vector4f> tangents;
    std::vector<Vector2f> uv0, uv1;
    std::vector<ColorRGBA32> colors;
    std::vector<BoneInfluence> weights;
    std::vector<Matrix4x4f> bindposes;
    std::vector<SourceSubMesh> submeshes;
    int compression = 0;
    bool readable = true, keepVertices = false, keepIndices = false;
    int usageFlags = 0;
};

// The position in kNames is the result, so "lines" gives 3. That number is stored as the topology,
// compared with kMeshTopologyTriangles and passed to Mesh::SetIndices, so the order of the names
// must follow the engine's topology numbers.
int TopologyNamed(const std::string& name)
{
    static const char* const kNames[] = {"triangles", "strip", "quads", "lines", "linestrip", "points"};
    for (int i = 0; i < 6; ++i)
        if (name == kNames[i])
            return i;
    return -1;
}

// Reads exactly `count` numbers from the rest of the line; false when there are more or fewer.
bool ReadNumbers(std::istringstream& line, size_t count, std::vector<float>& out)
{
    out.clear();
    float value;
    while (line >> value)
        out.push_back(value);
    // The loop ends with the stream failed both when the line runs out and when a word blocks it,
    // so the end-of-line flag tells the two apart: "1 2 spare" stops before the end and is refused
    // even when count is 2.
    return (line.eof() || !line.fail()) && out.size() == count && line.eof();
}

// On failure lineNumber is the line at fault, counted from 1, and reason says why. What was parsed
// up to then stays in source, so the caller must drop it.
bool Parse(const std::string& text, MeshSource& source, std::string& reason, int& lineNumber)
{
    std::istringstream lines(text);
    std::string raw;
    std::vector<float> numbers;
    lineNumber = 0;
    while (std::getline(lines, raw))
    {
        ++lineNumber;
        const size_t hash = raw.find('#');
        if (hash != std::string::npos)
            raw.resize(hash);
        std::istringstream line(raw);
        std::string key;
        // Blank lines and lines with nothing but a comment end here. A carriage return left by
        // Windows line endings counts as white space, so it disturbs neither this test nor the
        // number reading.
        if (!(line >> key))
            continue;
        // All calls share the one `numbers` vector, so its values hold only until the next read.
        auto numbersOrFail = [&](size_t count) {
            if (ReadNumbers(line, count, numbers))
                return true;
            reason = "'" + key + "' takes " + std::to_string(count) + " numbers";
            return false;
        };
        if (key == "v" || key == "n")
        {
            if (!numbersOrFail(3))
                return false;
            (key == "v" ? source.positions : source.normals).push_back(Vector3f(numbers[0], numbers[1], numbers[2]));
        }
        else if (key == "t")
        {
            if (!numbersOrFail(4))
                return false;
            source.tangents.push_back(Vector4f(numbers[0], numbers[1], numbers[2], numbers[3]));
        }
        else if (key == "uv" || key == "uv2")
        {
            if (!numbersOrFail(2))
                return false;
            (key == "uv" ? source.uv0 : source.uv1).push_back(Vector2f(numbers[0], numbers[1]));
        }
        else if (key == "c")
        {
            if (!numbersOrFail(4))
                return false;
            // The range is tested before the conversion to int, as converting a float that does
            // not fit is undefined. The round trip then finds fractions: 127.5 becomes 127 and no
            // longer matches. After this the casts to uint8_t lose nothing.
            for (float n : numbers)
                if (!(n >= 0 && n <= 255) || float(int(n)) != n)
                {
                    reason = "colour components are whole numbers from 0 to 255";
                    return false;
                }
            source.colors.push_back(ColorRGBA32(uint8_t(numbers[0]), uint8_t(numbers[1]), uint8_t(numbers[2]),
                                                uint8_t(numbers[3])));
        }
        else if (key == "w")
        {
            if (!numbersOrFail(8))
                return false;
            BoneInfluence influence;
            // The four weights come first and the four bone indices after them: "w 0.75 0.25 0 0 2
            // 5 0 0" ties the vertex to bone 2 with 0.75 and to bone 5 with 0.25.
            for (int k = 0; k < 4; ++k)
            {
                influence.weight[k] = numbers[size_t(k)];
                influence.boneIndex[k] = int32_t(numbers[size_t(k) + 4]);
                if (numbers[size_t(k) + 4] < 0 || float(influence.boneIndex[k]) != numbers[size_t(k) + 4])
                {
                    reason = "bone indices are whole numbers from 0";
                    return false;
                }
            }
            source.weights.push_back(influence);
        }
        else if (key == "bindpose")
        {
            if (!numbersOrFail(16))
                return false;
            Matrix4x4f pose;
            // The 16 numbers are read row by row: row 1, column 3 is numbers[7].
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    pose.Get(r, c) = numbers[size_t(r * 4 + c)];
            source.bindposes.push_back(pose);
        }
        else if (key == "submesh")
        {
            std::string name;
            line >> name;
            const int topology = TopologyNamed(name);
            if (topology < 0)
            {
                reason = "unknown topology '" + name + "' (triangles, strip, quads, lines, linestrip, points)";
                return false;
            }
            // Opens a new submesh even if the one before it has no indices; the order of these
            // lines gives the submesh numbers in the mesh.
            source.submeshes.push_back(SourceSubMesh());
            source.submeshes.back().topology = topology;
        }
        else if (key == "i")
        {
            if (source.submeshes.empty())
                source.submeshes.push_back(SourceSubMesh());
            // A signed 64-bit type lets -1 or 70000 be read as written, so the error can quote it.
            // Several 'i' lines add up, and a triangle may be split between them, which is why the
            // count is checked later.
            long long index;
            while (line >> index)
            {
                if (index < 0 || index > 65535)
                {
                    reason = "index " + std::to_string(index) + " is outside 0-65535";
                    return false;
                }
                source.submeshes.back().indices.push_back(uint32_t(index));
            }
            if (!line.eof())
            {
                reason = "indices are whole numbers";
                return false;
            }
        }
        else if (key == "recipe")
        {
            std::string name;
            line >> name;
            numbers.clear();
            float value;
            while (line >> value)
                numbers.push_back(value);
            MeshRecipeGeometry geometry;
            // The end-of-line test comes first, so BuildMeshRecipe never runs on a half-read list
            // of numbers. In that case nothing has set a reason yet, and the fallback text below
            // supplies one.
            if (!line.eof() || !BuildMeshRecipe(name, numbers, geometry, reason))
            {
                if (reason.empty())
                    reason = "recipe numbers must be numbers";
                return false;
            }
            // Must be taken before the recipe's vertices are appended, as recipe indices start at
            // 0: with 8 vertices already present, a triangle 0 1 2 is stored as 8 9 10.
            const uint32_t base = uint32_t(source.positions.size());
            source.positions.insert(source.positions.end(), geometry.positions.begin(), geometry.positions.end());
            // Recipes bring normals and a first UV set but no tangents, colours or bone weights. A
            // text that uses those needs lines for the recipe's vertices too, or CheckSource finds
            // the counts unequal.
            source.normals.insert(source.normals.end(), geometry.normals.begin(), geometry.normals.end());
            source.uv0.insert(source.uv0.end(), geometry.uvs.begin(), geometry.uvs.end());
            if (source.submeshes.empty())
                source.submeshes.push_back(SourceSubMesh());
            for (uint32_t index : geometry.triangles)
                source.submeshes.back().indices.push_back(base + index);
        }
        else if (key == "compression" || key == "readable" || key == "keepvertices" || key == "keepindices")
        {
            const int maximum = key == "compression" ? 3 : 1;
            // numbers[0] is read only once numbersOrFail has made sure it exists. The reason set
            // there is replaced by one that also states the range. A setting given twice keeps the
            // last value.
            if (!numbersOrFail(1) || numbers[0] < 0 || numbers[0] > float(maximum) || float(int(numbers[0])) != numbers[0])
            {
                reason = "'" + key + "' takes a whole number from 0 to " + std::to_string(maximum);
                return false;
            }
            const int value = int(numbers[0]);
            if (key == "compression")
                source.compression = value;
            else if (key == "readable")
                source.readable = value != 0;
            else if (key == "keepvertices")
                source.keepVertices = value != 0;
            else
                source.keepIndices = value != 0;
        }
        else if (key == "precook")
        {
            // Words add flags to those already set, so "precook convex triangles" has the same
            // effect as two lines with one word each.
            std::string form;
            while (line >> form)
            {
                if (form == "convex")
                    source.usageFlags |= kMeshUsagePreCookConvex;
                else if (form == "triangles")
                    source.usageFlags |= kMeshUsagePreCookTriangles;
                else
                {
                    reason = "'precook' takes convex and/or triangles";
                    return false;
                }
            }
        }
        else
        {
            reason = "unknown line '" + key + "'";
            return false;
        }
    }
    // Faults found after parsing concern the mesh as a whole, and 0 tells ImportMeshText to leave
    // the line number out of the error.
    lineNumber = 0;
    return true;
}

// Checks the lists against each other; an empty reason means they fit.
std::string CheckSource(const MeshSource& source)
{
    const size_t count = source.positions.size();
    if (count == 0)
        return "a mesh needs vertices ('v' lines or a recipe)";
    if (count > kMaxMeshVertexCount)
        return "more than 65535 vertices";
    const struct
    {
        size_t size;
        const char* name;
    } lists[] = {{source.normals.size(), "normals"},     {source.tangents.size(), "tangents"},
                 {source.uv0.size(), "uv"},              {source.uv1.size(), "uv2"},
                 {source.colors.size(), "colours"},      {source.weights.size(), "bone weights"}};
    for (const auto& list : lists)
        if (list.size != 0 && list.size != count)
            return std::string("there are ") + std::to_string(list.size) + " " + list.name + " for " +
                   std::to_string(count) + " vertices";
    for (size_t s = 0; s < source.submeshes.size(); ++s)
    {
        const SourceSubMesh& submesh = source.submeshes[s];
        // Of the topologies, triangle lists alone have their index count checked. The range check
        // below applies to all of them.
        if (submesh.topology == kMeshTopologyTriangles && submesh.indices.size() % 3 != 0)
            return "submesh " + std::to_string(s) + ": triangle indices come in threes";
        for (uint32_t index : submesh.indices)
            if (index >= count)
                return "submesh " + std::to_string(s) + ": index " + std::to_string(index) + " is not below the " +
                       std::to_string(count) + " vertices";
    }
    // Without bind poses index 0 is still accepted; with three, 0 to 2 are. All four slots are
    // tested even where the weight is 0, so unused slots should name bone 0. Parse has already
    // refused negative indices, so the cast to size_t keeps the value.
    for (const BoneInfluence& influence : source.weights)
        for (int k = 0; k < 4; ++k)
            if (size_t(influence.boneIndex[k]) >= std::max<size_t>(source.bindposes.size(), 1))
                return "a bone index is not below the number of bind poses";
    return std::string();
}
} // namespace

bool ImportMeshText(Mesh& mesh, const std::string& text, const std::string& name, std::string& error)
{
    MeshSource source;
    std::string reason;
    int line = 0;
    if (!Parse(text, source, reason, line) || !(reason = CheckSource(source)).empty())
    {
        error = name + (line ? ":" + std::to_string(line) : std::string()) + ": " + reason;
        return false;
    }
    const size_t count = source.positions.size();
    mesh.SetVertices(source.positions.data(), count);
    // Each list is by now either empty or exactly `count` long. An empty vector may give a null
    // pointer along with size 0, and the setters have to accept that.
    mesh.SetNormals(source.normals.data(), source.normals.size());
    mesh.SetTangents(source.tangents.data(), source.tangents.size());
    mesh.SetUV(0, source.uv0.data(), source.uv0.size());
    mesh.SetUV(1, source.uv1.data(), source.uv1.size());
    mesh.SetColors32(source.colors.data(), source.colors.size());
    mesh.SetBindposes(source.bindposes.data(), source.bindposes.size());
    if (!source.weights.empty())
        mesh.SetBoneWeights(source.weights.data(), source.weights.size());
    // At least one submesh is set, so a text with vertices alone gives one submesh for which no
    // indices are passed. The count comes before SetIndices so that each number used there exists.
    mesh.SetSubMeshCount(std::max<size_t>(source.submeshes.size(), 1));
    for (size_t s = 0; s < source.submeshes.size(); ++s)
        mesh.SetIndices(source.submeshes[s].indices.data(), source.submeshes[s].indices.size(), s,
                        source.submeshes[s].topology);
    // Comes after the vertices and indices, so the bounds are worked out from the finished
    // geometry.
    mesh.RecalculateBounds();
    mesh.SetMeshCompression(source.compression);
    mesh.SetIsReadable(source.readable);
    mesh.SetKeepVertices(source.keepVertices);
    mesh.SetKeepIndices(source.keepIndices);
    mesh.SetMeshUsageFlags(source.usageFlags);
    return true;
}

// The object must be a Mesh, as the cast is unchecked. The path doubles as the name in errors, so
// an empty file is reported under its path as a mesh that needs vertices.
bool ImportMesh(Object& object, const std::string& sourcePath, std::string& error)
{
    std::ifstream file(sourcePath, std::ios::binary);
    if (!file)
    {
        error = sourcePath + ": cannot be read";
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    return ImportMeshText(static_cast<Mesh&>(object), text.str(), sourcePath, error);
}
