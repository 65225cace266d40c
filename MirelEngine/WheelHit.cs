using System.Runtime.InteropServices;

namespace MirelEngine
{
    // A wheel's ground contact; the engine writes these fields in this order.
    [StructLayout(LayoutKind.Sequential)]
    public struct WheelHit
    {
        private Vector3 m_Point;
        private Vector3 m_Normal;
        private Vector3 m_ForwardDir;
        private Vector3 m_SidewaysDir;
        private float m_Force;
        private float m_ForwardSlip;
        private float m_SidewaysSlip;
        private Collider m_Collider;

        public Vector3 point { get { return m_Point; } }
        public float force { get { return m_Force; } }
    }
}
