using MirelEngine;

namespace MirelBench
{
    // The body of every GUI script of the GUI pass benchmark: twenty control ids, nothing drawn.
    public interface IGUIBody
    {
        void OnGUI();
    }

    public class TwentyIDs : MonoBehaviour, IGUIBody
    {
        public void OnGUI()
        {
            for (int i = 0; i < 20; i++)
                GUIUtility.GetControlID(FocusType.Passive);
        }
    }

    // The managed baseline: the same methods called from a plain loop through the interface, as
    // often as a frame's repaint calls them (its layout pass, then the repaint itself).
    public static class GUIInterfaceLoop
    {
        public static void RunFrame(IGUIBody[] targets)
        {
            for (int pass = 0; pass < 2; pass++)
                for (int i = 0; i < targets.Length; i++)
                    targets[i].OnGUI();
        }
    }
}
