using System.Runtime.InteropServices;

namespace MirelEngine
{
    // One mesh (or one of its submeshes) placed by a matrix, as Mesh.CombineMeshes takes it. The
    // mesh is held by instance ID, so a destroyed mesh reaches the engine as none.
    [StructLayout(LayoutKind.Sequential)]
    public struct CombineInstance
    {
        private int m_MeshInstanceID;
        private int m_SubMeshIndex;
        private Matrix4x4 m_Transform;

        public Mesh mesh
        {
            set { m_MeshInstanceID = value != null ? value.GetInstanceID() : 0; }
        }
        public int subMeshIndex { get { return m_SubMeshIndex; } set { m_SubMeshIndex = value; } }
        public Matrix4x4 transform { get { return m_Transform; } set { m_Transform = value; } }
    }
}
