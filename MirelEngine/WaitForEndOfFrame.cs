using System.Runtime.InteropServices;

namespace MirelEngine
{
    // Resumes the yielding coroutine at the end of this frame, after rendering.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class WaitForEndOfFrame : YieldInstruction
    {
    }
}
