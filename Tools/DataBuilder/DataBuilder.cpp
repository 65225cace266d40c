#include "Tools/DataBuilder/DataBuilder.h"

#include "Runtime/BaseClasses/TransferNameConversionHook.h"
#include "Runtime/Serialize/TransferNameConversions.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <vector>
#include <unistd.h>

#include "Runtime/Animation/Animation.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ScriptingHostInterface.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/ExportGenerated/InternalCallRegistry.h"
#include "Runtime/Mono/ManagedRuntimeStartup.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoBehaviourScriptingHost.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingLivenessMarker.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Serialize/GarbageCollectSharedAssets.h"
#include "Runtime/Registration/ClassListIncludes.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/Serialize/ReferenceTablePersistentManager.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/TransferFunctionTable.h"
#include "External/prismal/Library/ShaderParserInterm.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/Thread.h"
#include "Runtime/Utilities/Word.h"
#include "Tools/DataBuilder/AnimationClipImporter.h"
#include "Tools/DataBuilder/AnimationImporter.h"
#include "Tools/DataBuilder/FontImporter.h"
#include "Tools/DataBuilder/AudioClipImporter.h"
#include "Tools/DataBuilder/JsonReadTransfer.h"
#include "Tools/DataBuilder/MeshImporter.h"
#include "Tools/DataBuilder/NestedDescriptions.h"
#include "Tools/DataBuilder/PieceIcons.h"
#include "Tools/DataBuilder/SplashImages.h"
#include "Tools/DataBuilder/ProceduralPackageImporter.h"
#include "Tools/DataBuilder/TextureImporter.h"
#include "Runtime/Filters/Mesh.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Textures/Assets/Texture2D.h"
#include "Runtime/Textures/Image.h"
#include <functional>

namespace fs = std::filesystem;
using nlohmann::json;

