/*
 * Joins scripts to a camera's image filter list: the hook table adds or removes an entry made of
 * the script component and one shared callback, which later runs the script or copies the image.
 */
#include "Runtime/Camera/ScriptImageFilters.h"

#include "Runtime/BaseClasses/GameObject.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Mono/MonoBehaviour.h"

namespace
{
void AddScriptFilter(MonoBehaviour& behaviour, bool transformsToLDR, bool afterOpaque)
{
    Camera* camera = behaviour.QueryComponent<Camera>();
    if (camera == nullptr)
        return;
    ImageFilter filter;
    filter.component = &behaviour;
    filter.callback = &RenderScriptImageFilter;
    filter.transformsToLDR = transformsToLDR;
    filter.afterOpaque = afterOpaque;
    camera->AddImageFilter(filter);
}

void RemoveScriptFilter(MonoBehaviour& behaviour)
{
    // The component and callback pair that AddScriptFilter stored names the entry to remove.
    if (Camera* camera = behaviour.QueryComponent<Camera>())
        camera->RemoveImageFilter(&behaviour, &RenderScriptImageFilter);
}
} // namespace

const ImageFilterHooks& GetScriptImageFilterHooks()
{
    static const ImageFilterHooks hooks = {&AddScriptFilter, &RemoveScriptFilter};
    return hooks;
}

void RenderScriptImageFilter(Component* component, RenderTexture* source, RenderTexture* destination)
{
    // A null or foreign component casts to null and so takes the copy below.
    MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(component);
    if (behaviour != nullptr && behaviour->RenderImageFilter(source, destination))
        return;
    ImageFilters::Blit(source, destination);
}
