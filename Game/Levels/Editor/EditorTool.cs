// A tool of the editor's tool host, ticked while active.
public abstract class EditorTool
{
    public abstract void LateTick();
    public abstract void Tick();
    public abstract void Shutdown();
    public abstract void Init();
}
