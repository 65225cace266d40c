/*
 * Turns the nested game objects of a description, and the prefabs they place, into a flat list of
 * GameObject, Transform and component entries that refer to each other by name.
 * ExpandNestedObjects sets the plain entries aside and reserves their names, then has one Expander
 * flatten each nested tree. Where a node places a prefab, the file is read, the prefabs inside it
 * are resolved, and overrides are written into the tree along with '$' markers. Flattening turns
 * those markers into override records under the final object names. Faults are thrown as
 * NestedFault and come back as an error text.
 */
#include "Tools/DataBuilder/NestedDescriptions.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Tools/DataBuilder/DescriptionNames.h"
#include "Tools/NamesTable/NamesTable.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace
{
// Prefabs may hold prefabs; deeper than this is taken for a prefab that holds itself.
const int kMaxPrefabDepth = 16;

// Markers that the prefab step leaves on a node for the flattening step; never written.
const char kLocalRoot[] = "$localRoot";
// The GameObject and Transform markers are separate because one node stands for both objects, and
// their records go under different names.
const char kGameObjectOverrides[] = "$gameObjectOverrides";
const char kTransformOverrides[] = "$transformOverrides";
const char kComponentOverrides[] = "$overrides";

// A nested game object's members that stand for GameObject fields.
const char* const kMemberFields[][2] = {{"active", "m_IsActive"}, {"tag", "m_Tag"}, {"layer", "m_Layer"}};

// Carries a message out of the recursion in one jump; ExpandNestedObjects catches it, so it does
// not leave this code.
struct NestedFault
{
    std::string message;
};

[[noreturn]] void Fault(const std::string& message)
{
    throw NestedFault{message};
}

// The three characters have a meaning in generated names: '/' joins parent and child, ':' sets off
// the component, and '#' numbers duplicates. A name that held one could be taken for another
// object's path.
bool IsPlainName(const std::string& name)
{
    return !name.empty() && name.find_first_of("/:#") == std::string::npos;
}

void CheckMembers(const json& node, const std::string& where, std::initializer_list<const char*> allowed)
{
    for (const auto& member : node.items())
    {
        // Markers are already on the node when Flatten checks a resolved prefab, so they must not
        // count as unknown members.
        if (!member.key().empty() && member.key()[0] == '$')
            continue;
        bool known = false;
        for (const char* name : allowed)
            known = known || member.key() == name;
        if (!known)
            Fault(where + ": unknown member '" + member.key() + "'");
    }
}

const json& FieldsMember(const json& node, const char* member, const std::string& where)
{
    // The shared empty object outlives the call, so a reference to it can be returned when the
    // member is absent.
    static const json kNone = json::object();
    if (!node.contains(member))
        return kNone;
    if (!node[member].is_object())
        Fault(where + ": member '" + member + "' must be an object of fields");
    return node[member];
}

// Records which fields an override set on the object, under the marker member.
void MarkOverride(json& holder, const char* marker, const std::string& prefab, const json& fields)
{
    // Marking the same holder again adds to the field list but replaces the prefab name. An outer
    // prefab's overrides are applied after those of the prefabs it holds, so the outermost
    // instance that touched the holder is the one named.
    json& mark = holder[marker];
    mark["prefab"] = prefab;
    for (const auto& field : fields.items())
        mark["fields"].push_back(field.key());
}

// Holds what one description needs while its trees are flattened: the growing flat list, the names
// already given out, and a stack of the prefab instances being placed. The table, the numbers and
// the override map are kept by pointer or reference and must outlive it.
class Expander
{
public:
    Expander(const std::string& descriptionPath, const NamesTable* table, const TagAndLayerNumbers& numbers,
             PrefabOverrides& overrides)
        : m_Folder(fs::path(descriptionPath).parent_path()), m_Table(table), m_Numbers(numbers), m_Overrides(overrides)
    {
    }

    // Has to be called for all plain entries before the first Flatten, so that generated names
    // give way to theirs: with a plain 'Door' present, a nested 'Door' becomes 'Door#2'.
    void ReserveName(const std::string& name) { m_Used.insert(name); }
    std::vector<json>& Flat() { return m_Flat; }

    // Appends the flat objects of one node below the parent; returns the name of its Transform.
    std::string Flatten(json node, const std::string& parentPath, const std::string& parentTransform, int depth)
    {
        // Resolved before anything else is looked at, so the rest of the method sees an ordinary
        // nested node whether it came from a prefab or not.
        if (node.is_object() && node.contains("prefab"))
            node = ResolveInstance(node, parentPath, depth);
        // Built before the node is checked, so it falls back to '?' when there is no usable name
        // to report.
        const std::string where = "object '" + (parentPath.empty() ? std::string() : parentPath + "/") +
                                  (node.is_object() && node.contains("gameObject") && node["gameObject"].is_string()
                                       ? node["gameObject"].get<std::string>()
                                       : std::string("?")) + "'";
        if (!node.is_object() || !node.contains("gameObject") || !node["gameObject"].is_string() ||
            !IsPlainName(node["gameObject"].get<std::string>()))
            Fault(where + ": a nested game object needs a 'gameObject' name without '/', ':' or '#'");
        CheckMembers(node, where, {"gameObject", "tag", "layer", "active", "fields", "transform", "components", "children"});
        const std::string name = node["gameObject"].get<std::string>();
        // The second 'Lamp' below 'Room' becomes 'Room/Lamp#2', and since children build on this
        // path, its whole subtree gets distinct names too.
        const std::string path = Unique(parentPath.empty() ? name : parentPath + "/" + name);
        const std::string at = "object '" + path + "'";
        // Pushed once the final path is known and before any field is rewritten. It stays on the
        // stack while the components and children are handled, because their references start with
        // the prefab's root name as well.
        if (node.contains(kLocalRoot))
            m_Rewrites.push_back({node[kLocalRoot].get<std::string>(), path});

        // The description's own references are moved first; the builder's links already name
        // the objects where they are.
        json gameObjectFields = Rewritten(FieldsMember(node, "fields", at));
        for (const char* fixed : {"m_Name", "m_Component"})
            if (gameObjectFields.contains(fixed))
                Fault(at + ": field '" + fixed + "' is made by the builder from the nested description");
        gameObjectFields["m_Name"] = name;
        for (const auto& pair : kMemberFields)
            if (node.contains(pair[0]) && gameObjectFields.contains(pair[1]))
                Fault(at + ": member '" + pair[0] + "' and field '" + pair[1] + "' say the same; give one");
        // Active unless described otherwise, as an object made in a scene is.
        if (node.contains("active") && !node["active"].is_boolean())
            Fault(at + ": member 'active' must be true or false");
        // An explicit m_IsActive field wins here; giving both it and the 'active' member has
        // already been refused above.
        if (!gameObjectFields.contains("m_IsActive"))
            gameObjectFields["m_IsActive"] = node.value("active", true);
        if (node.contains("tag"))
            gameObjectFields["m_Tag"] = Number(node["tag"], at, "tag", "Tags");
        if (node.contains("layer"))
            gameObjectFields["m_Layer"] = Number(node["layer"], at, "layer", "Layers");

        const std::string transformName = path + ":Transform";
        // The Transform is the first entry of the component list; the others follow in the order
        // of the 'components' member.
        json components = json::array({{{"first", Object::StringToClassID("Transform")}, {"second", {{"ref", transformName}}}}});
        // Both places are taken now and filled in later, when the component and child lists are
        // complete, so the two entries come before their components and children in the list. They
        // are kept as indexes because adding entries can move the vector's storage.
        const size_t gameObjectAt = m_Flat.size();
        m_Flat.push_back(json());
        const size_t transformAt = m_Flat.size();
        m_Flat.push_back(json());
        Record(path, node, kGameObjectOverrides);
        Record(transformName, node, kTransformOverrides);

        if (node.contains("components"))
        {
            if (!node["components"].is_array())
                Fault(at + ": member 'components' must be an array");
            std::set<std::string> componentNames;
            for (size_t i = 0; i < node["components"].size(); ++i)
            {
                const json& component = node["components"][i];
                const std::string cwhere = at + ": components[" + std::to_string(i) + "]";
                if (!component.is_object() || !component.contains("class") || !component["class"].is_string())
                    Fault(cwhere + ": needs a string member 'class'");
                CheckMembers(component, cwhere, {"class", "name", "fields", "source"});
                const std::string className = component["class"].get<std::string>();
                const int classID = Object::StringToClassID(className.c_str());
                // A negative class ID means the name is unknown. GameObject and Transform are
                // refused because each node already makes one of both.
                if (classID < 0 || className == "Transform" || className == "GameObject")
                    Fault(cwhere + ": '" + className + "' is no component class (the Transform is the 'transform' member)");
                std::string label = className;
                if (component.contains("name"))
                {
                    if (!component["name"].is_string() || !IsPlainName(component["name"].get<std::string>()))
                        Fault(cwhere + ": 'name' must be a name without '/', ':' or '#'");
                    label = component["name"].get<std::string>();
                }
                // Two unnamed components of one class on 'Room' become 'Room:Light' and
                // 'Room:Light#2'.
                const std::string componentName = Unique(path + ":" + label);
                json fields = Rewritten(FieldsMember(component, "fields", cwhere));
                // Set after the description's fields were copied and rewritten, so the link holds
                // the object's final path and replaces a value given there.
                fields["m_GameObject"] = {{"ref", path}};
                json entry = {{"name", componentName}, {"class", className}, {"fields", fields}};
                if (component.contains("source"))
                    entry["source"] = component["source"];
                m_Flat.push_back(entry);
                Record(componentName, component, kComponentOverrides);
                components.push_back({{"first", classID}, {"second", {{"ref", componentName}}}});
            }
        }
        gameObjectFields["m_Component"] = components;
        m_Flat[gameObjectAt] = {{"name", path}, {"class", "GameObject"}, {"fields", gameObjectFields}};

        // Fields that the nesting decides are refused, so that a description cannot contradict the
        // tree it is written in.
        json transformFields = FieldsMember(node, "transform", at);
        for (const char* fixed : {"m_GameObject", "m_Father", "m_Children"})
            if (transformFields.contains(fixed))
                Fault(at + ": transform field '" + fixed + "' is made by the builder from the nesting");
        transformFields = Rewritten(transformFields);
        transformFields["m_GameObject"] = {{"ref", path}};
        // A root has no parent name and gets a JSON null as its father.
        transformFields["m_Father"] = parentTransform.empty() ? json() : json({{"ref", parentTransform}});
        json children = json::array();
        if (node.contains("children"))
        {
            if (!node["children"].is_array())
                Fault(at + ": member 'children' must be an array");
            // Recursing gives the child's Transform name, which links parent and child in both
            // directions. The depth is passed on unchanged because it counts prefabs inside
            // prefabs, not levels of the tree.
            for (const json& child : node["children"])
                children.push_back({{"ref", Flatten(child, path, transformName, depth)}});
        }
        transformFields["m_Children"] = children;
        m_Flat[transformAt] = {{"name", transformName}, {"class", "Transform"}, {"fields", transformFields}};
        // Matches the push above under the same condition, so siblings that follow see the
        // enclosing prefab's rewrite again. A fault skips this, but then the whole expander is
        // given up.
        if (node.contains(kLocalRoot))
            m_Rewrites.pop_back();
        return transformName;
    }

private:
    // With localRoot 'Lamp' and path 'Room/Lamp#2', the reference 'Lamp/Bulb:Light' becomes
    // 'Room/Lamp#2/Bulb:Light'.
    struct Rewrite
    {
        std::string localRoot; // the prefab root's name, as the prefab's own references start
        std::string path;      // where the instance's root is
    };

    // Counting starts at 2, since the first holder keeps the bare name: if 'Door' and 'Door#2' are
    // taken, the next is 'Door#3'. The result is reserved at once.
    std::string Unique(const std::string& name)
    {
        std::string unique = name;
        for (int n = 2; m_Used.count(unique); ++n)
            unique = name + "#" + std::to_string(n);
        m_Used.insert(unique);
        return unique;
    }

    // Turns a tag or layer name into its number. The names table is asked first, if there is one,
    // and then the tag manager's numbers, where a negative result means that the name is missing.
    int Number(const json& value, const std::string& at, const char* member, const char* group)
    {
        if (!value.is_string() || value.get<std::string>().empty())
            Fault(at + ": member '" + member + "' must be a " + member + " name");
        const std::string name = value.get<std::string>();
        if (m_Table && !m_Table->Holds(group, name))
            Fault(at + ": member '" + member + "': " + member + " '" + name + "' is not in the names table's " + group +
                  " group (" + m_Table->Path() + ")");
        const int number = std::string(member) == "tag" ? m_Numbers.TagNumber(name) : m_Numbers.LayerIndex(name);
        if (number < 0)
            Fault(at + ": member '" + member + "': no " + member + " is named '" + name + "' in the tag manager");
        return number;
    }

    // Moves a marker's content into the override map under the object's final name, which is not
    // known until flattening. Objects without a marker get no record.
    void Record(const std::string& objectName, const json& holder, const char* marker)
    {
        if (!holder.contains(marker))
            return;
        PrefabOverrideFields& record = m_Overrides[objectName];
        record.prefab = holder[marker]["prefab"].get<std::string>();
        for (const json& field : holder[marker]["fields"])
            record.fields.insert(field.get<std::string>());
    }

    // References of the innermost prefab being placed that point into the prefab are moved to
    // where its instance is.
    json Rewritten(const json& value) const
    {
        if (m_Rewrites.empty())
            return value;
        const Rewrite& rewrite = m_Rewrites.back();
        // Only an object whose single member is a string 'ref' counts as a reference; an object
        // with further members is searched like other data.
        if (value.is_object() && value.size() == 1 && value.contains("ref") && value["ref"].is_string())
        {
            const std::string target = value["ref"].get<std::string>();
            const std::string& root = rewrite.localRoot;
            // The root name must be followed by the end, '/' or ':', so that with root 'Lamp' the
            // target 'Lampshade/Bulb' is left alone. Once the prefix matches, the target is at
            // least as long as the root, which keeps the index valid.
            if (target.compare(0, root.size(), root) == 0 &&
                (target.size() == root.size() || target[root.size()] == '/' || target[root.size()] == ':'))
                return {{"ref", rewrite.path + target.substr(root.size())}};
            return value;
        }
        if (value.is_object() || value.is_array())
        {
            json copy = value;
            for (auto& element : copy)
                element = Rewritten(element);
            return copy;
        }
        return value;
    }

    json ReadPrefab(const std::string& file, const std::string& where)
    {
        // The test looks at the text alone, so '..' is refused even inside a file name. The folder
        // is that of the outer description, also for a prefab named by another prefab.
        if (file.empty() || file.front() == '/' || file.find("..") != std::string::npos)
            Fault(where + ": 'prefab' must be a path inside the description's folder, got '" + file + "'");
        std::ifstream input(m_Folder / file);
        if (!input)
            Fault(where + ": prefab '" + file + "' cannot be opened");
        json prefab;
        try
        {
            input >> prefab;
        }
        catch (const json::exception& parseError)
        {
            Fault(where + ": prefab '" + file + "' is not valid JSON: " + parseError.what());
        }
        if (!prefab.is_object() || prefab.size() != 1 || !prefab.contains("prefab") || !prefab["prefab"].is_object())
            Fault(where + ": prefab '" + file + "' must hold only a 'prefab' object, its nested game object");
        return prefab["prefab"];
    }

    // The prefab's tree with the prefabs it holds placed in it, so that overrides can reach them.
    json PlainTree(json node, const std::string& where, int depth)
    {
        // A resolved instance has had its own tree expanded already, so walking its children again
        // finds no more prefabs in them.
        if (node.is_object() && node.contains("prefab"))
            node = ResolveInstance(node, where, depth);
        if (node.is_object() && node.contains("children") && node["children"].is_array())
            for (json& child : node["children"])
                child = PlainTree(child, where, depth);
        return node;
    }

    // The nth ("Name#n") node or component among `list` whose label is the name.
    static json* FindByLabel(json& list, const std::string& label, const char* nameMember, const char* fallbackMember)
    {
        // 'Light#2' means the second element labelled 'Light' in this list, and a plain 'Light'
        // means the first. A '#' without a positive number matches nothing, since the count of
        // matches starts at 1.
        std::string name = label;
        int wanted = 1;
        const size_t hash = label.find('#');
        if (hash != std::string::npos)
        {
            name = label.substr(0, hash);
            wanted = std::atoi(label.c_str() + hash + 1);
        }
        if (!list.is_array())
            return nullptr;
        int seen = 0;
        for (json& element : list)
        {
            if (!element.is_object())
                continue;
            std::string elementLabel;
            // A component that has a name is found by that name alone; the class serves as label
            // just for those without one.
            if (element.contains(nameMember) && element[nameMember].is_string())
                elementLabel = element[nameMember].get<std::string>();
            else if (fallbackMember && element.contains(fallbackMember) && element[fallbackMember].is_string())
                elementLabel = element[fallbackMember].get<std::string>();
            if (elementLabel == name && ++seen == wanted)
                return &element;
        }
        return nullptr;
    }

    // Returns the prefab's tree as if it had been written in place. The steps apply in order: the
    // new name, the 'transform' member, then the overrides, so a ':Transform' override wins over
    // the same field in 'transform'.
    json ResolveInstance(const json& instance, const std::string& parentPath, int depth)
    {
        const std::string where = "prefab instance below '" + (parentPath.empty() ? std::string("the scene") : parentPath) + "'";
        if (!instance["prefab"].is_string())
            Fault(where + ": 'prefab' must be the prefab description's file name");
        const std::string file = instance["prefab"].get<std::string>();
        const std::string at = where + " (" + file + ")";
        // The scene's own instances start at depth 0 and each prefab inside a prefab adds one, so
        // a prefab that holds itself stops here at depth 16 instead of recursing without end.
        if (depth >= kMaxPrefabDepth)
            Fault(at + ": prefabs nest deeper than " + std::to_string(kMaxPrefabDepth) + "; does a prefab hold itself?");
        CheckMembers(instance, at, {"prefab", "name", "transform", "overrides"});
        json root = PlainTree(ReadPrefab(file, at), at, depth + 1);
        if (!root.is_object() || !root.contains("gameObject") || !root["gameObject"].is_string())
            Fault(at + ": the prefab's root must be a nested game object");
        // Saved before the instance's name replaces it, because the references written in the
        // prefab still start with the old name.
        root[kLocalRoot] = root["gameObject"];
        if (instance.contains("name"))
        {
            if (!instance["name"].is_string() || !IsPlainName(instance["name"].get<std::string>()))
                Fault(at + ": 'name' must be a name without '/', ':' or '#'");
            root["gameObject"] = instance["name"];
        }
        if (instance.contains("transform"))
        {
            if (!instance["transform"].is_object())
                Fault(at + ": member 'transform' must be an object of fields");
            // Replaces whole fields by key; fields that the instance does not mention keep the
            // prefab's values.
            for (const auto& field : instance["transform"].items())
                root["transform"][field.key()] = field.value();
            MarkOverride(root, kTransformOverrides, file, instance["transform"]);
        }
        if (!instance.contains("overrides"))
            return root;
        if (!instance["overrides"].is_object())
            Fault(at + ": member 'overrides' must map \"<path>:<component>\" to fields");
        for (const auto& item : instance["overrides"].items())
        {
            const std::string key = item.key();
            const std::string owhere = at + ": override '" + key + "'";
            if (!item.value().is_object())
                Fault(owhere + ": must be an object of fields");
            // 'Arm/Hand:Light' splits into the object path 'Arm/Hand' and the component 'Light';
            // without a colon the key means the game object itself.
            const size_t colon = key.find(':');
            const std::string objectPath = key.substr(0, colon);
            const std::string component = colon == std::string::npos ? std::string() : key.substr(colon + 1);
            json* node = &root;
            size_t start = 0;
            // Goes down one child per path segment, starting below the root, so ':Light' has an
            // empty path and stays at the root. A segment such as 'Hand#2' picks the second child
            // of that name.
            while (node && start < objectPath.size())
            {
                const size_t slash = objectPath.find('/', start);
                const std::string segment = objectPath.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
                node = node->contains("children") ? FindByLabel((*node)["children"], segment, "gameObject", nullptr) : nullptr;
                start = slash == std::string::npos ? objectPath.size() : slash + 1;
            }
            if (!node)
                Fault(owhere + ": the prefab has no object '" + objectPath + "'");
            // Where the fields go depends on the key: the node's 'fields' for the game object, the
            // node's 'transform' for the Transform, or the 'fields' of the matching component. It
            // stays null when no component matches.
            json* holder = nullptr;
            const char* fieldsMember = "fields";
            const char* marker = kComponentOverrides;
            if (colon == std::string::npos)
            {
                holder = node;
                marker = kGameObjectOverrides;
            }
            else if (component == "Transform")
            {
                holder = node;
                fieldsMember = "transform";
                marker = kTransformOverrides;
            }
            else if (node->contains("components"))
                holder = FindByLabel((*node)["components"], component, "name", "class");
            if (!holder)
                Fault(owhere + ": the prefab's object '" + objectPath + "' has no component '" + component + "'");
            for (const auto& field : item.value().items())
                (*holder)[fieldsMember][field.key()] = field.value();
            // An override of the game object's activity, tag or layer replaces the prefab's
            // member form of it.
            if (marker == kGameObjectOverrides)
                for (const auto& pair : kMemberFields)
                    if (item.value().contains(pair[1]))
                        holder->erase(pair[0]);
            MarkOverride(*holder, marker, file, item.value());
        }
        return root;
    }

    fs::path m_Folder;
    // May be null, in which case names are checked against the tag manager's numbers alone.
    const NamesTable* m_Table;
    const TagAndLayerNumbers& m_Numbers;
    PrefabOverrides& m_Overrides;
    std::vector<json> m_Flat;
    std::set<std::string> m_Used;
    // Used as a stack whose last entry belongs to the innermost prefab being placed; Rewritten
    // looks at that one only.
    std::vector<Rewrite> m_Rewrites;
};
} // namespace

