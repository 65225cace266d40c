using System;

namespace MirelEngine
{
    // Marks a script class whose messages also run outside play mode.
    [AttributeUsage(AttributeTargets.Class)]
    public sealed class ExecuteInEditMode : Attribute
    {
    }
}
