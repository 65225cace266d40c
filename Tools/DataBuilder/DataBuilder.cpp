#include "Tools/DataBuilder/DataBuilder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Registration/ClassListIncludes.h"
#include "Runtime/Serialize/ReferenceTablePersistentManager.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/TransferFunctionTable.h"
#include "Runtime/Utilities/Thread.h"
#include "Runtime/Utilities/Word.h"
#include "Tools/DataBuilder/JsonReadTransfer.h"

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
        int id = int(i + 1);
        if (entry.is_object() && entry.contains("localID") && entry["localID"].is_number_integer())
            id = entry["localID"].get<int>();
        if (id == localID)
            return true;
    }
    return false;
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
    Object* object = nullptr;
};

std::string ObjectContext(const DescribedObject& described)
{
    return "object '" + described.name + "' (" + described.className + ")";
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
} // namespace

void DataBuilder::InitializeEngineForBuilding()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Thread::InitializeMainThreadID();
        RegisterAllClasses();
        InitializeAllClasses();
        CreateMessageHandlers();
        InitializeGameManagerTable();
        CallPostInitializeClassCallbacks();
        BuildMessageHandlerTables();
        RegisterAllJsonFillers();
    });
}

bool DataBuilder::BuildDescription(const std::string& descriptionPath, const std::string& outputFolder)
{
    InitializeEngineForBuilding();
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
            member.key() != "resources" && member.key() != "preload")
            return fail("unknown member '" + member.key() + "'");

    SerializedFileWriter writer;
    const json externals = description.value("externals", json::array());
    if (!externals.is_array())
        return fail("'externals' must be an array");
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
    {
        std::string error;
        if (!AddResourceContainer(description, objects, error) || !AddPreloadList(description, objects, error))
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
            if (member.key() != "name" && member.key() != "class" && member.key() != "localID" && member.key() != "fields")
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
        if (byName.count(item.name))
            return fail(ObjectContext(item) + ": the name is used twice");
        if (byLocalID.count(item.localID))
            return fail(ObjectContext(item) + ": local ID " + std::to_string(item.localID) + " is used twice");
        byName[item.name] = described.size();
        byLocalID[item.localID] = described.size();
        described.push_back(item);
    }

    ReferenceTablePersistentManager references;
    for (const DescribedObject& item : described)
        references.Add(item.instanceID, 0, item.localID);
    int nextPlaceholder = kFirstExternalPlaceholderID;
    std::map<std::pair<int, int>, int> placeholders;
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
        if (value.is_object() && value.size() == 2 && value.contains("file") && value.contains("pathID") &&
            value["file"].is_number_integer() && value["pathID"].is_number_integer())
        {
            int64_t fileID = value["file"].get<int64_t>();
            int64_t pathID = value["pathID"].get<int64_t>();
            if (fileID < 1 || fileID > int64_t(externals.size()))
                throw DescriptionError("file " + std::to_string(fileID) + " is not one of the " +
                                       std::to_string(externals.size()) + " external references");
            if (pathID <= 0 || pathID > INT32_MAX)
                throw DescriptionError("pathID must be a positive 32-bit integer");
            auto key = std::make_pair(int(fileID), int(pathID));
            auto found = placeholders.find(key);
            if (found != placeholders.end())
                return found->second;
            int id = nextPlaceholder;
            nextPlaceholder += 2;
            placeholders[key] = id;
            references.Add(id, key.first, key.second);
            return id;
        }
        throw DescriptionError("a reference is null, {\"ref\": name} or {\"file\": n, \"pathID\": id}, got " + value.dump());
    };

    // Second pass: produce, fill and write.
    for (DescribedObject& item : described)
    {
        item.object = Object::Produce(item.classID, item.instanceID, kMemBaseObject, kCreateObjectDefault);
        if (!item.object)
        {
            DestroyAll(described);
            return fail(ObjectContext(item) + ": could not be produced");
        }
        item.object->Reset();
        try
        {
            JsonReadTransfer transfer(*item.fields, resolve);
            JsonFillers()[item.classID](*item.object, transfer);
            transfer.CheckAllFieldsUsed();
        }
        catch (const DescriptionError& error)
        {
            DestroyAll(described);
            return fail(ObjectContext(item) + ": " + error.what());
        }
    }
    for (DescribedObject& item : described)
        if (!writer.AddObject(*item.object, item.localID))
        {
            DestroyAll(described);
            return fail(ObjectContext(item) + ": could not be written");
        }
    DestroyAll(described);

    std::error_code ignored;
    fs::create_directories(outputFolder, ignored);
    const std::string outputPath = (fs::path(outputFolder) / output).string();
    if (!writer.WriteToFile(outputPath))
        return fail("could not write '" + outputPath + "'");
    m_Written.push_back(outputPath);
    return true;
}

bool DataBuilder::BuildFolder(const std::string& inputFolder, const std::string& outputFolder)
{
    std::vector<std::string> descriptions;
    std::error_code error;
    for (fs::recursive_directory_iterator it(inputFolder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file() && it->path().extension() == ".json")
            descriptions.push_back(it->path().string());
    if (error)
    {
        m_Error = inputFolder + ": cannot be read (" + error.message() + ")";
        return false;
    }
    std::sort(descriptions.begin(), descriptions.end());
    for (const std::string& description : descriptions)
        if (!BuildDescription(description, outputFolder))
            return false;
    return true;
}
