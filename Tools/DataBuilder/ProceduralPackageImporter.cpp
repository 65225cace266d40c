// A package recipe:
//   {"inputs":  [{"uid": 102, "name": "cells", "type": "float1", "default": [2]}, ...],
//    "nodes":   [{"name": "tiles", "kind": "checker", "a": [1,1,1,1], "b": [0,0,0,1], "cells": {"input": "cells"}},
//                {"name": "ramp", "kind": "gradient", "from": [...], "to": [...], "vertical": false},
//                {"name": "grain", "kind": "noise", "a": [...], "b": [...], "cells": [4], "seed": {...}, "time": [0]},
//                {"name": "flat", "kind": "uniform", "color": [...]},
//                {"name": "mix", "kind": "blend", "first": "tiles", "second": "ramp", "factor": [0.5], "mode": "multiply"},
//                {"name": "photo", "kind": "image", "image": {"input": "picture"}}],
//    "outputs": [{"uid": 11, "node": "tiles"}, ...]}
// Values are up to four numbers (missing ones 0) or {"input": name}; a blend names earlier nodes;
// an image node shows the pixels of an input of type "image".
#include "Tools/DataBuilder/ProceduralPackageImporter.h"

#include "Platform/ProceduralKit/ProceduralKit.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Textures/Procedural/SubstanceArchive.h"
#include "Tools/DataBuilder/DataBuilder.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace
{
using nlohmann::json;
typedef SubstancePackageWriter W;

// Its message names the faulty place in the recipe. It is thrown from any depth of the compiler
// and caught in CompileProceduralPackageRecipe, which turns it into the `error` string.
struct RecipeError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Built on the first call and shared after that. AddInput accepts just these names; AddNode
// compares the stored constant to tell image inputs from numeric ones.
const std::map<std::string, unsigned>& InputTypes()
{
    static const std::map<std::string, unsigned> types = {
        {"float1", kSubstanceFloat1},     {"float2", kSubstanceFloat2},     {"float3", kSubstanceFloat3},
        {"float4", kSubstanceFloat4},     {"int1", kSubstanceInteger1},     {"int2", kSubstanceInteger2},
        {"int3", kSubstanceInteger3},     {"int4", kSubstanceInteger4},     {"image", kSubstanceImage}};
    return types;
}

// Writes only as many elements as the list has and leaves the rest as the caller set them:
// AddInput passes four zeros, so "default": [2] gives 2, 0, 0, 0. A bare number is refused; it has
// to be [4], not 4.
void ReadNumbers(const json& value, float out[4], const std::string& where)
{
    if (!value.is_array() || value.size() > 4)
        throw RecipeError(where + ": must be a list of up to four numbers");
    for (size_t i = 0; i < value.size(); ++i)
    {
        if (!value[i].is_number())
            throw RecipeError(where + ": must be a list of up to four numbers");
        out[i] = value[i].get<float>();
    }
}

// Compiles one recipe and is then thrown away: the writer and the name maps gather entries and are
// never cleared. Entries refer to each other by name in the recipe, and the maps translate those
// names into the indices the writer returned.
class RecipeCompiler
{
public:
    std::vector<uint8_t> Compile(const json& recipe)
    {
        if (!recipe.is_object())
            throw RecipeError("the recipe must be a JSON object");
        // An unknown member is an error because a misspelt list would otherwise count as absent
        // and be taken as empty.
        for (const auto& member : recipe.items())
            if (member.key() != "inputs" && member.key() != "nodes" && member.key() != "outputs")
                throw RecipeError("'" + member.key() + "': not a field of a package recipe");
        // value() returns a copy, which the const reference keeps alive to the end of the
        // function. A missing list reads as an empty one, so a recipe needs no inputs; one without
        // outputs is refused further down.
        const json& inputs = recipe.value("inputs", json::array());
        const json& nodes = recipe.value("nodes", json::array());
        const json& outputs = recipe.value("outputs", json::array());
        if (!inputs.is_array() || !nodes.is_array() || !outputs.is_array())
            throw RecipeError("'inputs', 'nodes' and 'outputs' must be lists");
        // Inputs go first and outputs last because names are looked up at once: a node may use any
        // input wherever it stands in its list, and an output any node.
        for (size_t i = 0; i < inputs.size(); ++i)
            AddInput(inputs[i], "inputs[" + std::to_string(i) + "]");
        for (size_t i = 0; i < nodes.size(); ++i)
            AddNode(nodes[i], "nodes[" + std::to_string(i) + "]");
        if (outputs.empty())
            throw RecipeError("'outputs': a package needs at least one output");
        for (size_t i = 0; i < outputs.size(); ++i)
        {
            const std::string where = "outputs[" + std::to_string(i) + "]";
            const json& output = outputs[i];
            // The type checks come before any get, so a wrong type is reported with its place.
            // JSON's 11 passes as unsigned; -1 and 11.0 do not.
            if (!output.is_object() || !output.contains("uid") || !output["uid"].is_number_unsigned() ||
                !output.contains("node") || !output["node"].is_string())
                throw RecipeError(where + ": needs a 'uid' (unsigned) and a 'node' name");
            m_Writer.AddOutput(output["uid"].get<uint32_t>(), NodeIndex(output["node"].get<std::string>(), where + ".node"));
        }
        return m_Writer.Write();
    }

private:
    void AddInput(const json& input, const std::string& where)
    {
        if (!input.is_object() || !input.contains("uid") || !input["uid"].is_number_unsigned() || !input.contains("name") ||
            !input["name"].is_string() || !input.contains("type") || !input["type"].is_string())
            throw RecipeError(where + ": needs a 'uid' (unsigned), a 'name' and a 'type'");
        const auto type = InputTypes().find(input["type"].get<std::string>());
        if (type == InputTypes().end())
            throw RecipeError(where + ".type: '" + input["type"].get<std::string>() +
                              "' is not float1-4, int1-4 or image");
        const std::string name = input["name"].get<std::string>();
        // A second input of the same name would take over the map entry, and later references
        // would silently go to it.
        if (name.empty() || name.size() > 255 || m_Inputs.count(name))
            throw RecipeError(where + ".name: must be 1 to 255 characters and unique");
        float value[4] = {0, 0, 0, 0};
        if (input.contains("default"))
            ReadNumbers(input["default"], value, where + ".default");
        // Both maps get the same key together: the image branch of AddNode checks one, and
        // ReadValue then looks in the other.
        m_Inputs[name] = m_Writer.AddInput(input["uid"].get<uint32_t>(), type->second, name, value);
        m_InputTypes[name] = type->second;
    }

    // Reads a field that is either {"input": name}, bound to that input's index, or a list of
    // constants. A field read through here is required: no default replaces a missing one. `at`
    // gives messages the full path, as in "nodes[0].cells: missing".
    W::Value ReadValue(const json& node, const char* field, const std::string& where)
    {
        const std::string at = where + "." + field;
        if (!node.contains(field))
            throw RecipeError(at + ": missing");
        const json& value = node[field];
        if (value.is_object())
        {
            if (!value.contains("input") || !value["input"].is_string())
                throw RecipeError(at + ": an input value is {\"input\": name}");
            const auto input = m_Inputs.find(value["input"].get<std::string>());
            if (input == m_Inputs.end())
                throw RecipeError(at + ": no input named '" + value["input"].get<std::string>() + "'");
            return W::Value::FromInput(input->second);
        }
        W::Value constant;
        ReadNumbers(value, constant.constant, at);
        return constant;
    }

    // AddNode registers a name only after its node has been added, so a blend can reach earlier
    // nodes only, and neither itself nor a cycle. For outputs, all nodes are known.
    int NodeIndex(const std::string& name, const std::string& where) const
    {
        const auto node = m_Nodes.find(name);
        if (node == m_Nodes.end())
            throw RecipeError(where + ": no earlier node named '" + name + "'");
        return node->second;
    }

    void AddNode(const json& node, const std::string& where)
    {
        if (!node.is_object() || !node.contains("name") || !node["name"].is_string() || !node.contains("kind") ||
            !node["kind"].is_string())
            throw RecipeError(where + ": needs a 'name' and a 'kind'");
        const std::string name = node["name"].get<std::string>();
        if (m_Nodes.count(name))
            throw RecipeError(where + ".name: '" + name + "' is used twice");
        const std::string kind = node["kind"].get<std::string>();
        // Each known kind sets this and the last branch throws, so it is never read unset.
        int index;
        if (kind == "uniform")
            index = m_Writer.AddUniform(ReadValue(node, "color", where));
        else if (kind == "gradient")
        {
            // C++ leaves the order of evaluating arguments open, so "from" is read in a statement
            // of its own: with both colours faulty, the message is about "from" whatever the
            // compiler.
            const W::Value from = ReadValue(node, "from", where);
            index = m_Writer.AddGradient(from, ReadValue(node, "to", where), node.value("vertical", false));
        }
        else if (kind == "checker")
        {
            const W::Value a = ReadValue(node, "a", where), b = ReadValue(node, "b", where);
            index = m_Writer.AddChecker(a, b, ReadValue(node, "cells", where));
        }
        else if (kind == "noise")
        {
            const W::Value a = ReadValue(node, "a", where), b = ReadValue(node, "b", where);
            const W::Value cells = ReadValue(node, "cells", where), seed = ReadValue(node, "seed", where);
            index = m_Writer.AddNoise(a, b, cells, seed, ReadValue(node, "time", where));
        }
        else if (kind == "blend")
        {
            static const std::map<std::string, W::BlendMode> modes = {
                {"mix", W::kBlendMix}, {"multiply", W::kBlendMultiply}, {"add", W::kBlendAdd}};
            // A missing mode means mix. A mode that isn't a string makes value() throw json's own
            // exception, which CompileProceduralPackageRecipe also catches.
            const auto mode = modes.find(node.value("mode", std::string("mix")));
            if (mode == modes.end())
                throw RecipeError(where + ".mode: must be mix, multiply or add");
            if (!node.contains("first") || !node["first"].is_string() || !node.contains("second") || !node["second"].is_string())
                throw RecipeError(where + ": a blend names its 'first' and 'second' nodes");
            // One at a time, so that the first fault found is the first field's.
            const int first = NodeIndex(node["first"].get<std::string>(), where + ".first");
            const int second = NodeIndex(node["second"].get<std::string>(), where + ".second");
            index = m_Writer.AddBlend(first, second, ReadValue(node, "factor", where), mode->second);
        }
        else if (kind == "image")
        {
            // A missing "image" becomes null here and fails the first test below. The count test
            // stands before operator[], which would add an entry for an unknown name.
            const json& image = node.value("image", json());
            if (!image.is_object() || !image.contains("input") || !image["input"].is_string() ||
                m_InputTypes.count(image["input"].get<std::string>()) == 0 ||
                m_InputTypes[image["input"].get<std::string>()] != kSubstanceImage)
                throw RecipeError(where + ".image: an image node reads {\"input\": name} of an input of type image");
            index = m_Writer.AddImage(ReadValue(node, "image", where));
        }
        else
            throw RecipeError(where + ".kind: '" + kind + "' is not uniform, gradient, checker, noise, blend or image");
        m_Nodes[name] = index;
    }

    W m_Writer;
    std::map<std::string, int> m_Inputs;
    std::map<std::string, unsigned> m_InputTypes;
    std::map<std::string, int> m_Nodes;
};
} // namespace

