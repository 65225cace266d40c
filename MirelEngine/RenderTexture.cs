using System.Runtime.CompilerServices;

namespace MirelEngine
{
    // A texture that cameras render into.
    public sealed class RenderTexture : Texture
    {
        public override int width { get { return Internal_GetWidth(this); } }
        public override int height { get { return Internal_GetHeight(this); } }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetWidth(RenderTexture texture);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetHeight(RenderTexture texture);
    }
}
