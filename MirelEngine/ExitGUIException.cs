using System;

namespace MirelEngine
{
    // Thrown to leave the running OnGUI at once; the engine treats it as the pass's normal end.
    public sealed class ExitGUIException : Exception
    {
    }
}
