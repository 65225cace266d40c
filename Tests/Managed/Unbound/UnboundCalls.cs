using System.Runtime.CompilerServices;

// Internal calls of which the engine binds only some: the start-up check must name the others.
namespace MirelEngine
{
    public sealed class Time
    {
        // Bound by the engine under this full name.
        public static extern float deltaTime { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // Not bound anywhere.
        public static extern int frameCountThatNothingBinds { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}

namespace MirelTests.Unbound
{
    public sealed class Probe
    {
        // Two overloads share one name and one binding: reported once.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Missing(int value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Missing(float value);

        public static int NotAnInternalCall() { return 1; }

        public sealed class Nested
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            public static extern void AlsoMissing();
        }
    }
}
