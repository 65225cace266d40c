using System.Runtime.InteropServices;

namespace MirelEngine
{
    // Base of the values a coroutine yields to say when it wants to resume.
    [StructLayout(LayoutKind.Sequential)]
    public class YieldInstruction
    {
    }
}