namespace
{
// Objects of a description get instance IDs from here; references into other files get
// placeholder IDs far above them. Both are only used while one file is built.
const int kFirstObjectInstanceID = 2;
const int kFirstExternalPlaceholderID = 1 << 28;

// One class's JSON filler: the JSON read visitor over the class's transfer function.
typedef void (*JsonFiller)(Object&, JsonReadTransfer&);
std::map<int, JsonFiller>& JsonFillers()
{
    static std::map<int, JsonFiller> fillers;
    return fillers;
}

template<class T>
void RegisterJsonFiller()
{
    JsonFillers()[T::GetClassIDStatic()] = [](Object& object, JsonReadTransfer& transfer) { static_cast<T&>(object).Transfer(transfer); };
}

// A stand-in class takes the fields of its C++ base (none, for a manager base).
template<int ClassID, class Base>
void RegisterStandInJsonFiller()
{
    JsonFillers()[ClassID] = [](Object& object, JsonReadTransfer& transfer) { static_cast<Base&>(object).Transfer(transfer); };
}

// Every serialised class of the class list can be described in JSON.
void RegisterAllJsonFillers()
{
#define MIREL_CLASS(Name) RegisterJsonFiller<Name>();
#define MIREL_CLASS_CALLBACKS(Name, post, gfx, cleanup) RegisterJsonFiller<Name>();
#define MIREL_CLASS_NOT_SERIALIZED(Name)
#define MIREL_BASE_ONLY(Name)
#define MIREL_BASE_ONLY_SERIALIZED(Name) RegisterJsonFiller<Name>();
#define MIREL_STANDIN(ID, Name, BaseID, IsAbstract, CppBase) RegisterStandInJsonFiller<ID, CppBase>();
#include "Runtime/Registration/ClassList.h"
#undef MIREL_CLASS
#undef MIREL_CLASS_CALLBACKS
#undef MIREL_CLASS_NOT_SERIALIZED
#undef MIREL_BASE_ONLY
#undef MIREL_BASE_ONLY_SERIALIZED
#undef MIREL_STANDIN
}

std::map<int, DataBuilder::FieldsImporter>& FieldsImporters()
{
    static std::map<int, DataBuilder::FieldsImporter> importers;
    return importers;
}

std::map<int, DataBuilder::Importer>& Importers()
{
    static std::map<int, DataBuilder::Importer> importers;
    return importers;
}

// A shader's source text: stored as it is, named after the shader; a text that does not parse
// stops the build with the parser's message and line.
bool ImportShader(Object& object, const std::string& sourcePath, std::string& error)
{
    std::ifstream input(sourcePath, std::ios::binary);
    if (!input)
    {
        error = "cannot be opened";
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    Prismal::ParserErrors messages;
    Prismal::ParserShaderPtr tree =
        Prismal::ParseShaderSource(text.c_str(), text.size(), kGfxRendererOpenGLES20, messages);
    for (const Prismal::ParserError& message : messages.Items())
        if (!message.isWarning)
        {
            error = "line " + std::to_string(message.line) + ": " + message.message;
            return false;
        }
    if (!tree)
    {
        error = "does not parse";
        return false;
    }
    Shader& shader = static_cast<Shader&>(object);
    shader.SetScript(text);
    shader.SetName(tree->name.c_str());
    shader.SetPathName(fs::path(sourcePath).filename().string());
    return true;
}

// The local IDs the loaders look these objects up by: the ResourceManager is the global manager
// of game-manager slot 13 (local ID slot + 1), the preload list is local ID 1 of a shared-assets file.
const int kResourceManagerLocalID = 14;
const int kPreloadDataLocalID = 1;

bool Refuse(std::string& error, const std::string& message)
{
    error = message;
    return false;
}

bool LocalIDTaken(const json& objects, int localID)
{
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const json& entry = objects[i];
        // A nested game object takes its IDs after the highest flat one, never its position.
        if (IsNestedEntry(entry))
            continue;
        int id = int(i + 1);
        if (entry.is_object() && entry.contains("localID") && entry["localID"].is_number_integer())
            id = entry["localID"].get<int>();
        if (id == localID)
            return true;
    }
    return false;
}

// "include": "<file>.include.json" names a piece shared by several descriptions (the game's
// settings managers), read relative to the including description, or, when it is not there, from
// the shared content folder (so that a scene kept outside Content/ can include the engine's
// settings by name): its objects come first, and an object of the description with the same name
// takes the included one's place. An array of names includes each piece in its order.
bool ReadIncludedPiece(const std::string& descriptionPath, const std::string& included, const std::string& sharedContentFolder,
                       json& objects, std::string& error)
{
    fs::path piecePath = fs::path(descriptionPath).parent_path() / included;
    std::error_code ignored;
    if (!fs::exists(piecePath, ignored) && !sharedContentFolder.empty() && fs::path(included).is_relative() &&
        fs::exists(fs::path(sharedContentFolder) / included, ignored))
        piecePath = fs::path(sharedContentFolder) / included;
    json piece;
    std::ifstream input(piecePath);
    if (!input)
    {
        error = "included piece '" + piecePath.string() + "' cannot be opened";
        return false;
    }
    try
    {
        input >> piece;
    }
    catch (const json::exception& parseError)
    {
        error = "included piece '" + piecePath.string() + "' is not valid JSON: " + parseError.what();
        return false;
    }
    if (!piece.is_object() || piece.size() != 1 || !piece.contains("objects") || !piece["objects"].is_array())
    {
        error = "included piece '" + piecePath.string() + "' must hold only an 'objects' array";
        return false;
    }
    for (const json& entry : piece["objects"])
        objects.push_back(entry);
    return true;
}

bool MergeIncludedObjects(const std::string& descriptionPath, const json& description, json& objects,
                          const std::string& sharedContentFolder, std::string& error)
{
    if (!description.contains("include"))
        return true;
    const json& include = description["include"];
    std::vector<std::string> names;
    if (include.is_string())
        names.push_back(include.get<std::string>());
    else if (include.is_array())
        for (const json& name : include)
        {
            if (!name.is_string())
            {
                error = "'include' must be the name of a shared piece or an array of such names";
                return false;
            }
            names.push_back(name.get<std::string>());
        }
    else
    {
        error = "'include' must be the name of a shared piece or an array of such names";
        return false;
    }
    json merged = json::array();
    for (const std::string& name : names)
        if (!ReadIncludedPiece(descriptionPath, name, sharedContentFolder, merged, error))
            return false;

    for (const json& entry : objects)
    {
        bool replaced = false;
        if (entry.is_object() && entry.contains("name"))
            for (json& included : merged)
                if (included.is_object() && included.value("name", json()) == entry["name"])
                {
                    included = entry;
                    replaced = true;
                    break;
                }
        if (!replaced)
            merged.push_back(entry);
    }
    objects = merged;
    return true;
}

// "resources": [{"path": "Levels/Tutorial01", "object": <reference>, "dependencies": [<reference>, ...]}]
// becomes the file's ResourceManager: each path lower-cased (scripts load by any spelling), entries
// in description order, one dependency record per entry that lists any.
bool AddResourceContainer(const json& description, json& objects, std::string& error)
{
    if (!description.contains("resources"))
        return true;
    const json& resources = description["resources"];
    if (!resources.is_array())
        return Refuse(error, "'resources' must be an array");
    if (LocalIDTaken(objects, kResourceManagerLocalID))
        return Refuse(error, "'resources' needs local ID " + std::to_string(kResourceManagerLocalID) +
                       " for the ResourceManager, but an object has it");
    json container = json::array();
    json dependencies = json::array();
    for (size_t i = 0; i < resources.size(); ++i)
    {
        const json& entry = resources[i];
        const std::string where = "resources[" + std::to_string(i) + "]";
        if (!entry.is_object())
            return Refuse(error, where + ": must be a JSON object");
        for (const auto& member : entry.items())
            if (member.key() != "path" && member.key() != "object" && member.key() != "dependencies")
                return Refuse(error, where + ": unknown member '" + member.key() + "'");
        if (!entry.contains("path") || !entry["path"].is_string() || entry["path"].get<std::string>().empty())
            return Refuse(error, where + ": needs a non-empty string 'path'");
        if (!entry.contains("object"))
            return Refuse(error, where + ": needs a reference 'object'");
        container.push_back({{"first", ToLowerString(entry["path"].get<std::string>())}, {"second", entry["object"]}});
        if (entry.contains("dependencies"))
        {
            if (!entry["dependencies"].is_array())
                return Refuse(error, where + ": 'dependencies' must be an array of references");
            if (!entry["dependencies"].empty())
                dependencies.push_back({{"m_Object", entry["object"]}, {"m_Dependencies", entry["dependencies"]}});
        }
    }
    objects.push_back({{"name", "ResourceManager"},
                       {"class", "ResourceManager"},
                       {"localID", kResourceManagerLocalID},
                       {"fields", {{"m_Container", container}, {"m_DependentAssets", dependencies}}}});
    return true;
}

// "preload": [<reference>, ...] becomes the PreloadData at local ID 1 that a level load reads first.
bool AddPreloadList(const json& description, json& objects, std::string& error)
{
    if (!description.contains("preload"))
        return true;
    const json& preload = description["preload"];
    if (!preload.is_array())
        return Refuse(error, "'preload' must be an array of references");
    if (LocalIDTaken(objects, kPreloadDataLocalID))
        return Refuse(error, "'preload' needs local ID " + std::to_string(kPreloadDataLocalID) +
                       " for the PreloadData, but an object has it");
    objects.push_back({{"name", "PreloadData"},
                       {"class", "PreloadData"},
                       {"localID", kPreloadDataLocalID},
                       {"fields", {{"m_Assets", preload}}}});
    return true;
}

struct DescribedObject
{
    std::string name;
    std::string className;
    int classID = 0;
    int localID = 0;
    int instanceID = 0;
    const json* fields = nullptr;
    std::string source;     // the file the importer reads, or empty
    std::string sourceName; // as the description gives it
    const json* picture = nullptr; // a texture's "source" naming a piece to draw, or null
    Object* object = nullptr;
};

std::string ObjectContext(const DescribedObject& described)
{
    return "object '" + described.name + "' (" + described.className + ")";
}

// Reads [x, y, z] into a vector; false when it is not three numbers.
bool ReadPoint(const json& value, Vector3f& point)
{
    if (!value.is_array() || value.size() != 3 || !value[0].is_number() || !value[1].is_number() || !value[2].is_number())
        return false;
    point = Vector3f(value[0].get<float>(), value[1].get<float>(), value[2].get<float>());
    return true;
}

// Draws the picture a texture's "source" object asks for ({"prefab", "size", "background",
// "frame", "turned"}) into the texture; false with `error` naming the texture and what is wrong. A mesh of
// another file that `meshOf` could not read leaves its reason in `meshError`.
bool DrawPiecePicture(DescribedObject& item, const std::vector<DescribedObject>& described,
                      const std::map<std::string, size_t>& byName, const std::function<Mesh*(int)>& meshOf,
                      std::string& meshError, std::string& error)
{
    const json& source = *item.picture;
    const std::string context = ObjectContext(item) + ": 'source'";
    for (const auto& member : source.items())
        if (member.key() != "prefab" && member.key() != "size" && member.key() != "background" && member.key() != "frame" &&
            member.key() != "turned")
            return Refuse(error, context + ": unknown member '" + member.key() +
                                     "' (\"prefab\", \"size\", \"background\", \"frame\", \"turned\")");
    if (!source.contains("prefab") || !source["prefab"].is_string())
        return Refuse(error, context + ": needs a string 'prefab' naming the game object to draw");
    const std::string prefab = source["prefab"].get<std::string>();
    const std::string prefabContext = ObjectContext(item) + ": source prefab '" + prefab + "'";
    const int size = source.value("size", json(128)).is_number_integer() ? source.value("size", json(128)).get<int>() : 0;
    if (size < 8 || size > 1024)
        return Refuse(error, context + ": 'size' must be a whole number from 8 to 1024");
    uint8_t background[4] = {0, 0, 0, 0};
    if (source.contains("background"))
    {
        const json& color = source["background"];
        bool valid = color.is_array() && color.size() == 4;
        for (size_t i = 0; valid && i < 4; ++i)
        {
            valid = color[i].is_number_integer() && color[i].get<int>() >= 0 && color[i].get<int>() <= 255;
            if (valid)
                background[i] = uint8_t(color[i].get<int>());
        }
        if (!valid)
            return Refuse(error, context + ": 'background' must be [r, g, b, a] with values 0-255");
    }
    PieceIconFrame frame;
    if (source.contains("frame"))
    {
        const json& box = source["frame"];
        frame.useBox = box.is_object() && box.size() == 2 && box.contains("min") && box.contains("max") &&
                       ReadPoint(box["min"], frame.boxMin) && ReadPoint(box["max"], frame.boxMax);
        if (!frame.useBox)
            return Refuse(error, context + ": 'frame' must be {\"min\": [x, y, z], \"max\": [x, y, z]}");
    }
    if (source.contains("turned") && !source["turned"].is_boolean())
        return Refuse(error, context + ": 'turned' must be true or false");
    const bool turned = source.value("turned", false);
    auto found = byName.find(prefab);
    if (found == byName.end())
        return Refuse(error, prefabContext + ": no object of that name in this description");
    GameObject* root = dynamic_pptr_cast<GameObject>(described[found->second].object);
    if (!root)
        return Refuse(error, prefabContext + ": is a " + described[found->second].className + ", not a game object");
    std::vector<PieceIconPart> parts;
    std::vector<std::unique_ptr<Image>> textures;
    meshError.clear();
    const bool drawable = CollectPieceIconParts(*root, meshOf, parts, textures);
    if (!meshError.empty())
        return Refuse(error, prefabContext + ": " + meshError);
    if (!drawable)
        return Refuse(error, prefabContext + ": holds no mesh to draw (no MeshFilter with a mesh and an enabled MeshRenderer)");
    Image picture;
    RenderPieceIcon(parts, frame, size, background, picture);
    if (turned)
        for (int y = 0; y < size / 2 + size % 2; ++y)
            for (int x = 0; x < (y == size / 2 ? size / 2 : size); ++x)
                std::swap_ranges(picture.GetRowPtr(y) + x * 4, picture.GetRowPtr(y) + x * 4 + 4,
                                 picture.GetRowPtr(size - 1 - y) + (size - 1 - x) * 4);
    std::string fillError;
    if (!FillTexture2D(static_cast<Texture2D&>(*item.object), picture, fillError))
        return Refuse(error, context + ": " + fillError);
    return true;
}

// The managed runtime, started the first time a description holds scripts: the script classes
// say which fields a behaviour serializes. The assemblies are those of <data folder>/Managed,
// the engine's first; the runtime stays up for the rest of the process.
bool StartScriptingForBuilding(const std::string& dataFolder, std::string& error)
{
    static int state = 0; // 0 not tried, 1 running, -1 failed
    static std::string failure;
    if (state == 0)
    {
        state = -1;
        const fs::path managed = fs::path(dataFolder) / "Managed";
        std::vector<std::string> scripts;
        std::error_code ignored;
        for (fs::directory_iterator it(managed, ignored), end; !ignored && it != end; it.increment(ignored))
            if (it->path().extension() == ".dll" && it->path().filename() != "MirelEngine.dll" &&
                it->path().filename() != "MirelEngine-firstpass.dll")
                scripts.push_back(it->path().filename().string());
        std::sort(scripts.begin(), scripts.end());
        if (!fs::exists(managed / "MirelEngine.dll"))
            failure = "describes scripts, but '" + (managed / "MirelEngine.dll").string() + "' does not exist";
        else
        {
            // Entering the data folder is harmless: every path the builder uses is absolute by now.
            ManagedHostAssemblies host;
            host.dataFolder = dataFolder;
            // Slot 1 is the first-pass assembly's, loaded only by the engine's own start-up.
            host.assemblyNames = {"MirelEngine.dll", "MirelEngine-firstpass.dll"};
            host.assemblyNames.insert(host.assemblyNames.end(), scripts.begin(), scripts.end());
            host.registerInternalCalls = &RegisterInternalCalls;
            // The builder's own wiring for scripts, kept with the runtime for the rest of the
            // process: behaviours reach their scripts through the scripting host, and unused-asset
            // collection counts what scripts hold.
            SetScriptingHost(GetMonoBehaviourScriptingHost());
            SetScriptReferenceMarker(GetScriptingLivenessMarker());
            std::string error;
            MonoManager* manager = StartManagedRuntimeWithAssemblies(host, error);
            if (!manager)
                failure = "describes scripts, but " + error;
            else if (manager->GetImage(0))
                state = 1;
            else
                failure = "describes scripts, but the engine assembly did not load from '" + managed.string() + "'";
        }
    }
    error = failure;
    return state == 1;
}

// Credentials (client secrets, tokens, application keys and signatures) are settings of the
// player's machine, read by the game from services.json; a scene that carries one would ship it.
bool IsCredentialFieldName(std::string name)
{
    if (name.compare(0, 2, "m_") == 0)
        name = name.substr(2);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    static const char* const kNames[] = {"apikey", "appkey", "applicationkey", "secretkey", "privatekey", "signature",
                                         "appsignature", "applicationsignature", "password"};
    for (const char* known : kNames)
        if (name == known)
            return true;
    auto endsWith = [&name](const std::string& tail) {
        return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
    };
    return endsWith("secret") || endsWith("token");
}

void CheckNoBuiltInCredentials(const json& fields, const std::string& path, int depth = 0)
{
    if (!fields.is_object() || depth > 64)
        return;
    for (const auto& member : fields.items())
    {
        const std::string name = path.empty() ? member.key() : path + "." + member.key();
        if (member.value().is_string() && !member.value().get<std::string>().empty() && IsCredentialFieldName(member.key()))
            throw DescriptionError("field '" + name +
                                   "': a credential is never content; it belongs in the player's services.json "
                                   "(the value is not shown)");
        CheckNoBuiltInCredentials(member.value(), name, depth + 1);
    }
}

// A behaviour whose script names a class the assemblies do not hold would be filled without its
// fields and warn in the player's words ("does not match the file name"); the builder names the
// class and the assembly instead, before the behaviour is filled.
void CheckBehaviourScriptClass(const json& fields, const std::map<std::string, size_t>& byName,
                               const std::vector<DescribedObject>& described)
{
    if (!fields.is_object() || !fields.contains("m_Script"))
        return;
    const json& reference = fields["m_Script"];
    if (!reference.is_object() || reference.size() != 1 || !reference.contains("ref") || !reference["ref"].is_string())
        return;
    auto found = byName.find(reference["ref"].get<std::string>());
    if (found == byName.end())
        return;
    const MonoScript* script = dynamic_pptr_cast<MonoScript>(described[found->second].object);
    if (script && script->GetScriptType() == kScriptTypeClassNotFound)
        throw DescriptionError("field 'm_Script': no script class '" + script->GetScriptFullClassName() +
                               "' in assembly '" + script->GetAssemblyName() + "'");
}

// Gives every described behaviour the instance of its script before any behaviour's fields are
// read: a script field holds the referenced behaviour's instance, so a behaviour described after
// the one that refers to it, or two that refer to each other, must have theirs already. A
// reference that names no script of this description, or a script whose class gives no instance,
// is left to the fill, which reports it.
void CreateBehaviourInstances(std::vector<DescribedObject>& described, const std::map<std::string, size_t>& byName)
{
    for (DescribedObject& item : described)
    {
        MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(item.object);
        if (!behaviour || !item.fields->is_object() || !item.fields->contains("m_Script"))
            continue;
        const json& reference = (*item.fields)["m_Script"];
        if (!reference.is_object() || reference.size() != 1 || !reference.contains("ref") || !reference["ref"].is_string())
            continue;
        auto found = byName.find(reference["ref"].get<std::string>());
        if (found == byName.end())
            continue;
        MonoScript* script = dynamic_pptr_cast<MonoScript>(described[found->second].object);
        if (script && script->GetScriptType() >= 0)
            behaviour->SetScript(script);
    }
}

// Slot 1 of the assembly list belongs to the engine's first-pass assembly, and the player loads
// script assemblies only from slot 2 on: a script assembly listed right after the engine's would
// never load. Such a list gets its empty slot 1 back; the note says so, empty when nothing moved.
std::string FillFirstPassAssemblySlot(std::vector<std::string>& names)
{
    if (names.size() < 2 || names[1].empty() || names[1] == "MirelEngine-firstpass.dll")
        return std::string();
    const std::string moved = names[1];
    names.insert(names.begin() + 1, std::string());
    return "slot 1 is kept empty for the engine's first-pass assembly, so '" + moved +
           "' moves to slot 2 (and any names after it one slot on)";
}

void DestroyAll(std::vector<DescribedObject>& objects)
{
    for (DescribedObject& described : objects)
        if (described.object)
        {
            DestroySingleObject(described.object);
            described.object = nullptr;
        }
}
// A fault in a field that a prefab instance's override set is the override's: it names the prefab.
std::string OverrideContext(const PrefabOverrides& overrides, const std::string& objectName, const std::string& fault)
{
    auto found = overrides.find(objectName);
    if (found == overrides.end())
        return std::string();
    for (const std::string& field : found->second.fields)
    {
        const std::string named = "field '" + field;
        if (fault.compare(0, named.size(), named) == 0 && fault.size() > named.size() &&
            (fault[named.size()] == '\'' || fault[named.size()] == '.' || fault[named.size()] == '['))
            return "override of prefab '" + found->second.prefab + "': ";
    }
    return std::string();
}

// The shell's application keys (supported orientations, the loading spinner), copied, not built.
const char* const kApplicationInfoName = "Info.json";
bool IsApplicationInfo(const std::string& inputFolder, const fs::path& path)
{
    return path.lexically_normal() == (fs::path(inputFolder) / kApplicationInfoName).lexically_normal();
}

// Shared pieces ("<name>.include.json") are read by the descriptions that include them, never built alone.
bool IsIncludedPiece(const fs::path& path)
{
    const std::string name = path.filename().string();
    const std::string suffix = ".include.json";
    return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A resource file's description ("*.resources.json"), built only through the description that
// names it in its "resourceFiles".
bool IsResourceFileDescription(const fs::path& path)
{
    const std::string name = path.filename().string();
    const std::string suffix = ".resources.json";
    return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The local ID of the object a resource file's entry names by {"ref": name}.
bool ResourceFileLocalID(const json& reference, const std::map<std::string, int>& localIDs, const std::string& where,
                         int& localID, std::string& error)
{
    if (!reference.is_object() || reference.size() != 1 || !reference.contains("ref") || !reference["ref"].is_string())
        return Refuse(error, where + ": a resource file names its objects as {\"ref\": name}, got " + reference.dump());
    auto found = localIDs.find(reference["ref"].get<std::string>());
    if (found == localIDs.end())
        return Refuse(error, where + ": no object named '" + reference["ref"].get<std::string>() + "' in this description");
    localID = found->second;
    return true;
}
} // namespace

void DataBuilder::InitializeEngineForBuilding()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Descriptions may still use the field names that classes renamed; the renames reach the
        // description reader's registry as the classes register.
        SetTransferNameConversionReceiver(&AddDeclaredFieldRename);
        StartObjectModel();
        RegisterAllJsonFillers();
        RegisterImporter(Shader::GetClassIDStatic(), &ImportShader);
        RegisterImporter(Mesh::GetClassIDStatic(), &ImportMesh);
        RegisterImporter(AnimationClip::GetClassIDStatic(), &ImportAnimationClip);
        RegisterImporter(Animation::GetClassIDStatic(), &ImportAnimation);
        RegisterAudioImporters();
        RegisterTextureImporters();
        RegisterProceduralPackageImporter();
        RegisterFontImporters();
    });
}

