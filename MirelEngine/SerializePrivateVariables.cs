using System;

namespace MirelEngine
{
    // Marks a script class whose own non-public instance fields are all saved with its data.
    [AttributeUsage(AttributeTargets.Class, Inherited = false, AllowMultiple = false)]
    public sealed class SerializePrivateVariables : Attribute
    {
    }
}
