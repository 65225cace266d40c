using System.Runtime.CompilerServices;

namespace MirelEngine
{
    // A collider shaped by a mesh. Setting sharedMesh to null and then to the mesh again rebuilds
    // the shape from the mesh as it is now.
    public class MeshCollider : Collider
    {
        public extern Mesh sharedMesh
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }
}