void DataBuilder::RegisterImporter(int classID, Importer importer)
{
    Importers()[classID] = importer;
}

void DataBuilder::RegisterImporter(int classID, FieldsImporter importer)
{
    FieldsImporters()[classID] = importer;
}

void DataBuilder::SetManagedDataFolder(const std::string& folder)
{
    m_ManagedDataFolder = folder.empty() ? std::string() : fs::absolute(folder).string();
}

void DataBuilder::SetSharedContentFolder(const std::string& folder)
{
    m_SharedContentFolder = folder.empty() ? std::string() : fs::absolute(folder).string();
}

void DataBuilder::SetEngineAssembly(const std::string& path)
{
    m_EngineAssembly = path.empty() ? std::string() : fs::absolute(path).string();
}

bool DataBuilder::PlaceScriptAssemblies(const std::string& inputFolder)
{
    std::vector<fs::path> assemblies;
    std::error_code error;
    for (fs::directory_iterator it(inputFolder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file() && it->path().extension() == ".dll")
            assemblies.push_back(it->path());
    if (assemblies.empty())
        return true;
    std::sort(assemblies.begin(), assemblies.end());
    if (m_ManagedDataFolder.empty())
    {
        m_Error = inputFolder + ": holds script assemblies, but the builder was given no data folder to place them in";
        return false;
    }
    const fs::path managed = fs::path(m_ManagedDataFolder) / "Managed";
    fs::create_directories(managed, error);
    // An assembly travels with its symbols, which give script log lines and stack traces their
    // files and lines.
    auto place = [&](const fs::path& assembly) {
        std::error_code failed;
        fs::copy_file(assembly, managed / assembly.filename(), fs::copy_options::overwrite_existing, failed);
        if (failed)
        {
            m_Error = (managed / assembly.filename()).string() + ": cannot be written (" + failed.message() + ")";
            return false;
        }
        // Symbols left from an earlier build of the assembly would describe other code.
        const fs::path symbols = assembly.string() + ".mdb";
        if (fs::exists(symbols, failed))
            fs::copy_file(symbols, managed / symbols.filename(), fs::copy_options::overwrite_existing, failed);
        else
            fs::remove(managed / symbols.filename(), failed);
        m_Notes.push_back("placed " + assembly.filename().string() + " in " + managed.string());
        return true;
    };
    for (const fs::path& assembly : assemblies)
        if (!place(assembly))
            return false;
    if (!fs::exists(managed / "MirelEngine.dll", error) && !m_EngineAssembly.empty() &&
        fs::exists(m_EngineAssembly, error) && !place(m_EngineAssembly))
        return false;
    return true;
}

// "resourceFiles": ["<name>.resources.json", ...]: each resource file's description, beside the
// description or else in the shared content folder (as an "include" is found), is built into the
// same output folder first; its output becomes one more external file of this description, and
// the resources it lists join this description's "resources" as references into it. So the
// game's resources are described once and every scene that names them can load them.
bool DataBuilder::AddResourceFiles(const std::string& descriptionPath, json& description, json& externals,
                                   const std::string& outputFolder, std::string& error)
{
    const json& files = description["resourceFiles"];
    if (!files.is_array())
        return Refuse(error, "'resourceFiles' must be an array of resource file descriptions");
    json resources = description.value("resources", json::array());
    if (!resources.is_array())
        return Refuse(error, "'resources' must be an array");
    for (size_t i = 0; i < files.size(); ++i)
    {
        const std::string where = "resourceFiles[" + std::to_string(i) + "]";
        if (!files[i].is_string())
            return Refuse(error, where + ": must be the name of a resource file description");
        const std::string name = files[i].get<std::string>();
        if (!IsResourceFileDescription(name) || fs::path(name).is_absolute() || name.find("..") != std::string::npos)
            return Refuse(error, where + ": '" + name + "' is no resource file description (\"<name>.resources.json\" inside the folder)");
        fs::path path = fs::path(descriptionPath).parent_path() / name;
        std::error_code ignored;
        if (!fs::exists(path, ignored) && !m_SharedContentFolder.empty() && fs::exists(fs::path(m_SharedContentFolder) / name, ignored))
            path = fs::path(m_SharedContentFolder) / name;
        json fileDescription;
        {
            std::ifstream input(path);
            if (!input)
                return Refuse(error, where + ": resource file '" + path.string() + "' cannot be opened");
            try
            {
                input >> fileDescription;
            }
            catch (const json::exception&)
            {
                // Its own build names the fault.
            }
        }
        const std::string keptError = m_Error;
        if (!BuildDescription(path.string(), outputFolder))
        {
            error = where + ": " + m_Error;
            return false;
        }
        m_Error = keptError;
        externals.push_back(fileDescription["output"]);
        const int fileID = int(externals.size());
        for (const json& exported : m_ResourceFileExports)
        {
            json entry = {{"path", exported["path"]}, {"object", {{"file", fileID}, {"pathID", exported["localID"]}}}};
            if (!exported["dependencies"].empty())
            {
                entry["dependencies"] = json::array();
                for (const json& dependency : exported["dependencies"])
                    entry["dependencies"].push_back({{"file", fileID}, {"pathID", dependency}});
            }
            resources.push_back(entry);
        }
    }
    description["resources"] = resources;
    description.erase("resourceFiles");
    return true;
}

bool DataBuilder::BuildDescription(const std::string& descriptionPath, const std::string& outputFolderGiven)
{
    InitializeEngineForBuilding();
    // Starting the managed runtime changes the working folder; the output stays where it was meant.
    const std::string outputFolder = fs::absolute(outputFolderGiven).string();
    const std::string file = descriptionPath;
    auto fail = [&](const std::string& message) {
        m_Error = file + ": " + message;
        return false;
    };

    json description;
    {
        std::ifstream input(descriptionPath);
        if (!input)
            return fail("cannot be opened");
        try
        {
            input >> description;
        }
        catch (const json::exception& error)
        {
            return fail(std::string("is not valid JSON: ") + error.what());
        }
    }
    if (!description.is_object() || !description.contains("output") || !description["output"].is_string())
        return fail("needs a string member 'output' naming the file to write");
    const std::string output = description["output"].get<std::string>();
    if (output.empty() || output.find("..") != std::string::npos || output.front() == '/')
        return fail("'output' must be a plain name inside the output folder, got '" + output + "'");
    for (const auto& member : description.items())
        if (member.key() != "output" && member.key() != "externals" && member.key() != "objects" &&
            member.key() != "resources" && member.key() != "preload" && member.key() != "include" &&
            member.key() != "resourceFiles")
            return fail("unknown member '" + member.key() + "'");

    SerializedFileWriter writer;
    json externals = description.value("externals", json::array());
    if (!externals.is_array())
        return fail("'externals' must be an array");
    const bool resourceFile = IsResourceFileDescription(descriptionPath);
    // A resource file lists its resources for the description that names it; it has no
    // resource manager of its own.
    json resourceFileEntries = json::array();
    if (resourceFile)
    {
        if (description.contains("resourceFiles"))
            return fail("a resource file cannot name resource files of its own");
        if (description.contains("resources"))
        {
            if (!description["resources"].is_array())
                return fail("'resources' must be an array");
            resourceFileEntries = description["resources"];
            description.erase("resources");
        }
    }
    else if (description.contains("resourceFiles"))
    {
        std::string error;
        if (!AddResourceFiles(descriptionPath, description, externals, outputFolder, error))
            return fail(error);
    }
    for (size_t i = 0; i < externals.size(); ++i)
    {
        if (!externals[i].is_string())
            return fail("external reference " + std::to_string(i + 1) + " must be a file name string");
        FileIdentifier reference;
        reference.pathName = externals[i].get<std::string>();
        writer.AddExternalRef(reference);
    }

    json objects = description.value("objects", json::array());
    if (!objects.is_array())
        return fail("'objects' must be an array");
    PrefabOverrides overrides;
    {
        std::string error;
        if (!MergeIncludedObjects(descriptionPath, description, objects, m_SharedContentFolder, error) ||
            !AddResourceContainer(description, objects, error) || !AddPreloadList(description, objects, error))
            return fail(error);
        for (const json& entry : objects)
            if (entry.is_object() && entry.value("class", json()) == "TagManager" && entry.contains("fields"))
                m_TagNumbers.AddTagManagerFields(entry["fields"]);
        if (!m_Names.Empty() && !CheckDescriptionNames(m_Names, description, objects, error))
            return fail(error);
        if (!ExpandNestedObjects(descriptionPath, objects, m_Names.Empty() ? nullptr : &m_Names, m_TagNumbers, overrides, error))
            return fail(error);
    }

    // First pass: every object's name, class and local ID, so that references may point forward.
    std::vector<DescribedObject> described;
    std::map<std::string, size_t> byName;
    std::map<int, size_t> byLocalID;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const json& entry = objects[i];
        DescribedObject item;
        item.name = entry.is_object() && entry.contains("name") && entry["name"].is_string() ? entry["name"].get<std::string>()
                                                                                         : "#" + std::to_string(i);
        if (!entry.is_object())
            return fail("object '" + item.name + "': must be a JSON object");
        for (const auto& member : entry.items())
            if (member.key() != "name" && member.key() != "class" && member.key() != "localID" &&
                member.key() != "fields" && member.key() != "source")
                return fail("object '" + item.name + "': unknown member '" + member.key() + "'");
        if (!entry.contains("class") || !entry["class"].is_string())
            return fail("object '" + item.name + "': needs a string member 'class'");
        item.className = entry["class"].get<std::string>();
        item.classID = Object::StringToClassID(item.className.c_str());
        RTTI* rtti = item.classID >= 0 ? Object::ClassIDToRTTI(item.classID) : nullptr;
        if (!rtti || !rtti->factory)
            return fail(ObjectContext(item) + ": no class of that name can be produced");
        if (!JsonFillers().count(item.classID))
            return fail(ObjectContext(item) + ": the data builder has no JSON filler for this class");
        const json localID = entry.value("localID", json(int(i + 1)));
        if (!localID.is_number_integer() || localID.get<int64_t>() <= 0 || localID.get<int64_t>() > (1 << 27))
            return fail(ObjectContext(item) + ": 'localID' must be a positive integer");
        item.localID = localID.get<int>();
        item.instanceID = kFirstObjectInstanceID + 2 * int(i);
        static const json kNoFields = json::object();
        item.fields = entry.contains("fields") ? &entry["fields"] : &kNoFields;
        if (entry.contains("source") && entry["source"].is_object())
        {
            if (item.classID != Texture2D::GetClassIDStatic())
                return fail(ObjectContext(item) + ": only a Texture2D's 'source' may name a piece to draw");
            item.picture = &entry["source"];
        }
        else if (entry.contains("source"))
        {
            if (!entry["source"].is_string())
                return fail(ObjectContext(item) + ": 'source' must be a file name string, or for a Texture2D "
                                                  "{\"prefab\": name} naming a piece to draw");
            const std::string source = entry["source"].get<std::string>();
            if (source.empty() || source.front() == '/' || source.find("..") != std::string::npos)
                return fail(ObjectContext(item) + ": 'source' must be a path inside the description's folder, got '" +
                            source + "'");
            if (!Importers().count(item.classID))
                return fail(ObjectContext(item) + ": the data builder has no importer for sources of this class");
            item.source = (fs::path(descriptionPath).parent_path() / source).string();
            item.sourceName = source;
        }
        if (byName.count(item.name))
            return fail(ObjectContext(item) + ": the name is used twice");
        if (byLocalID.count(item.localID))
            return fail(ObjectContext(item) + ": local ID " + std::to_string(item.localID) + " is used twice");
        byName[item.name] = described.size();
        byLocalID[item.localID] = described.size();
        described.push_back(item);
    }

    m_ResourceFileExports = json::array();
    if (resourceFile)
    {
        std::map<std::string, int> localIDs;
        for (const DescribedObject& item : described)
            localIDs[item.name] = item.localID;
        for (size_t i = 0; i < resourceFileEntries.size(); ++i)
        {
            const json& entry = resourceFileEntries[i];
            const std::string where = "resources[" + std::to_string(i) + "]";
            std::string error;
            int localID = 0;
            if (!entry.is_object() || !entry.contains("path") || !entry["path"].is_string() || !entry.contains("object"))
                return fail(where + ": needs a string 'path' and a reference 'object'");
            if (!ResourceFileLocalID(entry["object"], localIDs, where + ": 'object'", localID, error))
                return fail(error);
            json exported = {{"path", entry["path"]}, {"localID", localID}, {"dependencies", json::array()}};
            for (const json& dependency : entry.value("dependencies", json::array()))
            {
                int dependencyID = 0;
                if (!ResourceFileLocalID(dependency, localIDs, where + ": 'dependencies'", dependencyID, error))
                    return fail(error);
                exported["dependencies"].push_back(dependencyID);
            }
            m_ResourceFileExports.push_back(exported);
        }
    }

    const bool hasScripts = std::any_of(described.begin(), described.end(), [](const DescribedObject& item) {
        return item.classID == MonoBehaviour::GetClassIDStatic() || item.classID == MonoScript::GetClassIDStatic();
    });
    if (hasScripts)
    {
        std::string error;
        if (m_ManagedDataFolder.empty())
            return fail("describes scripts, but the builder was given no data folder with the managed assemblies");
        if (!StartScriptingForBuilding(m_ManagedDataFolder, error))
            return fail(error);
    }

    ReferenceTablePersistentManager references;
    for (const DescribedObject& item : described)
        references.Add(item.instanceID, 0, item.localID);
    int nextPlaceholder = kFirstExternalPlaceholderID;
    std::map<std::pair<int, int>, int> placeholders;
    // Per placeholder, the class of the object it stands for when its file was built here, else -1.
    std::map<int, int> placeholderClasses;
    // The external a reference names: its number (from 1) or its path as "externals" lists it.
    auto externalNumber = [&](const json& fileValue) -> int {
        if (fileValue.is_number_integer())
        {
            const int64_t fileID = fileValue.get<int64_t>();
            if (fileID < 1 || fileID > int64_t(externals.size()))
                throw DescriptionError("file " + std::to_string(fileID) + " is not one of the " +
                                       std::to_string(externals.size()) + " external references");
            return int(fileID);
        }
        for (size_t i = 0; i < externals.size(); ++i)
            if (externals[i] == fileValue)
                return int(i + 1);
        throw DescriptionError("file " + fileValue.dump() + " is not one of this description's external references");
    };
    JsonReadTransfer::ReferenceResolver resolve = [&](const json& value) -> int {
        if (value.is_null())
            return 0;
        if (value.is_object() && value.size() == 1 && value.contains("ref") && value["ref"].is_string())
        {
            auto found = byName.find(value["ref"].get<std::string>());
            if (found == byName.end())
                throw DescriptionError("no object named '" + value["ref"].get<std::string>() + "' in this description");
            return described[found->second].instanceID;
        }
        const bool byPath = value.is_object() && value.size() == 2 && value.contains("file") && value.contains("pathID") &&
                            (value["file"].is_number_integer() || value["file"].is_string()) && value["pathID"].is_number_integer();
        const bool byOtherName = value.is_object() && value.size() == 2 && value.contains("file") && value.contains("ref") &&
                                 (value["file"].is_number_integer() || value["file"].is_string()) && value["ref"].is_string();
        if (byPath || byOtherName)
        {
            const int fileID = externalNumber(value["file"]);
            const std::string path = externals[size_t(fileID - 1)].get<std::string>();
            auto built = m_BuiltFiles.find(path);
            int64_t pathID = 0;
            if (byOtherName)
            {
                // Only a file written earlier in this build can be named into.
                const std::string name = value["ref"].get<std::string>();
                if (built == m_BuiltFiles.end())
                    throw DescriptionError("no description built before this one writes '" + path + "', so '" + name +
                                           "' cannot be found in it");
                auto named = built->second.localIDByName.find(name);
                if (named == built->second.localIDByName.end())
                    throw DescriptionError("no object named '" + name + "' in '" + path + "'");
                pathID = named->second;
            }
            else
            {
                pathID = value["pathID"].get<int64_t>();
                if (pathID <= 0 || pathID > INT32_MAX)
                    throw DescriptionError("pathID must be a positive 32-bit integer");
                if (built != m_BuiltFiles.end() && !built->second.classIDByLocalID.count(int(pathID)))
                    throw DescriptionError("'" + path + "' holds no object of local ID " + std::to_string(pathID));
            }
            auto key = std::make_pair(fileID, int(pathID));
            auto found = placeholders.find(key);
            if (found != placeholders.end())
                return found->second;
            int id = nextPlaceholder;
            nextPlaceholder += 2;
            placeholders[key] = id;
            placeholderClasses[id] = built != m_BuiltFiles.end() ? built->second.classIDByLocalID[key.second] : -1;
            references.Add(id, key.first, key.second);
            return id;
        }
        throw DescriptionError("a reference is null, {\"ref\": name}, {\"file\": n, \"pathID\": id} or {\"file\": n, \"ref\": name}, got " +
                               value.dump());
    };
    auto unloadedClass = [&](int instanceID) {
        auto found = placeholderClasses.find(instanceID);
        return found != placeholderClasses.end() ? found->second : 0;
    };

    // Second pass: produce every object, so that script fields can hold any of them; then fill
    // the scripts first (a behaviour's fields come from its script's class), give every behaviour
    // its script instance, then fill the rest.
    for (DescribedObject& item : described)
    {
        item.object = Object::Produce(item.classID, item.instanceID, kMemBaseObject, kCreateObjectDefault);
        if (!item.object)
        {
            DestroyAll(described);
            return fail(ObjectContext(item) + ": could not be produced");
        }
        item.object->Reset();
    }
    std::vector<DescribedObject*> fillOrder;
    for (DescribedObject& item : described)
        if (item.classID == MonoScript::GetClassIDStatic())
            fillOrder.push_back(&item);
    for (DescribedObject& item : described)
        if (item.classID != MonoScript::GetClassIDStatic())
            fillOrder.push_back(&item);
    bool instancesCreated = false;
    for (DescribedObject* item : fillOrder)
    {
        if (!instancesCreated && item->classID != MonoScript::GetClassIDStatic())
        {
            CreateBehaviourInstances(described, byName);
            instancesCreated = true;
        }
        try
        {
            auto fieldsImporter = FieldsImporters().find(item->classID);
            if (fieldsImporter != FieldsImporters().end())
            {
                fieldsImporter->second(*item->object, *item->fields, resolve);
                continue;
            }
            if (item->classID == MonoBehaviour::GetClassIDStatic())
            {
                CheckBehaviourScriptClass(*item->fields, byName, described);
                CheckNoBuiltInCredentials(*item->fields, "");
            }
            JsonReadTransfer transfer(*item->fields, resolve);
            transfer.SetUnloadedReferenceClass(unloadedClass);
            JsonFillers()[item->classID](*item->object, transfer);
            transfer.CheckAllFieldsUsed();
            if (!item->source.empty())
            {
                std::string error;
                if (!Importers()[item->classID](*item->object, item->source, error))
                    throw DescriptionError("source '" + item->sourceName + "': " + error);
            }
            if (MonoScript* script = dynamic_pptr_cast<MonoScript>(item->object))
                script->Rebuild();
            else if (MonoManager* manager = dynamic_pptr_cast<MonoManager>(item->object))
            {
                std::string note = FillFirstPassAssemblySlot(manager->GetAssemblyNames());
                if (!note.empty())
                    m_Notes.push_back(file + ": " + ObjectContext(*item) + ": field 'm_AssemblyNames': " + note);
            }
            else if (MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(item->object))
            {
                MonoScript* script = behaviour->GetScript();
                if (script && !behaviour->GetInstance())
                    throw DescriptionError("field 'm_Script': no script class '" + script->GetScriptFullClassName() +
                                           "' in assembly '" + script->GetAssemblyName() + "'");
            }
        }
        catch (const DescriptionError& error)
        {
            DestroyAll(described);
            return fail(ObjectContext(*item) + ": " + OverrideContext(overrides, item->name, error.what()) + error.what());
        }
    }
    // Pictures of pieces are drawn once every mesh, material and texture they show is filled.
    {
        std::vector<Mesh*> otherFilesMeshes;
        std::string meshError;
        auto meshOf = [&](int instanceID) -> Mesh* {
            for (const auto& placeholder : placeholders)
                if (placeholder.second == instanceID)
                {
                    const std::string path = externals[size_t(placeholder.first.first - 1)].get<std::string>();
                    Mesh* mesh = LoadMeshOfFile(path, placeholder.first.second, meshError);
                    if (mesh)
                        otherFilesMeshes.push_back(mesh);
                    return mesh;
                }
            return nullptr;
        };
        std::string error;
        for (DescribedObject& item : described)
            if (item.picture && !DrawPiecePicture(item, described, byName, meshOf, meshError, error))
                break;
        for (Mesh* mesh : otherFilesMeshes)
            DestroySingleObject(mesh);
        if (!error.empty())
        {
            DestroyAll(described);
            return fail(error);
        }
    }
    // A light's flare is the text of a TextAsset in a description of its own: it is read at build
    // time too, so that a bad description stops the build instead of showing no flare.
    for (DescribedObject& item : described)
        if (Light* light = dynamic_pptr_cast<Light>(item.object))
            if (TextAsset* description = dynamic_pptr_cast<TextAsset>(FindObjectInIDMap(light->GetFlareInstanceID())))
            {
                Flare flare;
                std::string error;
                if (!flare.Parse(description->GetScript(), error))
                {
                    std::string name = description->GetName();
                    for (const DescribedObject& other : described)
                        if (other.object == description)
                            name = other.name;
                    DestroyAll(described);
                    return fail(ObjectContext(item) + ": field 'm_Flare': the flare description '" + name + "' " + error);
                }
            }
    BuiltFile builtFile;
    for (DescribedObject& item : described)
    {
        if (!writer.AddObject(*item.object, item.localID))
        {
            DestroyAll(described);
            return fail(ObjectContext(item) + ": could not be written");
        }
        builtFile.localIDByName[item.name] = item.localID;
        builtFile.classIDByLocalID[item.localID] = item.classID;
    }
    DestroyAll(described);

    std::error_code ignored;
    fs::create_directories(outputFolder, ignored);
    const std::string outputPath = (fs::path(outputFolder) / output).string();
    if (!writer.WriteToFile(outputPath))
        return fail("could not write '" + outputPath + "'");
    m_Written.push_back(outputPath);
    m_BuiltFiles[output] = std::move(builtFile);
    m_DescriptionOfOutput[output] = fs::absolute(descriptionPath).string();
    return true;
}


