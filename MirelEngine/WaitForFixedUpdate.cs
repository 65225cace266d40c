using System.Runtime.InteropServices;

namespace MirelEngine
{
    // Resumes the yielding coroutine after the next fixed step.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class WaitForFixedUpdate : YieldInstruction
    {
    }
}
