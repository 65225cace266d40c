using System.Runtime.InteropServices;

namespace MirelEngine
{
    // A joint drive; mode holds the drive bits (1 position, 2 velocity).
    [StructLayout(LayoutKind.Sequential)]
    public struct JointDrive
    {
        private int m_Mode;
        private float m_PositionSpring;
        private float m_PositionDamper;
        private float m_MaximumForce;

        public int mode { set { m_Mode = value; } }
        public float positionSpring { set { m_PositionSpring = value; } }
        public float positionDamper { set { m_PositionDamper = value; } }
    }
}
