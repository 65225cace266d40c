using System.Runtime.CompilerServices;

namespace MirelEngine
{
    // The ears of the scene; its static members act on the whole audio output.
    public sealed class AudioListener : Behaviour
    {
        // Master volume of the sources that follow the listener.
        public static extern float volume
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Pauses or resumes every source that follows the listener pause.
        public static extern bool pause
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
