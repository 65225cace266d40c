using System.Runtime.CompilerServices;

namespace MirelEngine
{
    // A component that can be enabled and disabled; only enabled behaviours are updated.
    public class Behaviour : Component
    {
        public extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
