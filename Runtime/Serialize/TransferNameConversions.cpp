/*
 * Fills the process-wide registry of earlier names: stored type names with the types they may be
 * read as, and old field names per class. Both registration functions and the receiver of declared
 * renames write to the one registry that GetTransferNameConversions creates. It keeps bare
 * pointers and compares them by text, so the strings passed in must live as long as the registry.
 */
#include "Runtime/Serialize/TransferNameConversions.h"

void TransferNameConversions::AddTypeConversion(const char* storedType, const char* acceptedType)
{
    // upper_bound keeps equal keys in insertion order.
    m_TypeConversions.emplace_hint(m_TypeConversions.upper_bound(storedType), storedType, acceptedType);
}

// Keyed by the current name, so several old names of one field gather in one set; the set compares
// text and drops a repeated old name.
void TransferNameConversions::Add(const char* classType, const char* oldFieldName, const char* currentFieldName)
{
    m_FieldRenames[std::make_pair(classType, currentFieldName)].insert(oldFieldName);
}

TransferNameConversions& GetTransferNameConversions()
{
    static TransferNameConversions registry;
    return registry;
}

// Has no guard of its own, unlike RegisterFieldRenames: the multimap accepts equal pairs, so a
// second call would store each one twice.
void RegisterTypeNameConversions()
{
    // Each pair works in one direction, stored name first: "map" may be read as "vector", but that
    // entry does not allow the reverse. A stored name may appear more than once:
    // "PPtr<FileTexture>" is accepted as Texture2D and as Texture, in that order.
    static const char* const kPairs[][2] = {
        {"PPtr<TransformComponent>", "PPtr<Transform>"},
        {"PPtr<FileTexture>", "PPtr<Texture2D>"},
        {"PPtr<FileTexture>", "PPtr<Texture>"},
        {"PPtr<Animation>", "PPtr<AnimationClip>"},
        {"PPtr<GOComponent>", "PPtr<Component>"},
        {"PPtr<Script>", "PPtr<TextAsset>"},
        {"UniqueIdentifier", "GUID"},
        {"Vector3f", "Vector2f"},
        {"Vector3f", "Vector4f"},
        {"vector_set", "set"},
        {"vector_map", "map"},
        {"map", "vector"},
        {"set", "vector"},
        {"list", "vector"},
        {"deque", "vector"},
        {"dynamic_array", "vector"},
        {"TypelessData", "dynamic_array"},
        {"tricky_vector", "vector"},
        {"PPtr<DataTemplate>", "PPtr<Prefab>"},
        {"PPtr<EditorExtension>", "PPtr<Object>"},
        {"GUIStyle", "vector"},
        {"Generic Mono", "GUIStyle"},
        {"Generic Mono", "RectOffset"},
        {"Generic Mono", "GUIStyleState"},
        {"PPtr<$Texture2D>", "PPtr<Texture2D>"},
        {"PPtr<$Font>", "PPtr<Font>"},
        {"PPtr<AvatarBodyMask>", "PPtr<AvatarMask>"},
        {"AvatarSkeletonMaskElement", "TransformMaskElement"},
    };
    TransferNameConversions& registry = GetTransferNameConversions();
    for (const auto& pair : kPairs)
        registry.AddTypeConversion(pair[0], pair[1]);
    RegisterFieldRenames();
}

void RegisterFieldRenames()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // Skins stored before the custom styles' field took its member prefix.
    GetTransferNameConversions().Add("GUISkin", "customStyles", "m_CustomStyles");
}

// A free function, so that it can be installed as a plain callback.
void AddDeclaredFieldRename(const char* classType, const char* oldFieldName, const char* currentFieldName)
{
    GetTransferNameConversions().Add(classType, oldFieldName, currentFieldName);
}
