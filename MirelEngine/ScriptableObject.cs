using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace MirelEngine
{
    // Base of script classes that live as assets rather than as components. Make them with
    // CreateInstance; one made with new still works but logs a warning.
    [StructLayout(LayoutKind.Sequential)]
    public class ScriptableObject : Object
    {
        public ScriptableObject()
        {
            Internal_CreateScriptableObject();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_CreateScriptableObject();

        // A new instance of the class, or null (with the reason logged) when it has no
        // scriptable-object script.
        public static ScriptableObject CreateInstance(Type type)
        {
            return CreateInstanceFromType(type);
        }

        public static T CreateInstance<T>() where T : ScriptableObject
        {
            return (T)CreateInstance(typeof(T));
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern ScriptableObject CreateInstanceFromType(Type type);
    }
}
