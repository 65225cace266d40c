using System.Runtime.CompilerServices;

namespace MirelEngine
{
    // Compiled into a copy of the engine assembly only: an internal call no native code binds, as
    // when a managed member is added without its native side.
    public static class StartupProbe
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int UnboundProbe();
    }
}