bool DataBuilder::BuildFolder(const std::string& inputFolderGiven, const std::string& outputFolder)
{
    const std::string inputFolder = fs::absolute(inputFolderGiven).string();
    // Without a shared content folder the folder being built is its own: a piece that is not
    // beside its description (a scene under Scenes/ including one at the top) is found there.
    const bool ownShared = m_SharedContentFolder.empty();
    if (ownShared)
        m_SharedContentFolder = inputFolder;
    const bool built = BuildFolderContents(inputFolder, outputFolder);
    if (ownShared)
        m_SharedContentFolder.clear();
    return built;
}

namespace
{
// The files a description names objects of by name ({"file": path, "ref": name}), anywhere in it.
void CollectFilesNamedInto(const json& value, std::set<std::string>& files)
{
    if (value.is_object())
    {
        if (value.size() == 2 && value.contains("ref") && value.contains("file") && value["file"].is_string())
            files.insert(value["file"].get<std::string>());
        for (const auto& member : value)
            CollectFilesNamedInto(member, files);
    }
    else if (value.is_array())
        for (const json& element : value)
            CollectFilesNamedInto(element, files);
}

json ReadDescriptionQuietly(const fs::path& path)
{
    std::ifstream input(path);
    json description;
    try
    {
        if (input)
            input >> description;
    }
    catch (const json::exception&)
    {
        // The build of the description names the fault.
    }
    return description;
}

// Sorted order, except that a description naming objects of another file by name comes after the
// description that writes that file (itself or as one of its resource files).
std::vector<std::string> OrderByNamedFiles(const std::vector<std::string>& sorted, const std::string& sharedFolder)
{
    std::vector<std::set<std::string>> produces(sorted.size()), needs(sorted.size());
    std::set<std::string> producedHere;
    for (size_t i = 0; i < sorted.size(); ++i)
    {
        const json description = ReadDescriptionQuietly(sorted[i]);
        if (!description.is_object())
            continue;
        if (description.contains("output") && description["output"].is_string())
            produces[i].insert(description["output"].get<std::string>());
        for (const json& name : description.value("resourceFiles", json::array()))
            if (name.is_string())
            {
                fs::path path = fs::path(sorted[i]).parent_path() / name.get<std::string>();
                std::error_code ignored;
                if (!fs::exists(path, ignored) && !sharedFolder.empty())
                    path = fs::path(sharedFolder) / name.get<std::string>();
                const json file = ReadDescriptionQuietly(path);
                if (file.is_object() && file.contains("output") && file["output"].is_string())
                    produces[i].insert(file["output"].get<std::string>());
            }
        CollectFilesNamedInto(description, needs[i]);
        // The pieces it includes name files for it as well (the play scene keeps all its objects
        // in one).
        const json includes = description.contains("include") && description["include"].is_string()
                                  ? json::array({description["include"]})
                                  : description.value("include", json::array());
        if (includes.is_array())
            for (const json& name : includes)
                if (name.is_string())
                {
                    fs::path path = fs::path(sorted[i]).parent_path() / name.get<std::string>();
                    std::error_code ignored;
                    if (!fs::exists(path, ignored) && !sharedFolder.empty())
                        path = fs::path(sharedFolder) / name.get<std::string>();
                    CollectFilesNamedInto(ReadDescriptionQuietly(path), needs[i]);
                }
        producedHere.insert(produces[i].begin(), produces[i].end());
    }
    std::vector<std::string> ordered;
    std::vector<bool> placed(sorted.size(), false);
    std::set<std::string> done;
    while (ordered.size() < sorted.size())
    {
        size_t next = sorted.size();
        for (size_t i = 0; i < sorted.size() && next == sorted.size(); ++i)
        {
            if (placed[i])
                continue;
            bool ready = true;
            for (const std::string& needed : needs[i])
                if (producedHere.count(needed) && !done.count(needed) && !produces[i].count(needed))
                    ready = false;
            if (ready)
                next = i;
        }
        // Descriptions naming into each other: the sorted order, whose build names the reference.
        if (next == sorted.size())
            next = size_t(std::find(placed.begin(), placed.end(), false) - placed.begin());
        placed[next] = true;
        ordered.push_back(sorted[next]);
        done.insert(produces[next].begin(), produces[next].end());
    }
    return ordered;
}
} // namespace

