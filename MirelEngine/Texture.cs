using System.Runtime.CompilerServices;

namespace MirelEngine
{
    // Base of every texture asset; its size in pixels.
    public class Texture : Object
    {
        public virtual int width { get { return Internal_GetWidth(this); } }
        public virtual int height { get { return Internal_GetHeight(this); } }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetWidth(Texture texture);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetHeight(Texture texture);
    }
}
