using MirelEngine;

// Holds the editor's tools, keeps every one initialised and ticks the active one. Nothing changes
// the active tool: it is the second idle tool from start to teardown.
public class ToolHost : MonoBehaviour
{
    public IdleToolA idleToolA = new IdleToolA();
    public IdleToolB idleToolB = new IdleToolB();
    public GroundExtendTool extendTool = new GroundExtendTool();
    public EditorTool activeTool;

    void Start() { InitAll(); }
    void Update() { TickActive(); }
    void LateUpdate() { LateTickActive(); }
    void OnDestroy() { ShutdownAll(); }

    public void InitAll()
    {
        activeTool = idleToolB;
        idleToolA.Init();
        idleToolB.Init();
        extendTool.Init();
    }

    public void ShutdownAll()
    {
        idleToolA.Shutdown();
        idleToolB.Shutdown();
        extendTool.Shutdown();
    }

    public void TickActive()
    {
        if (activeTool != null)
            activeTool.Tick();
    }

    public void LateTickActive()
    {
        if (activeTool != null)
            activeTool.LateTick();
    }
}
