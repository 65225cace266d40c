// A tool that does nothing.
public class IdleToolA : EditorTool
{
    public override void LateTick() { }
    public override void Tick() { }
    public override void Shutdown() { }
    public override void Init() { }
}
