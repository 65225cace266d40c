using System.Runtime.CompilerServices;

namespace MirelTests
{
    // The host's helpers for setting the native state that the engine API then reads.
    internal static partial class Native
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetKeyState(int key, bool down);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void EndInputFrame();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void ResetInput();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void ProcessInput();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetMousePosition(float x, float y);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float GetCompositionCursorX();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float GetCompositionCursorY();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void ResetTime();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void AdvanceClock(double seconds);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void UpdateTime();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool StepFixedTime();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SeedRandom(uint seed);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetRandomState(uint x, uint y, uint z, uint w);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern uint GetRandomW();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void WatchLog();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void UnwatchLog();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int WatchedLogCount();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int WatchedLogMode();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int WatchedLogInstanceID();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string WatchedLogMessage();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetWrapperInstanceID(MirelEngine.Object wrapper, int instanceID);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern MirelEngine.GameObject NewGameObject();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool QuitRequested();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetTouches(int count, float x, float y, int phase);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetAcceleration(float x, float y, float z);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void WatchConsole();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string UnwatchConsole();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string HomeFolder();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void DestroyNative(MirelEngine.Object wrapper);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void ClearCachedPtr(MirelEngine.Object wrapper);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void StepPhysics(float dt, int count);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern MirelEngine.Collision MakeCollision(MirelEngine.Collider first, MirelEngine.Collider second,
                                                                 ref MirelEngine.Vector3 relativeVelocity, bool toSecond,
                                                                 int contactCount);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float AngularXDriveSpring(MirelEngine.ConfigurableJoint joint);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int CheckedGameObjectID(MirelEngine.Object wrapper);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int UncheckedComponentID(MirelEngine.Object wrapper);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int ComponentGameObjectID(MirelEngine.Object wrapper);
    }
}
