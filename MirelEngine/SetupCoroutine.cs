using System;
using System.Reflection;

namespace MirelEngine
{
    // Calls a script method by name when the host cannot pass the argument itself.
    internal class SetupCoroutine
    {
        public static object InvokeMember(object target, string name, object argument)
        {
            object[] arguments = argument == null ? null : new object[] { argument };
            BindingFlags flags = BindingFlags.InvokeMethod | BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance;
            return target.GetType().InvokeMember(name, flags, null, target, arguments, null, null, null);
        }

        public static object InvokeStatic(Type type, string name, object argument)
        {
            object[] arguments = argument == null ? null : new object[] { argument };
            BindingFlags flags = BindingFlags.InvokeMethod | BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Static;
            return type.InvokeMember(name, flags, null, null, arguments, null, null, null);
        }
    }
}
