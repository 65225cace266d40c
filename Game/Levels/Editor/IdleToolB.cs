// A second tool that does nothing; the host's active tool for its whole life.
public class IdleToolB : EditorTool
{
    public override void LateTick() { }
    public override void Tick() { }
    public override void Shutdown() { }
    public override void Init() { }
}
