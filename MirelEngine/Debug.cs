using System.Runtime.CompilerServices;

namespace MirelEngine
{
    // Script entries in the engine's debug log: level 0 log, 1 warning, anything else error.
    public sealed class Debug
    {
        public static void Log(object message) { Internal_Log(0, message != null ? message.ToString() : "Null", null); }
        public static void Log(object message, Object context) { Internal_Log(0, message != null ? message.ToString() : "Null", context); }
        public static void LogWarning(object message) { Internal_Log(1, message != null ? message.ToString() : "Null", null); }
        public static void LogError(object message) { Internal_Log(2, message != null ? message.ToString() : "Null", null); }

        public static extern bool isDebugBuild { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_Log(int level, string msg, Object obj);
    }
}
