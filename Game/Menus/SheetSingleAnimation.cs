using MirelEngine;

// A flip-book animation on its renderer's own material: the frames are cells of a grid in the
// main texture, shown one at a time through the main-texture offset. Sections let a stretch of
// frames repeat a number of times on the first pass. World objects configure it and call Rewind.
public class SheetSingleAnimation : MonoBehaviour
{
    // A run of frames repeated a number of times.
    public struct Section
    {
        public int start;
        public int end;
        public int repeats;

        // Each component rounded down: x the first frame, y the last, z the repeat count.
        public static Section FromVector(Vector3 setup)
        {
            Section section;
            section.start = Mathf.FloorToInt(setup.x);
            section.end = Mathf.FloorToInt(setup.y);
            section.repeats = Mathf.FloorToInt(setup.z);
            return section;
        }

        public static implicit operator Section(Vector3 setup) { return FromVector(setup); }

        public override string ToString()
        {
            return "start " + InvariantText.Format(start) + " end " + InvariantText.Format(end) + " repeats " +
                   InvariantText.Format(repeats);
        }
    }

    public Material material;           // the renderer's own instance, from setup on
    public Section[] sections;          // from setup on
    public Vector3[] sectionSetup;      // x first frame, y last frame, z repeat count; none after setup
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

    // Called on every step past the last frame of an animation that does not loop.
    public virtual void OnAnimationEnd() { }

    public virtual void Update()
    {
        if (!playing)
            return;
        lastFrame = frame;
        position += framesPerSecond * Time.deltaTime;
        if (position > frameCount - 1)
        {
            if (loop)
                position -= Mathf.Floor(position);
            else
                OnAnimationEnd();
        }
        frame = Mathf.FloorToInt(position);
        StepSections();
        ShowFrame();
    }

    // Back to frame 0 and out of any section; the position and the sections already played stay,
    // so the next step continues from the old position.
    public void Rewind()
    {
        frame = 0;
        sectionState = 0;
        if (material != null)
            material.mainTextureOffset = new Vector2(0, 0);
        else
            Debug.LogError("SheetSingleAnimation.Rewind: " + name + " has no material yet; Rewind runs after Start");
    }

    void Start()
    {
        Renderer own = renderer;
        if (own == null)
        {
            Debug.LogError("SheetSingleAnimation.Start: " + name + " has no renderer to animate");
            playing = false;
            return;
        }
        material = own.material;
        Texture texture = material != null ? material.mainTexture : null;
        if (texture != null && texture.width > 0 && texture.height > 0)
            material.mainTextureScale = new Vector2(frameSize.x / texture.width, frameSize.y / texture.height);
        else
            Debug.LogError("SheetSingleAnimation.Start: the material of " + name + " has no main texture to cut into frames");
        if (columns <= 0)
            Debug.LogError("SheetSingleAnimation.Start: " + name + " has " + InvariantText.Format(columns) +
                           " columns; it shows no frames");
        Vector3[] setup = sectionSetup != null ? sectionSetup : new Vector3[0];
        sections = new Section[setup.Length];
        for (int i = 0; i < setup.Length; ++i)
            sections[i] = setup[i];
        sectionSetup = null;
    }

    // Enters the first section not yet entered that the frame has reached, or, inside one, goes
    // back to its start while repeats are left. Only the copy's count goes down, and the last
    // section's start is never reset, so sections play on the first pass only.
    void StepSections()
    {
        if (frame == lastFrame || sections == null)
            return;
        if (sectionState == 0)
        {
            foreach (Section section in sections)
                if (frame >= section.start && lastSectionStart < section.start)
                {
                    frame = section.start;
                    sectionState = 1;
                    currentSection = section;
                    lastSectionStart = section.start;
                    break;
                }
        }
        else if (frame > currentSection.end)
        {
            if (currentSection.repeats > 1)
            {
                position -= Mathf.Floor(position) - lastSectionStart;
                frame = lastSectionStart;
                currentSection.repeats -= 1;
            }
            else
                sectionState = 0;
        }
    }

    // Rows run from the top of the texture down and wrap around once the sheet has more rows
    // than fit.
    void ShowFrame()
    {
        if (material == null || columns <= 0)
            return;
        Vector2 scale = material.mainTextureScale;
        float sx = scale.x, sy = scale.y;
        float row = Mathf.Floor((float)frame / columns);
        float x = (frame % columns) * sx;
        float y = (1 - sy) - ((row * sy) % 1.0f);
        material.mainTextureOffset = new Vector2(x, y);
    }
}