// Tests for the members alone, whatever they hold; a malformed value is reported later, while
// flattening.
bool IsNestedEntry(const json& entry)
{
    return entry.is_object() && (entry.contains("gameObject") || entry.contains("prefab"));
}

bool IsPrefabDescription(const std::string& fileName)
{
    // The name must be longer than the suffix, so a file called just '.prefab.json' does not
    // count.
    const std::string suffix = ".prefab.json";
    return fileName.size() > suffix.size() && fileName.compare(fileName.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool ExpandNestedObjects(const std::string& descriptionPath, json& objects, const NamesTable* table,
                         const TagAndLayerNumbers& numbers, PrefabOverrides& overrides, std::string& error)
{
    // Without nested entries the list is left exactly as it was, and no local IDs are filled in.
    if (!std::any_of(objects.begin(), objects.end(), [](const json& entry) { return IsNestedEntry(entry); }))
        return true;
    Expander expander(descriptionPath, table, numbers, overrides);
    // The description's own objects keep the local IDs they had (their place in the list when
    // they give none); the nested ones take the IDs after the highest.
    json flat = json::array();
    // For a plain entry without an ID, a nested entry and a plain entry with ID 10, the plain ones
    // get 1 and 10 and the nested objects start at 11.
    int64_t highest = 0;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        json entry = objects[i];
        if (IsNestedEntry(entry))
            continue;
        if (entry.is_object())
        {
            // The place is counted in the whole list, nested entries included, so it does not
            // shift when those are taken out.
            if (!entry.contains("localID"))
                entry["localID"] = int(i + 1);
            if (entry["localID"].is_number_integer())
                highest = std::max<int64_t>(highest, entry["localID"].get<int64_t>());
            if (entry.contains("name") && entry["name"].is_string())
                expander.ReserveName(entry["name"].get<std::string>());
        }
        flat.push_back(entry);
    }
    try
    {
        // A second pass, because a plain entry listed after a nested one must have its name
        // reserved too.
        for (const json& entry : objects)
            if (IsNestedEntry(entry))
                expander.Flatten(entry, std::string(), std::string(), 0);
    }
    catch (const NestedFault& fault)
    {
        // The list has not been replaced at this point, so it stays as given, though the override
        // map may already hold records.
        error = fault.message;
        return false;
    }
    // Nested objects come after all plain ones, wherever they stood, and are numbered in the order
    // they were flattened.
    for (json& entry : expander.Flat())
    {
        entry["localID"] = ++highest;
        flat.push_back(entry);
    }
    objects = flat;
    return true;
}
