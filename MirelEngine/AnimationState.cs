using System;
using System.Runtime.CompilerServices;

namespace MirelEngine
{
    // A script's reference to one state of an Animation. It counts as null once the engine
    // deleted the state (the engine clears the native pointer then).
    public sealed class AnimationState : TrackedReference
    {
        public extern float normalizedTime { [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float speed { [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern AnimationClip clip { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    // A managed handle of a native record, equal to null when the record is gone.
    public class TrackedReference
    {
        internal IntPtr m_Ptr;

        protected TrackedReference() {}

        public static bool operator ==(TrackedReference x, TrackedReference y)
        {
            object xo = x, yo = y;
            if (yo == null && xo == null) return true;
            if (yo == null) return x.m_Ptr == IntPtr.Zero;
            if (xo == null) return y.m_Ptr == IntPtr.Zero;
            return x.m_Ptr == y.m_Ptr;
        }

        public static bool operator !=(TrackedReference x, TrackedReference y) { return !(x == y); }

        public override bool Equals(object o) { return (o as TrackedReference) == this; }
        public override int GetHashCode() { return (int)m_Ptr; }

        public static implicit operator bool(TrackedReference exists) { return exists != null; }
    }
}
