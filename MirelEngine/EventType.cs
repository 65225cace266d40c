namespace MirelEngine
{
    // The kinds of GUI event; the numbers are the native event record's.
    public enum EventType
    {
        MouseDown = 0,
        MouseUp = 1,
        MouseMove = 2,
        MouseDrag = 3,
        KeyDown = 4,
        KeyUp = 5,
        ScrollWheel = 6,
        Repaint = 7,
        Layout = 8,
        DragUpdated = 9,
        DragPerform = 10,
        Ignore = 11,
        Used = 12,
        ValidateCommand = 13,
        ExecuteCommand = 14,
        DragExited = 15,
    }

    // The modifier bits of an event.
    [System.Flags]
    public enum EventModifiers
    {
        None = 0,
        Shift = 1,
        Modifier2 = 2,
        Modifier4 = 4,
        Modifier8 = 8,
        Modifier16 = 16,
        Modifier32 = 32,
        FunctionKey = 64,
    }
}
