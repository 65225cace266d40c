// A tool that does nothing.
public class IdleToolA : EditorTool
{
    public override void LateTick() { throw Unbuilt.Member("IdleToolA", "LateTick"); }
    public override void Tick() { throw Unbuilt.Member("IdleToolA", "Tick"); }
    public override void Shutdown() { throw Unbuilt.Member("IdleToolA", "Shutdown"); }
    public override void Init() { throw Unbuilt.Member("IdleToolA", "Init"); }
}
