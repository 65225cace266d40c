using System;

namespace MirelEngine
{
    // Marks an OnRenderImage method that writes a low-dynamic-range picture from an HDR one.
    [AttributeUsage(AttributeTargets.Method)]
    public sealed class ImageEffectTransformsToLDR : Attribute
    {
    }
}
