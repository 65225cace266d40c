using System;
using System.Runtime.InteropServices;

namespace MirelEngine
{
    // A colour or depth buffer of a display, as the engine's native handle.
    [StructLayout(LayoutKind.Sequential)]
    public struct RenderBuffer
    {
        internal int m_RenderTextureInstanceID;
        internal IntPtr m_BufferPtr;
    }
}