// On success only `bytes` is written, on failure only `error`. Bad JSON syntax arrives as
// json::exception, the compiler's own checks as RecipeError; other exceptions, such as running out
// of memory, pass through.
bool CompileProceduralPackageRecipe(const std::string& text, std::vector<uint8_t>& bytes, std::string& error)
{
    try
    {
        bytes = RecipeCompiler().Compile(json::parse(text));
        return true;
    }
    catch (const json::exception& e)
    {
        error = e.what();
    }
    catch (const RecipeError& e)
    {
        error = e.what();
    }
    return false;
}

namespace
{
bool EndsWith(const std::string& text, const std::string& ending)
{
    // The size test comes first because the unsigned subtraction would wrap for a text shorter
    // than the ending. The match is case-sensitive: "A.XML" doesn't end with ".xml".
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}
} // namespace

bool ImportProceduralPackageRecipe(Object& object, const std::string& recipePath, std::string& error)
{
    // Level texts and other plain texts are stored as they are, byte for byte; a package recipe
    // is compiled into the package's bytes.
    const bool plainText = EndsWith(recipePath, ".xml") || EndsWith(recipePath, ".txt");
    if (!plainText && !EndsWith(recipePath, ".procedural"))
    {
        error = recipePath + ": a text asset's source must be a plain text (\".xml\", \".txt\") or a package recipe (\".procedural\")";
        return false;
    }
    std::ifstream file(recipePath, std::ios::binary);
    if (!file)
    {
        error = recipePath + ": cannot be read";
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    // Tests the file and not `text`: copying from an empty file sets the failure flag on `text`,
    // yet an empty plain text is accepted and stored as an empty string.
    if (!file.good() && !file.eof())
    {
        error = recipePath + ": cannot be read";
        return false;
    }
    // The cast is unchecked; it holds because RegisterProceduralPackageImporter registers this
    // function under TextAsset's class ID.
    TextAsset& asset = static_cast<TextAsset&>(object);
    if (plainText)
        asset.SetScript(text.str());
    else
    {
        std::vector<uint8_t> bytes;
        if (!CompileProceduralPackageRecipe(text.str(), bytes, error))
        {
            error = recipePath + ": " + error;
            return false;
        }
        // Built from iterators, so zero bytes within the package don't end the string early.
        asset.SetScript(std::string(bytes.begin(), bytes.end()));
    }
    // The name is what follows the last slash: "levels/a.xml" gives "a.xml". Without a slash, npos
    // + 1 wraps to 0 and the whole path is taken. A failed import returns before this and leaves
    // the name alone.
    asset.SetPathName(recipePath.substr(recipePath.find_last_of('/') + 1));
    return true;
}

namespace
{
// A procedural material's package: the bytes compiled from its recipe (".procedural").
bool ImportSubstanceArchive(Object& object, const std::string& recipePath, std::string& error)
{
    if (!EndsWith(recipePath, ".procedural"))
    {
        error = recipePath + ": a procedural package's source must be a package recipe (\".procedural\")";
        return false;
    }
    std::ifstream file(recipePath, std::ios::binary);
    std::stringstream text;
    if (file)
        text << file.rdbuf();
    // A file that didn't open is never copied from, so failing to open and failing to read meet in
    // this one test.
    if (!file || (!file.good() && !file.eof()))
    {
        error = recipePath + ": cannot be read";
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!CompileProceduralPackageRecipe(text.str(), bytes, error))
    {
        error = recipePath + ": " + error;
        return false;
    }
    static_cast<SubstanceArchive&>(object).SetPackageData(bytes.data(), bytes.size());
    return true;
}
} // namespace

void RegisterProceduralPackageImporter()
{
    // Each function goes with the class ID its static_cast assumes; swapped, they would cast an
    // object to the wrong type.
    DataBuilder::RegisterImporter(TextAsset::GetClassIDStatic(), &ImportProceduralPackageRecipe);
    DataBuilder::RegisterImporter(SubstanceArchive::GetClassIDStatic(), &ImportSubstanceArchive);
}
