using System.Runtime.InteropServices;

namespace MirelEngine
{
    // Tire force over slip: a rise to the extremum, a fall to the asymptote, times the stiffness.
    [StructLayout(LayoutKind.Sequential)]
    public struct WheelFrictionCurve
    {
        private float m_ExtremumSlip;
        private float m_ExtremumValue;
        private float m_AsymptoteSlip;
        private float m_AsymptoteValue;
        private float m_StiffnessFactor;

        public float stiffness { set { m_StiffnessFactor = value; } }
    }
}
