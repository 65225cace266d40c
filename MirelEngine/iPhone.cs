using System.Runtime.CompilerServices;

namespace MirelEngine
{
    // The handheld device's own facts.
    public sealed class iPhone
    {
        // The device generation number the shell derives from the hardware model identifier (16 for
        // a fourth-generation iPad, 10002 for an iPad it does not list, 0 off the handheld family).
        public static extern int generation { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}
