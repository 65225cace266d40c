// AnimationBinder: turns an animation curve's address (path below a root Transform, class,
// attribute, script) into a place in memory that blending writes every frame, with a type word
// telling the writer how to apply a value. One binder per process, reached through
// GetAnimationBinder; Motion users and the Animation component bind through it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sparsehash/dense_hash_map>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/dynamic_array.h"

class Transform;

// The System V ELF string hash over the bytes taken as signed 8-bit values.
uint32_t ElfHash(const char* text);

struct CurveID
{
    std::string path;       // "/"-separated below the root; empty for the root itself
    int32_t classID = -1;
    std::string attribute;
    PPtr<MonoScript> script;
    uint32_t hash = 0;

    CurveID() = default;
    CurveID(const std::string& inPath, int inClassID, const std::string& inAttribute, PPtr<MonoScript> inScript, uint32_t cachedHash = 0)
        : path(inPath), classID(inClassID), attribute(inAttribute), script(inScript), hash(cachedHash)
    {
        if (hash == 0)
            CalculateHash();
    }
    // ELF(path) ^ class ID ^ ELF(attribute); 0 and 1 become 2 (the set's empty and deleted keys).
    void CalculateHash();
    bool operator==(const CurveID& other) const
    {
        return hash == other.hash && classID == other.classID && path == other.path && attribute == other.attribute && script == other.script;
    }
};

struct CurveIDHasher
{
    size_t operator()(const CurveID& id) const { return id.hash; }
};

// Curve IDs mapped to their index in order of first insertion. Erasing only marks an entry, so
// the others keep their indices until BindCurves renumbers them.
class CurveIDLookup
{
public:
    CurveIDLookup();
    // The ID's index, inserting it with the next index when new.
    int Insert(const CurveID& id);
    // The index, or -1.
    int Find(const CurveID& id) const;
    void Erase(const CurveID& id) { m_Map.erase(id); }
    size_t size() const { return m_Map.size(); }

    typedef google::dense_hash_map<CurveID, int, CurveIDHasher> Map;
    Map& GetMap() { return m_Map; }

private:
    Map m_Map;
    int m_NextIndex = 0;
};

// Kinds in bits 0-3 of a bound curve's type word.
enum BoundCurveKind
{
    kUnbound = 0,
    kBindFloat = 1,
    kBindTransformRotation = 2,
    kBindTransformPosition = 3,
    kBindTransformScale = 4,
    kBindFloatToBool = 5,
    kBindBlendShape = 6,
    kBindMaterialFloat = 7,
    kBindMaterialColor = 8,
    kBindMaterialUVRotation = 9,
    kBindMaterialScaleAndOffset = 10,
};

inline int BoundCurveKindOf(uint32_t type) { return int(type & 0xF); }
inline int BoundCurvePropertyID(uint32_t type) { return int((type >> 4) & 0xFFFFFF); }
inline int BoundCurveComponent(uint32_t type) { return int((type >> 28) & 3); }

struct BoundCurve
{
    int32_t targetInstanceID = 0;
    // The animated value; for material kinds the BoundMaterial index. Null for script fields,
    // which are reached through the handle (the collector moves managed objects).
    void* targetPtr = nullptr;
    uint32_t targetType = 0;
    uint32_t activeStateMask = 0;
    Object* targetObject = nullptr;
    ScriptingGCHandle scriptHandle = 0; // script fields: the managed instance, owned by the record
    uint32_t scriptFieldOffset = 0;     // byte offset of the field inside the managed instance

    // The address to write this frame (script fields through their handle), or null.
    void* GetTargetAddress() const;
    // Frees the script handle.
    void Release();
};

struct BoundMaterial
{
    int32_t materialIndex = 0;
    Object* renderer = nullptr;
    bool operator==(const BoundMaterial& other) const { return materialIndex == other.materialIndex && renderer == other.renderer; }
};

// Transform channel bits of an Animation.
enum { kAnimatesPosition = 1, kAnimatesRotation = 2, kAnimatesScale = 8 };

// The blend-shape count of a SkinnedMeshRenderer and its name, supplied by meshes (a renderer
// without the hook has no blend shapes).
typedef int BlendShapeCountFunction(Object& renderer);
void SetBlendShapeCountFunction(BlendShapeCountFunction* function);
BlendShapeCountFunction* GetBlendShapeCountFunction();

class AnimationBinder
{
public:
    AnimationBinder() = default;
    AnimationBinder(const AnimationBinder&) = delete;
    AnimationBinder& operator=(const AnimationBinder&) = delete;
    ~AnimationBinder();

    // (bound, target, type word) of one attribute on one object.
    bool BindCurveToTarget(int classID, Object& object, const std::string& attribute, BoundCurve& bound);
    // One curve under a root: path, component, target.
    bool BindCurve(const CurveID& id, Transform& root, BoundCurve& bound);
    // Every ID of the set; unbound IDs are erased and the rest renumbered so that each index is
    // its BoundCurve's position.
    void BindCurves(CurveIDLookup& ids, Transform& root, dynamic_array<BoundCurve>& curves, std::vector<BoundMaterial>& materials,
                    std::vector<Transform*>& affectedRoots, uint32_t& channelMask);

    static void ClearAnimatedMarks(Transform& transform);
    static void CollectAffectedRootTransforms(Transform& transform, std::vector<Transform*>& roots);

private:
    // The component a curve animates on a GameObject, or null.
    Object* FindTargetComponent(Transform& transform, const CurveID& id);
    const TypeTree* CachedTypeTree(int classID, Object& object);

    std::map<int, std::unique_ptr<TypeTree>> m_TypeTrees; // per class, never invalidated
};

AnimationBinder& GetAnimationBinder();
void CreateAnimationBinder();
void DestroyAnimationBinder();
