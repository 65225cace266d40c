using System.Runtime.InteropServices;

namespace MirelEngine
{
    // Resumes the yielding coroutine after the given time; the engine reads the first field.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class WaitForSeconds : YieldInstruction
    {
        internal float m_Seconds;

        public WaitForSeconds(float seconds)
        {
            m_Seconds = seconds;
        }
    }
}
