using System;
using System.Runtime.InteropServices;

namespace MirelEngine
{
    // Handle of a running coroutine; the engine sets the native pointer when it starts one.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Coroutine : YieldInstruction
    {
        internal IntPtr m_Ptr;

        private Coroutine()
        {
        }
    }
}
