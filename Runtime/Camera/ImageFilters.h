// ImageFilters: a camera's image filters (script components whose OnRenderImage turns the
// rendered picture into a new one) in two ordered lists, the camera's intermediate render
// targets, the ping-pong run of a list through temporary textures, and the blit that copies one
// texture into another with a material ("Hidden/BlitCopy" by default). The camera owns one record.
#pragma once

#include <vector>

class Component;
class Material;
class RenderTexture;
class Texture;

// Renders source into destination (null destination: the back buffer).
typedef void (*ImageFilterCallback)(Component* component, RenderTexture* source, RenderTexture* destination);

struct ImageFilter
{
    Component* component = nullptr; // the script component; not owned
    ImageFilterCallback callback = nullptr;
    bool transformsToLDR = false;   // the filter writes an LDR picture from an HDR one
    bool afterOpaque = false;       // runs between the opaque and the transparent queues
};

class ImageFilters
{
public:
    ImageFilters() = default;
    ImageFilters(const ImageFilters&) = delete;
    ImageFilters& operator=(const ImageFilters&) = delete;

    // Filters run in the order of their components on the GameObject; equal positions keep the
    // order in which they were added.
    void AddImageFilter(const ImageFilter& filter);
    void RemoveImageFilter(Component* component, ImageFilterCallback callback);
    bool HasOpaqueFilters() const { return !m_OpaqueFilters.empty(); }
    bool HasPostFilters() const { return !m_PostFilters.empty(); }
    const std::vector<ImageFilter>& GetOpaqueFilters() const { return m_OpaqueFilters; }
    const std::vector<ImageFilter>& GetPostFilters() const { return m_PostFilters; }

    // Takes the two intermediate targets for this render from the temporary pool.
    void CheckSupport(bool force, bool hdr);
    RenderTexture* GetFirstTarget() const { return m_FirstTarget; }
    // The texture that holds the scene for the post filters.
    RenderTexture* GetSceneTarget(bool opaqueIntermediate, bool renderDirect) const;
    RenderTexture* GetFinalTarget() const { return m_FinalTarget; }

    // Runs the opaque list (afterOpaque) or the post list; the end pass gives every intermediate
    // target back to the pool.
    void DoRender(RenderTexture* finalTarget, bool opaqueIntermediate, bool afterOpaque, bool renderDirect, bool hdr);

    // Copies with the blit material, every pass.
    static void Blit(Texture* source, RenderTexture* destination);
    // pass -1 draws every pass in order; setTarget activates the destination first.
    static void BlitWithMaterial(Texture* source, RenderTexture* destination, Material* material, int pass,
                                 bool setTarget);
    // The blit material's texture, made on first use; null without the "Hidden/BlitCopy" shader.
    static Material* GetBlitMaterial();

private:
    RenderTexture* CreateIntermediateTarget(bool depth, bool hdr, int colorSpace);
    void SwitchToLDRTarget(RenderTexture*& target, int colorSpace);
    void ReleaseTarget(RenderTexture*& target);

    std::vector<ImageFilter> m_OpaqueFilters;
    std::vector<ImageFilter> m_PostFilters;
    RenderTexture* m_FirstTarget = nullptr;  // pooled; the scene when filters need a picture; may be HDR
    RenderTexture* m_SecondTarget = nullptr; // pooled; the output of the opaque filters
    RenderTexture* m_FinalTarget = nullptr;  // the camera's output after the filters; null: back buffer
};