bool DataBuilder::BuildFolderContents(const std::string& inputFolder, const std::string& outputFolder)
{
    std::vector<std::string> descriptions;
    std::error_code error;
    for (fs::recursive_directory_iterator it(inputFolder, error), end; !error && it != end; it.increment(error))
    {
        // Examples are scenes of their own, each built into a data folder of its own.
        if (it->is_directory() && it->path().filename() == "Examples")
            it.disable_recursion_pending();
        else if (it->is_regular_file() && it->path().extension() == ".json" && !IsIncludedPiece(it->path()) &&
                 !IsResourceFileDescription(it->path()) && !IsPrefabDescription(it->path().filename().string()) && it->path().filename() != NamesTable::kFileName &&
                 !IsApplicationInfo(inputFolder, it->path()))
            descriptions.push_back(it->path().string());
    }
    if (error)
    {
        m_Error = inputFolder + ": cannot be read (" + error.message() + ")";
        return false;
    }
    if (descriptions.empty())
    {
        m_Error = inputFolder + ": holds no descriptions (*.json)";
        return false;
    }
    std::sort(descriptions.begin(), descriptions.end());
    if (!ReadFolderNames(inputFolder, descriptions) || !PlaceScriptAssemblies(inputFolder))
        return false;
    descriptions = OrderByNamedFiles(descriptions, m_SharedContentFolder);
    for (const std::string& description : descriptions)
        if (!BuildDescription(description, outputFolder))
            return false;
    if (!BuildSplashImages(inputFolder, outputFolder, m_Error))
        return false;
    // The application's Info.json is read by the shell as it is.
    const fs::path info = fs::path(inputFolder) / kApplicationInfoName;
    if (fs::is_regular_file(info, error))
    {
        fs::create_directories(outputFolder, error);
        fs::copy_file(info, fs::path(outputFolder) / kApplicationInfoName, fs::copy_options::overwrite_existing, error);
        if (error)
        {
            m_Error = info.string() + ": cannot be copied to " + outputFolder + " (" + error.message() + ")";
            return false;
        }
    }
    return true;
}

