using System.Runtime.CompilerServices;

namespace MirelTests
{
    // The host's animation helpers: events with the fields a clip stores, dispatched to scripts.
    internal static partial class Native
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool FireAnimationEvent(MirelEngine.Animation animation, string function, float floatParameter,
                                                     int intParameter, string data, MirelEngine.Object target);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void AddClipEvent(MirelEngine.AnimationClip clip, float time, string function, int intParameter);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void UpdateAnimation(MirelEngine.Animation animation, double seconds);
    }
}
