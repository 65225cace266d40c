using System.Runtime.CompilerServices;

namespace MirelEngine
{
    // Facts about the device the game runs on.
    public sealed class SystemInfo
    {
        // The system's name and version, joined by one blank.
        public static extern string operatingSystem { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // The hardware model identifier.
        public static extern string deviceModel { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}
