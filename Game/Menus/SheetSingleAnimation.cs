using MirelEngine;

// A sprite-sheet animation on its renderer's material, with optional repeated sections.
public class SheetSingleAnimation : MonoBehaviour
{
    // A run of frames repeated a number of times.
    public struct Section
    {
        public int start;
        public int end;
        public int repeats;

        public static Section FromVector(Vector3 setup) { throw Unbuilt.Member("Section", "FromVector"); }
        public override string ToString() { throw Unbuilt.Member("Section", "ToString"); }
    }

    public Material material;
    public Section[] sections;
    public Vector3[] sectionSetup;      // x first frame, y last frame, z repeat count
    public int frame;
    public int lastFrame = -1;
    public float framesPerSecond;
    public float position;              // frames
    public int columns;
    public int frameCount;
    public Vector2 frameSize;           // texture pixels
    public bool playing;
    public bool loop;
    public Section currentSection;
    public int sectionState;            // 0 outside a section, 1 inside currentSection
    public int lastSectionStart = -1;

    public virtual void OnAnimationEnd() { throw Unbuilt.Member("SheetSingleAnimation", "OnAnimationEnd"); }
    public void Rewind() { throw Unbuilt.Member("SheetSingleAnimation", "Rewind"); }
}