// The names table at the top of the folder, and the tag and layer names of the folder's tag
// manager (in whichever description or included piece it is), so that a level's nested objects
// can name the tags and layers that mainData defines.
bool DataBuilder::ReadFolderNames(const std::string& inputFolder, const std::vector<std::string>& descriptions)
{
    m_Names = NamesTable();
    m_TagNumbers = TagAndLayerNumbers();
    const fs::path tablePath = fs::path(inputFolder) / NamesTable::kFileName;
    std::error_code ignored;
    if (fs::exists(tablePath, ignored) && !m_Names.Read(tablePath.string(), m_Error))
        return false;
    for (const std::string& path : descriptions)
    {
        json description;
        std::ifstream input(path);
        try
        {
            input >> description;
        }
        catch (const json::exception&)
        {
            continue; // the build of this description reports it
        }
        if (!description.is_object())
            continue;
        json objects = description.value("objects", json::array());
        std::string error;
        if (!objects.is_array() || !MergeIncludedObjects(path, description, objects, m_SharedContentFolder, error))
            continue;
        for (const json& entry : objects)
            if (entry.is_object() && entry.value("class", json()) == "TagManager" && entry.contains("fields"))
                m_TagNumbers.AddTagManagerFields(entry["fields"]);
    }
    return true;
}

