using System.Runtime.CompilerServices;

namespace MirelEngine
{
    // Which mesh a game object shows. Reading mesh gives the filter's own copy, made on first use.
    public sealed class MeshFilter : Component
    {
        public extern Mesh mesh
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }
}
