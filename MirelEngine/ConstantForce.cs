using System.Runtime.CompilerServices;

namespace MirelEngine
{
    // Pushes its game object's body every fixed step.
    public class ConstantForce : Behaviour
    {
        // Used from the next fixed step on.
        public Vector3 force
        {
            set { INTERNAL_set_force(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_force(ref Vector3 value);
    }
}
