using System;
using MirelEngine;

namespace MirelTests
{
    // Image filters of a camera: each notes its call with the instance IDs of the textures it got
    // (0 for the screen).
    public class FirstImageFilter : MonoBehaviour
    {
        void OnRenderImage(RenderTexture source, RenderTexture destination)
        {
            EventLog.Add("First:" + Id(source) + ">" + Id(destination));
        }

        internal static int Id(RenderTexture texture) { return texture == null ? 0 : texture.GetInstanceID(); }
    }

    public class SecondImageFilter : MonoBehaviour
    {
        void OnRenderImage(RenderTexture source, RenderTexture destination)
        {
            EventLog.Add("Second:" + FirstImageFilter.Id(source) + ">" + FirstImageFilter.Id(destination));
        }
    }

    // Throws every frame: logged once, and its source reaches its destination unchanged.
    public class ThrowingImageFilter : MonoBehaviour
    {
        void OnRenderImage(RenderTexture source, RenderTexture destination)
        {
            EventLog.Add("Throwing");
            throw new InvalidOperationException("the image filter failed on purpose");
        }
    }
}
