using System;
using System.Runtime.InteropServices;

namespace MirelEngine
{
    // The managed face of an engine object. The engine fills both fields when it binds the
    // wrapper and clears the cached pointer when the engine object goes away; managed code only
    // reads the instance ID. The field order is read by the engine and must not change.
    [StructLayout(LayoutKind.Sequential)]
    public class Object
    {
        private int m_InstanceID;
        private IntPtr m_CachedPtr;

        public int GetInstanceID()
        {
            return m_InstanceID;
        }

        public override int GetHashCode()
        {
            return m_InstanceID;
        }
    }
}
