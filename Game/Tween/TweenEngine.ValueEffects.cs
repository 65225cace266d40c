using MirelEngine;

// Value tweens animate no object: they ease between `from` and `to` and hand the current value
// to the update callback as its argument, exactly the end value after the last step.
public partial class TweenEngine
{
    const string kUpdateArgument = kOnUpdate + kParamsSuffix;

    // The value handed to the update callback, kept beside the table's entry so that the
    // callback raised right after the step takes it without looking it up again.
    object updateArgument;
    bool hasUpdateArgument;

    void SetUpdateArgument(object value)
    {
        args[kUpdateArgument] = value;
        updateArgument = value;
        hasUpdateArgument = true;
    }

    void GenerateFloatTargets()
    {
        floatValues = new float[3];
        floatValues[0] = (float)args["from"];
        floatValues[1] = (float)args["to"];
        if (args.Contains("speed"))
        {
            double distance = Mathf.Abs(floatValues[0] - floatValues[1]);
            time = (float)(distance / (float)args["speed"]);
        }
    }

    void GenerateVector2Targets()
    {
        vector2Values = new Vector2[3];
        vector2Values[0] = (Vector2)args["from"];
        vector2Values[1] = (Vector2)args["to"];
        if (args.Contains("speed"))
        {
            Vector3 start = new Vector3(vector2Values[0].x, vector2Values[0].y, 0);
            Vector3 end = new Vector3(vector2Values[1].x, vector2Values[1].y, 0);
            double distance = Mathf.Abs(Vector3.Distance(start, end));
            time = (float)(distance / (float)args["speed"]);
        }
    }

    void GenerateVector3Targets()
    {
        vectorValues = new Vector3[3];
        vectorValues[0] = (Vector3)args["from"];
        vectorValues[1] = (Vector3)args["to"];
        if (args.Contains("speed"))
        {
            double distance = Mathf.Abs(Vector3.Distance(vectorValues[0], vectorValues[1]));
            time = (float)(distance / (float)args["speed"]);
        }
    }

    void GenerateColorValueTargets()
    {
        colorValues = new Color[1, 3];
        colorValues[0, 0] = (Color)args["from"];
        colorValues[0, 1] = (Color)args["to"];
    }

    void GenerateRectTargets()
    {
        rectValues = new Rect[3];
        rectValues[0] = (Rect)args["from"];
        rectValues[1] = (Rect)args["to"];
    }

    void ApplyFloatValue()
    {
        floatValues[2] = Ease(floatValues[0], floatValues[1]);
        SetUpdateArgument(floatValues[2]);
        if (percentage == 1)
            SetUpdateArgument(floatValues[1]);
    }

    void ApplyVector2Value()
    {
        vector2Values[2].x = Ease(vector2Values[0].x, vector2Values[1].x);
        vector2Values[2].y = Ease(vector2Values[0].y, vector2Values[1].y);
        SetUpdateArgument(vector2Values[2]);
        if (percentage == 1)
            SetUpdateArgument(vector2Values[1]);
    }

    void ApplyVector3Value()
    {
        vectorValues[2].x = Ease(vectorValues[0].x, vectorValues[1].x);
        vectorValues[2].y = Ease(vectorValues[0].y, vectorValues[1].y);
        vectorValues[2].z = Ease(vectorValues[0].z, vectorValues[1].z);
        SetUpdateArgument(vectorValues[2]);
        if (percentage == 1)
            SetUpdateArgument(vectorValues[1]);
    }

    void ApplyColorValue()
    {
        colorValues[0, 2] = EaseColor(colorValues[0, 0], colorValues[0, 1]);
        SetUpdateArgument(colorValues[0, 2]);
        if (percentage == 1)
            SetUpdateArgument(colorValues[0, 1]);
    }

    void ApplyRectValue()
    {
        Rect start = rectValues[0], end = rectValues[1];
        rectValues[2] = new Rect(Ease(start.x, end.x), Ease(start.y, end.y), Ease(start.width, end.width),
                                 Ease(start.height, end.height));
        SetUpdateArgument(rectValues[2]);
        if (percentage == 1)
            SetUpdateArgument(rectValues[1]);
    }

    // Channel by channel, r, g, b, a.
    Color EaseColor(Color start, Color end)
    {
        float r = Ease(start.r, end.r);
        float g = Ease(start.g, end.g);
        float b = Ease(start.b, end.b);
        float a = Ease(start.a, end.a);
        return new Color(r, g, b, a);
    }
}
