// Builds serialized files from JSON descriptions: each description names an output file, its
// external references and its objects (class name, local ID, field values). Objects are produced
// through the class registry, filled by the JSON read visitor over their own transfer functions,
// and written with the engine's serialized-file writer.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Tools/DataBuilder/DescriptionNames.h"
#include "Tools/DataBuilder/JsonReadTransfer.h"
#include "Tools/NamesTable/NamesTable.h"

class Mesh;
class Object;

class DataBuilder
{
public:
    // Fills an object of one class from a source file that its description names ("source",
    // relative to the description's folder), after its JSON fields; false with `error` set to the
    // reason (the file's own message and line where it has one).
    typedef bool (*Importer)(Object& object, const std::string& sourcePath, std::string& error);
    static void RegisterImporter(int classID, Importer importer);
    // Fills an object of one class from its description's fields in place of the generic filler
    // (for classes whose description is not their stored form); throws a DescriptionError.
    typedef void (*FieldsImporter)(Object& object, const nlohmann::json& fields, const JsonReadTransfer::ReferenceResolver& resolve);
    static void RegisterImporter(int classID, FieldsImporter importer);

    // Starts the object model once (class registry, managers, transfer table).
    static void InitializeEngineForBuilding();

    // Builds one description into outputFolder. False with Error() set to
    // "<file>: object '<name>' (<class>): field '<path>': <reason>" (the parts that apply).
    bool BuildDescription(const std::string& descriptionPath, const std::string& outputFolder);
    // Builds every *.json under inputFolder (sorted by path) into outputFolder; stops at the first
    // error. A folder without descriptions is an error. The folder's names table (names.json at
    // its top) and prefab descriptions (*.prefab.json) are read by the descriptions, never built;
    // with a table, every description is checked against it.
    bool BuildFolder(const std::string& inputFolder, const std::string& outputFolder);

    // The folder whose Managed/ holds the assemblies that descriptions with scripts need. Script
    // assemblies (*.dll, with their .mdb symbols) lying in the input folder itself are copied into
    // it first, with the engine assembly when Managed/ has none.
    void SetManagedDataFolder(const std::string& folder);
    // Where an "include" that is not beside its description is looked for (the engine's Content/).
    void SetSharedContentFolder(const std::string& folder);
    // The engine assembly (MirelEngine.dll) that a data folder receiving script assemblies gets.
    void SetEngineAssembly(const std::string& path);

    const std::string& Error() const { return m_Error; }
    const std::vector<std::string>& WrittenFiles() const { return m_Written; }
    // What the builder mended in a description as it built it ("<file>: object ...: what changed").
    const std::vector<std::string>& Notes() const { return m_Notes; }

private:
    bool BuildFolderContents(const std::string& inputFolder, const std::string& outputFolder);
    bool PlaceScriptAssemblies(const std::string& inputFolder);
    bool ReadFolderNames(const std::string& inputFolder, const std::vector<std::string>& descriptions);
    std::string DescriptionWriting(const std::string& externalPath) const;
    Mesh* LoadMeshOfFile(const std::string& externalPath, int localID, std::string& error) const;
    bool AddResourceFiles(const std::string& descriptionPath, nlohmann::json& description, nlohmann::json& externals,
                          const std::string& outputFolder, std::string& error);

    // The objects of every file this builder wrote, for references into them from descriptions
    // built later: by name, and each object's class.
    struct BuiltFile
    {
        std::map<std::string, int> localIDByName;
        std::map<int, int> classIDByLocalID;
    };
    std::map<std::string, BuiltFile> m_BuiltFiles;
    // The description (absolute path) of every file written so far, by output name.
    std::map<std::string, std::string> m_DescriptionOfOutput;

    std::string m_Error;
    std::string m_ManagedDataFolder;
    std::string m_SharedContentFolder;
    std::string m_EngineAssembly;
    std::vector<std::string> m_Written;
    std::vector<std::string> m_Notes;
    // What the last resource file built lists: [{"path", "localID", "dependencies": [local IDs]}].
    nlohmann::json m_ResourceFileExports;
    NamesTable m_Names;              // empty when the folder has no names table
    TagAndLayerNumbers m_TagNumbers; // of the folder's tag manager, for nested objects' tags and layers
};