// The description that writes a file that a reference of this build names: one built earlier in
// this run, else one at the top of the shared content folder (the engine's built-in resources,
// referred to as "Library/<output>").
std::string DataBuilder::DescriptionWriting(const std::string& externalPath) const
{
    const std::string name = fs::path(externalPath).filename().string();
    auto built = m_DescriptionOfOutput.find(name);
    if (built != m_DescriptionOfOutput.end())
        return built->second;
    std::error_code ignored;
    if (m_SharedContentFolder.empty() || !fs::is_directory(m_SharedContentFolder, ignored))
        return std::string();
    std::vector<std::string> candidates;
    for (const auto& entry : fs::directory_iterator(m_SharedContentFolder, ignored))
        if (entry.path().extension() == ".json" && !IsIncludedPiece(entry.path()))
            candidates.push_back(entry.path().string());
    std::sort(candidates.begin(), candidates.end());
    for (const std::string& candidate : candidates)
    {
        const json description = ReadDescriptionQuietly(candidate);
        if (description.is_object() && description.value("output", json()) == name)
            return candidate;
    }
    return std::string();
}

// A mesh of another file, read again from its description's source into a mesh owned by the
// caller; null when the file's description or the mesh's source is not found.
Mesh* DataBuilder::LoadMeshOfFile(const std::string& externalPath, int localID, std::string& error) const
{
    const std::string descriptionPath = DescriptionWriting(externalPath);
    if (descriptionPath.empty())
    {
        error = "no description of this build or of the shared content writes '" + externalPath + "'";
        return nullptr;
    }
    const json description = ReadDescriptionQuietly(descriptionPath);
    for (const json& entry : description.value("objects", json::array()))
    {
        if (!entry.is_object() || entry.value("localID", json()) != json(localID))
            continue;
        if (entry.value("class", json()) != "Mesh" || !entry.contains("source") || !entry["source"].is_string())
        {
            error = "object " + std::to_string(localID) + " of '" + externalPath + "' is not a mesh read from a source";
            return nullptr;
        }
        const std::string source = entry["source"].get<std::string>();
        if (source.find("..") != std::string::npos || source.empty() || source.front() == '/')
        {
            error = "mesh " + std::to_string(localID) + " of '" + externalPath + "' names a source outside its folder";
            return nullptr;
        }
        Mesh* mesh = static_cast<Mesh*>(ProduceObjectOfClass<Mesh>(kMemBaseObject, kCreateObjectDefault));
        mesh->Reset();
        std::string importError;
        if (!ImportMesh(*mesh, (fs::path(descriptionPath).parent_path() / source).string(), importError))
        {
            DestroySingleObject(mesh);
            error = "mesh " + std::to_string(localID) + " of '" + externalPath + "': " + importError;
            return nullptr;
        }
        return mesh;
    }
    error = "'" + externalPath + "' holds no object of local ID " + std::to_string(localID);
    return nullptr;
}
