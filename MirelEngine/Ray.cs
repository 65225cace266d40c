using System.Runtime.InteropServices;

namespace MirelEngine
{
    // An origin and a unit direction (zero when the given direction was too short to normalise).
    [StructLayout(LayoutKind.Sequential)]
    public struct Ray
    {
        private Vector3 m_Origin;
        private Vector3 m_Direction;

        public Ray(Vector3 origin, Vector3 direction)
        {
            m_Origin = origin;
            m_Direction = Vector3.Normalize(direction);
        }

        public Vector3 origin { get { return m_Origin; } }
        public Vector3 direction { get { return m_Direction; } }

        public override string ToString() { return MirelString.Format("Origin: {0}, Dir: {1}", m_Origin, m_Direction); }
    }
}
