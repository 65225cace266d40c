namespace MirelEngine
{
    // The space Transform.Translate and Transform.Rotate work in.
    public enum Space
    {
        World = 0, // the world's axes
        Self = 1   // the transform's own axes
    }
}
