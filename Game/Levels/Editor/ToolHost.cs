using MirelEngine;

// Holds the editor's tools and ticks the active one.
public class ToolHost : MonoBehaviour
{
    public IdleToolA idleToolA = new IdleToolA();
    public IdleToolB idleToolB = new IdleToolB();
    public GroundExtendTool extendTool = new GroundExtendTool();
    public EditorTool activeTool;

    public void InitAll() { throw Unbuilt.Member("ToolHost", "InitAll"); }
    public void ShutdownAll() { throw Unbuilt.Member("ToolHost", "ShutdownAll"); }
    public void TickActive() { throw Unbuilt.Member("ToolHost", "TickActive"); }
    public void LateTickActive() { throw Unbuilt.Member("ToolHost", "LateTickActive"); }
}
