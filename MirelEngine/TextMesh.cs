using System.Runtime.CompilerServices;

namespace MirelEngine
{
    // Text drawn in the scene as a mesh; setting the text or the font rebuilds the mesh.
    public sealed class TextMesh : Component
    {
        public extern string text
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern Font font { [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
