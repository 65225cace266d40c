using System;

namespace MirelEngine
{
    // Marks an OnRenderImage method that runs after the opaque geometry, before the transparent.
    [AttributeUsage(AttributeTargets.Method)]
    public sealed class ImageEffectOpaque : Attribute
    {
    }
}
