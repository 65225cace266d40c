using System;

namespace MirelEngine
{
    // Marks a non-public field of a script class as saved with the script's data.
    [AttributeUsage(AttributeTargets.Field, Inherited = true, AllowMultiple = false)]
    public sealed class SerializeField : Attribute
    {
    }
}
