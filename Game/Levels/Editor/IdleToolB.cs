// A second tool that does nothing; the host's active tool at start.
public class IdleToolB : EditorTool
{
    public override void LateTick() { throw Unbuilt.Member("IdleToolB", "LateTick"); }
    public override void Tick() { throw Unbuilt.Member("IdleToolB", "Tick"); }
    public override void Shutdown() { throw Unbuilt.Member("IdleToolB", "Shutdown"); }
    public override void Init() { throw Unbuilt.Member("IdleToolB", "Init"); }
}
