using MirelEngine;

// Colour tweens fade whatever visible element the object carries (a GUI texture, else a GUI
// text's material, else every material of a renderer, else a light); audio tweens drive a
// source's volume and pitch; clip tweens play a clip once and last as long as it sounds.
public partial class TweenEngine
{
    // The element a colour tween reads and writes, in the order the tweens look for it.
    enum ColorSource
    {
        None,
        GUITexture,
        GUIText,
        Renderer,
        Light,
    }

    ColorSource FindColorSource()
    {
        if (guiTexture)
            return ColorSource.GUITexture;
        if (guiText)
            return ColorSource.GUIText;
        if (renderer)
            return ColorSource.Renderer;
        if (light)
            return ColorSource.Light;
        return ColorSource.None;
    }

    string ColorPropertyName()
    {
        return colorProperty.ToString();
    }

    void GenerateColorTargets()
    {
        switch (FindColorSource())
        {
            case ColorSource.GUITexture:
                colorValues = new Color[1, 3];
                colorValues[0, 0] = colorValues[0, 1] = guiTexture.color;
                break;
            case ColorSource.GUIText:
                colorValues = new Color[1, 3];
                colorValues[0, 0] = colorValues[0, 1] = guiText.material.color;
                break;
            case ColorSource.Renderer:
            {
                Material[] materials = renderer.materials;
                colorValues = new Color[materials.Length, 3];
                string property = ColorPropertyName();
                for (int i = 0; i < materials.Length; ++i)
                    colorValues[i, 0] = colorValues[i, 1] = materials[i].GetColor(property);
                break;
            }
            case ColorSource.Light:
                colorValues = new Color[1, 3];
                colorValues[0, 0] = colorValues[0, 1] = light.color;
                break;
            default:
                colorValues = new Color[1, 3];
                break;
        }
        int rows = colorValues.GetLength(0);
        for (int i = 0; i < rows; ++i)
        {
            if (args.Contains("color"))
                colorValues[i, 1] = (Color)args["color"];
            else
            {
                Color end = colorValues[i, 1];
                if (args.Contains("r"))
                    end.r = (float)args["r"];
                if (args.Contains("g"))
                    end.g = (float)args["g"];
                if (args.Contains("b"))
                    end.b = (float)args["b"];
                if (args.Contains("a"))
                    end.a = (float)args["a"];
                colorValues[i, 1] = end;
            }
            if (args.Contains("amount"))
                colorValues[i, 1].a = (float)args["amount"];
            else if (args.Contains("alpha"))
                colorValues[i, 1].a = (float)args["alpha"];
        }
    }

    void GenerateAudioTargets()
    {
        vector2Values = new Vector2[3];
        if (args.Contains("audiosource"))
            audioSource = (AudioSource)args["audiosource"];
        else if (GetComponent(typeof(AudioSource)))
            audioSource = (AudioSource)GetComponent(typeof(AudioSource));
        else
        {
            Debug.LogError("TweenEngine: an audio tween needs an AudioSource on its object or under audioSource; the tween is removed");
            Dispose();
            return;
        }
        vector2Values[0] = vector2Values[1] = new Vector2(audioSource.volume, audioSource.pitch);
        if (args.Contains("volume"))
            vector2Values[1].x = (float)args["volume"];
        if (args.Contains("pitch"))
            vector2Values[1].y = (float)args["pitch"];
    }

    void GenerateClipTargets()
    {
        if (args.Contains("audiosource"))
            audioSource = (AudioSource)args["audiosource"];
        else if (GetComponent(typeof(AudioSource)))
            audioSource = (AudioSource)GetComponent(typeof(AudioSource));
        else
        {
            audioSource = (AudioSource)gameObject.AddComponent(typeof(AudioSource));
            audioSource.playOnAwake = false;
        }
        if (args.Contains("audioclip"))
            audioSource.clip = (AudioClip)args["audioclip"];
        if (args.Contains("pitch"))
            audioSource.pitch = (float)args["pitch"];
        if (args.Contains("volume"))
            audioSource.volume = (float)args["volume"];
        time = (float)((double)audioSource.clip.length / audioSource.pitch);
    }

    void ApplyColor()
    {
        int rows = colorValues.GetLength(0);
        for (int i = 0; i < rows; ++i)
            colorValues[i, 2] = EaseColor(colorValues[i, 0], colorValues[i, 1]);
        WriteColors(2);
        if (percentage == 1)
            WriteColors(1);
    }

    // Writes one column of the colour rows to the element the targets were read from.
    void WriteColors(int column)
    {
        switch (FindColorSource())
        {
            case ColorSource.GUITexture:
                guiTexture.color = colorValues[0, column];
                break;
            case ColorSource.GUIText:
                guiText.material.color = colorValues[0, column];
                break;
            case ColorSource.Renderer:
            {
                // The renderer's own copies: writing them leaves shared materials alone.
                Material[] materials = renderer.materials;
                string property = ColorPropertyName();
                int rows = Mathf.Min(colorValues.GetLength(0), materials.Length);
                for (int i = 0; i < rows; ++i)
                    materials[i].SetColor(property, colorValues[i, column]);
                break;
            }
            case ColorSource.Light:
                light.color = colorValues[0, column];
                break;
        }
    }

    void ApplyAudio()
    {
        vector2Values[2].x = Ease(vector2Values[0].x, vector2Values[1].x);
        vector2Values[2].y = Ease(vector2Values[0].y, vector2Values[1].y);
        audioSource.volume = vector2Values[2].x;
        audioSource.pitch = vector2Values[2].y;
        if (percentage == 1)
        {
            audioSource.volume = vector2Values[1].x;
            audioSource.pitch = vector2Values[1].y;
        }
    }

    // The clip was played when the pass began; its pass only measures the clip's length.
    void ApplyClip()
    {
    }
}
