using System.Collections;
using MirelEngine;

// The calls through which game scripts start tweens. Each effect has a typed form, which packs
// its values into a table, and a table form, which works on a cleaned copy of the caller's
// table (the caller's own is never changed), writes the effect type and method, prepares the
// target where the effect says so, and launches the tween.
public partial class TweenEngine
{
    const string kScreenFadeMissing = "TweenEngine: there is no screen fade; call ScreenFadeAdd before fading the screen";

    static void DefaultToLinear(Hashtable args)
    {
        if (!args.Contains("easetype"))
            args["easetype"] = EaseType.linear;
    }

    static void Write(Hashtable args, string type, string method)
    {
        args["effecttype"] = type;
        if (method != null)
            args["effectmethod"] = method;
    }

    // A Transform under `key` is replaced by its pose at the time of the call, so that moving
    // that Transform later does not change the tween.
    static void SnapshotTransform(Hashtable args, string key)
    {
        Transform source = args[key] as Transform;
        if (source == null)
            return;
        args["position"] = source.position;
        args["rotation"] = source.eulerAngles;
        args["scale"] = source.localScale;
    }

    // Starts the same colour tween on every object below the target, each with its own copy of
    // the table marked as a child's, whose callbacks do not run.
    delegate void TableForm(GameObject target, Hashtable args);

    static void ForChildren(GameObject target, Hashtable args, TableForm form)
    {
        if (args.Contains("includechildren") && !(bool)args["includechildren"])
            return;
        foreach (Transform child in target.transform)
        {
            Hashtable copy = (Hashtable)args.Clone();
            copy["ischild"] = true;
            form(child.gameObject, copy);
        }
    }

    static bool HasScreenFade()
    {
        if (screenFadeObject)
            return true;
        Debug.LogError(kScreenFadeMissing);
        return false;
    }

    // ---- Screen fades ----

    public static void StartScreenFadeFromTweenWith(float amount, float time)
    {
        if (HasScreenFade())
            StartScreenFadeFromTween(MakeArgs("amount", amount, "time", time));
    }

    public static void StartScreenFadeFromTween(Hashtable args)
    {
        if (HasScreenFade())
            StartColorFromTween(screenFadeObject, args);
    }

    public static void StartScreenFadeToTweenWith(float amount, float time)
    {
        if (HasScreenFade())
            StartScreenFadeToTween(MakeArgs("amount", amount, "time", time));
    }

    public static void StartScreenFadeToTween(Hashtable args)
    {
        if (HasScreenFade())
            StartColorToTween(screenFadeObject, args);
    }

    // ---- Values ----

    public static void StartValueTween(GameObject target, Hashtable args)
    {
        args = CleanArgs(args);
        if (!args.Contains("onupdate") || !args.Contains("from") || !args.Contains("to"))
        {
            Debug.LogError("TweenEngine.StartValueTween: a value tween needs onUpdate, from and to; nothing was started");
            return;
        }
        args["effecttype"] = "value";
        object from = args["from"];
        if (from is Vector2)
            args["effectmethod"] = "vector2";
        else if (from is Vector3)
            args["effectmethod"] = "vector3";
        else if (from is Rect)
            args["effectmethod"] = "rect";
        else if (from is float)
            args["effectmethod"] = "float";
        else if (from is Color)
            args["effectmethod"] = "color";
        else
        {
            Debug.LogError("TweenEngine.StartValueTween: from must be a float, Vector2, Vector3, Rect or Color; nothing was started");
            return;
        }
        DefaultToLinear(args);
        Launch(target, args);
    }

    // ---- Colours ----

    public static void StartFadeFromTweenWith(GameObject target, float alpha, float time)
    {
        StartFadeFromTween(target, MakeArgs("alpha", alpha, "time", time));
    }

    public static void StartFadeFromTween(GameObject target, Hashtable args)
    {
        StartColorFromTween(target, args);
    }

    public static void StartFadeToTweenWith(GameObject target, float alpha, float time)
    {
        StartFadeToTween(target, MakeArgs("alpha", alpha, "time", time));
    }

    public static void StartFadeToTween(GameObject target, Hashtable args)
    {
        StartColorToTween(target, args);
    }

    public static void StartColorFromTweenWith(GameObject target, Color color, float time)
    {
        StartColorFromTween(target, MakeArgs("color", color, "time", time));
    }

    public static void StartColorFromTween(GameObject target, Hashtable args)
    {
        args = CleanArgs(args);
        ForChildren(target, args, StartColorFromTween);
        DefaultToLinear(args);

        Color current = new Color(0, 0, 0, 0);
        if (target.guiTexture)
            current = target.guiTexture.color;
        else if (target.guiText)
            current = target.guiText.material.color;
        else if (target.renderer)
            current = target.renderer.material.color;
        else if (target.light)
            current = target.light.color;

        Color start = current;
        if (args.Contains("color"))
            start = (Color)args["color"];
        else
        {
            if (args.Contains("r"))
                start.r = (float)args["r"];
            if (args.Contains("g"))
                start.g = (float)args["g"];
            if (args.Contains("b"))
                start.b = (float)args["b"];
            if (args.Contains("a"))
                start.a = (float)args["a"];
        }
        if (args.Contains("amount"))
        {
            start.a = (float)args["amount"];
            args.Remove("amount");
        }
        else if (args.Contains("alpha"))
        {
            start.a = (float)args["alpha"];
            args.Remove("alpha");
        }

        if (target.guiTexture)
            target.guiTexture.color = start;
        else if (target.guiText)
            target.guiText.material.color = start;
        else if (target.renderer)
            target.renderer.material.color = start;
        else if (target.light)
            target.light.color = start;

        args["color"] = current;
        Write(args, "color", "to");
        Launch(target, args);
    }

    public static void StartColorToTweenWith(GameObject target, Color color, float time)
    {
        StartColorToTween(target, MakeArgs("color", color, "time", time));
    }

    public static void StartColorToTween(GameObject target, Hashtable args)
    {
        args = CleanArgs(args);
        ForChildren(target, args, StartColorToTween);
        DefaultToLinear(args);
        Write(args, "color", "to");
        Launch(target, args);
    }

    // ---- Audio ----

    public static void StartAudioFromTweenWith(GameObject target, float volume, float pitch, float time)
    {
        StartAudioFromTween(target, MakeArgs("volume", volume, "pitch", pitch, "time", time));
    }

    public static void StartAudioFromTween(GameObject target, Hashtable args)
    {
        args = CleanArgs(args);
        AudioSource source;
        if (args.Contains("audiosource"))
            source = (AudioSource)args["audiosource"];
        else if (target.GetComponent(typeof(AudioSource)))
            source = (AudioSource)target.GetComponent(typeof(AudioSource));
        else
        {
            Debug.LogError("TweenEngine.StartAudioFromTween: the target has no AudioSource and none was given; nothing was started");
            return;
        }
        Vector2 end = new Vector2(source.volume, source.pitch);
        Vector2 start = end;
        if (args.Contains("volume"))
            start.x = (float)args["volume"];
        if (args.Contains("pitch"))
            start.y = (float)args["pitch"];
        source.volume = start.x;
        source.pitch = start.y;
        args["volume"] = end.x;
        args["pitch"] = end.y;
        DefaultToLinear(args);
        Write(args, "audio", "to");
        Launch(target, args);
    }

    public static void StartAudioToTweenWith(GameObject target, float volume, float pitch, float time)
    {
        StartAudioToTween(target, MakeArgs("volume", volume, "pitch", pitch, "time", time));
    }

    public static void StartAudioToTween(GameObject target, Hashtable args)
    {
        args = CleanArgs(args);
        DefaultToLinear(args);
        Write(args, "audio", "to");
        Launch(target, args);
    }

    public static void StartClipTweenWith(GameObject target, AudioClip clip, float delay)
    {
        StartClipTween(target, MakeArgs("audioclip", clip, "delay", delay));
    }

    public static void StartClipTween(GameObject target, Hashtable args)
    {
        args = CleanArgs(args);
        Write(args, "clip", null);
        Launch(target, args);
    }

    // ---- Look ----

    public static void StartLookFromTweenWith(GameObject target, Vector3 lookTarget, float time)
    {
        StartLookFromTween(target, MakeArgs("looktarget", lookTarget, "time", time));
    }

    // The target turns to face the point at once and turns back over the tween.
    public static void StartLookFromTween(GameObject target, Hashtable args)
    {
        args = CleanArgs(args);
        Transform transform = target.transform;
        Vector3 initial = transform.eulerAngles;
        object lookTarget = args["looktarget"];
        if (lookTarget == null)
            throw new System.NullReferenceException("TweenEngine.StartLookFromTween: lookTarget is missing");
        Vector3 up = args.Contains("up") ? (Vector3)args["up"] : TweenDefaults.up;
        if (lookTarget is Transform)
            transform.LookAt((Transform)lookTarget, up);
        else if (lookTarget is Vector3)
            transform.LookAt((Vector3)lookTarget, up);
        string axis = args["axis"] as string;
        if (axis == "x" || axis == "y" || axis == "z")
        {
            Vector3 turned = transform.eulerAngles;
            Vector3 kept = initial;
            if (axis == "x")
                kept.x = turned.x;
            else if (axis == "y")
                kept.y = turned.y;
            else
                kept.z = turned.z;
            transform.eulerAngles = kept;
        }
        args["rotation"] = initial;
        Write(args, "rotate", "to");
        Launch(target, args);
    }

    public static void StartLookToTweenWith(GameObject target, Vector3 lookTarget, float time)
    {
        StartLookToTween(target, MakeArgs("looktarget", lookTarget, "time", time));
    }

    public static void StartLookToTween(GameObject target, Hashtable args)
    {
        args = CleanArgs(args);
        Transform lookTarget = args["looktarget"] as Transform;
        if (lookTarget != null)
        {
            args["position"] = lookTarget.position;
            args["rotation"] = lookTarget.eulerAngles;
        }
        Write(args, "look", "to");
        Launch(target, args);
    }

    // ---- Move ----

    public static void StartTransformTweenAWith(GameObject target, Vector3 position, float time)
    {
        StartTransformTweenA(target, MakeArgs("position", position, "time", time));
    }

    public static void StartTransformTweenA(GameObject target, Hashtable args)
    {
        args = CleanArgs(args);
        SnapshotTransform(args, "position");
        Write(args, "move", "to");
        Launch(target, args);
    }

    public static void StartMoveFromTweenWith(GameObject target, Vector3 position, float time)
    {
        StartMoveFromTween(target, MakeArgs("position", position, "time", time));
    }

    // The target jumps to the start at once and moves back to where it stood.
    public static void StartMoveFromTween(GameObject target, Hashtable args)
    {
        args = CleanArgs(args);
        Transform transform = target.transform;
        bool local = args.Contains("islocal") ? (bool)args["islocal"] : TweenDefaults.isLocal;
        if (args.Contains("path"))
        {
            Vector3[] points = PathPoints(args["path"]);
            if (points.Length > 0)
            {
                Vector3 standing = local ? transform.localPosition : transform.position;
                // Whether the path already ends where the object stands is judged in world space,
                // as the path's points are world points when Transforms give them.
                if (points[points.Length - 1] != transform.position)
                {
                    Vector3[] longer = new Vector3[points.Length + 1];
                    points.CopyTo(longer, 0);
                    longer[points.Length] = standing;
                    points = longer;
                }
                if (local)
                    transform.localPosition = points[0];
                else
                    transform.position = points[0];
            }
            args["path"] = points;
        }
        else
        {
            Vector3 initial = local ? transform.localPosition : transform.position;
            Vector3 start = initial;
            object position = args["position"];
            if (position is Transform)
                start = ((Transform)position).position;
            else if (position is Vector3)
                start = (Vector3)position;
            else if (!args.Contains("position"))
                start = ComponentsOver(args, start);
            if (local)
                transform.localPosition = start;
            else
                transform.position = start;
            args["position"] = initial;
        }
        Write(args, "move", "to");
        Launch(target, args);
    }

    // A path given as points (copied) or as Transforms (their world positions).
    static Vector3[] PathPoints(object path)
    {
        Vector3[] points = path as Vector3[];
        if (points != null)
            return (Vector3[])points.Clone();
        Transform[] transforms = path as Transform[];
        if (transforms != null)
        {
            points = new Vector3[transforms.Length];
            for (int i = 0; i < transforms.Length; ++i)
                points[i] = transforms[i].position;
            return points;
        }
        Debug.LogError("TweenEngine: a path must be an array of Vector3 or of Transforms; it is taken as empty");
        return new Vector3[0];
    }

    // `value` with its x, y and z replaced by the table's x, y and z where present.
    static Vector3 ComponentsOver(Hashtable args, Vector3 value)
    {
        if (args.Contains("x"))
            value.x = (float)args["x"];
        if (args.Contains("y"))
            value.y = (float)args["y"];
        if (args.Contains("z"))
            value.z = (float)args["z"];
        return value;
    }

    public static void StartMoveAddTweenWith(GameObject target, Vector3 amount, float time)
    {
        StartMoveAddTween(target, MakeArgs("amount", amount, "time", time));
    }

    public static void StartMoveAddTween(GameObject target, Hashtable args)
    {
        StartPlain(target, args, "move", "add");
    }

    public static void StartMoveByTweenWith(GameObject target, Vector3 amount, float time)
    {
        StartMoveByTween(target, MakeArgs("amount", amount, "time", time));
    }

    public static void StartMoveByTween(GameObject target, Hashtable args)
    {
        StartPlain(target, args, "move", "by");
    }

    static void StartPlain(GameObject target, Hashtable args, string type, string method)
    {
        args = CleanArgs(args);
        Write(args, type, method);
        Launch(target, args);
    }

    // ---- Scale ----

    public static void StartTransformTweenBWith(GameObject target, Vector3 scale, float time)
    {
        StartTransformTweenB(target, MakeArgs("scale", scale, "time", time));
    }

    public static void StartTransformTweenB(GameObject target, Hashtable args)
    {
        args = CleanArgs(args);
        SnapshotTransform(args, "scale");
        Write(args, "scale", "to");
        Launch(target, args);
    }

    public static void StartScaleTweenWith(GameObject target, Vector3 scale, float time)
    {
        StartScaleTween(target, MakeArgs("scale", scale, "time", time));
    }

    // Scale from: the target takes the start scale at once and grows back to its own.
    public static void StartScaleTween(GameObject target, Hashtable args)
    {
        args = CleanArgs(args);
        Transform transform = target.transform;
        Vector3 initial = transform.localScale;
        Vector3 start = initial;
        object scale = args["scale"];
        if (scale is Transform)
            start = ((Transform)scale).localScale;
        else if (scale is Vector3)
            start = (Vector3)scale;
        else if (!args.Contains("scale"))
            start = ComponentsOver(args, start);
        transform.localScale = start;
        args["scale"] = initial;
        Write(args, "scale", "to");
        Launch(target, args);
    }

    public static void StartScaleAddTweenWith(GameObject target, Vector3 amount, float time)
    {
        StartScaleAddTween(target, MakeArgs("amount", amount, "time", time));
    }

    public static void StartScaleAddTween(GameObject target, Hashtable args)
    {
        StartPlain(target, args, "scale", "add");
    }

    public static void StartScaleByTweenWith(GameObject target, Vector3 amount, float time)
    {
        StartScaleByTween(target, MakeArgs("amount", amount, "time", time));
    }

    public static void StartScaleByTween(GameObject target, Hashtable args)
    {
        StartPlain(target, args, "scale", "by");
    }

    // ---- Rotate ----

    public static void StartRotateToTweenWith(GameObject target, Vector3 rotation, float time)
    {
        StartRotateToTween(target, MakeArgs("rotation", rotation, "time", time));
    }

    public static void StartRotateToTween(GameObject target, Hashtable args)
    {
        args = CleanArgs(args);
        SnapshotTransform(args, "rotation");
        Write(args, "rotate", "to");
        Launch(target, args);
    }

    public static void StartRotateFromTweenWith(GameObject target, Vector3 rotation, float time)
    {
        StartRotateFromTween(target, MakeArgs("rotation", rotation, "time", time));
    }

    public static void StartRotateFromTween(GameObject target, Hashtable args)
    {
        args = CleanArgs(args);
        Transform transform = target.transform;
        bool local = args.Contains("islocal") ? (bool)args["islocal"] : TweenDefaults.isLocal;
        Vector3 initial = local ? transform.localEulerAngles : transform.eulerAngles;
        Vector3 start = initial;
        object rotation = args["rotation"];
        if (rotation is Transform)
            start = ((Transform)rotation).eulerAngles;
        else if (rotation is Vector3)
            start = (Vector3)rotation;
        else if (!args.Contains("rotation"))
            start = ComponentsOver(args, start);
        if (local)
            transform.localEulerAngles = start;
        else
            transform.eulerAngles = start;
        args["rotation"] = initial;
        Write(args, "rotate", "to");
        Launch(target, args);
    }

    public static void StartRotateAddTweenWith(GameObject target, Vector3 amount, float time)
    {
        StartRotateAddTween(target, MakeArgs("amount", amount, "time", time));
    }

    public static void StartRotateAddTween(GameObject target, Hashtable args)
    {
        StartPlain(target, args, "rotate", "add");
    }

    public static void StartRotateByTweenWith(GameObject target, Vector3 amount, float time)
    {
        StartRotateByTween(target, MakeArgs("amount", amount, "time", time));
    }

    public static void StartRotateByTween(GameObject target, Hashtable args)
    {
        StartPlain(target, args, "rotate", "by");
    }

    // ---- Shake and punch ----

    public static void StartShakePositionTweenWith(GameObject target, Vector3 amount, float time)
    {
        StartShakePositionTween(target, MakeArgs("amount", amount, "time", time));
    }

    public static void StartShakePositionTween(GameObject target, Hashtable args)
    {
        StartPlain(target, args, "shake", "position");
    }

    public static void StartShakeScaleTweenWith(GameObject target, Vector3 amount, float time)
    {
        StartShakeScaleTween(target, MakeArgs("amount", amount, "time", time));
    }

    public static void StartShakeScaleTween(GameObject target, Hashtable args)
    {
        StartPlain(target, args, "shake", "scale");
    }

    public static void StartShakeRotationTweenWith(GameObject target, Vector3 amount, float time)
    {
        StartShakeRotationTween(target, MakeArgs("amount", amount, "time", time));
    }

    public static void StartShakeRotationTween(GameObject target, Hashtable args)
    {
        StartPlain(target, args, "shake", "rotation");
    }

    // Punches evaluate their own decaying curve, whatever ease the caller asked for.
    static void StartPunch(GameObject target, Hashtable args, string method)
    {
        args = CleanArgs(args);
        args["easetype"] = EaseType.punch;
        Write(args, "punch", method);
        Launch(target, args);
    }

    public static void StartPunchPositionTweenWith(GameObject target, Vector3 amount, float time)
    {
        StartPunchPositionTween(target, MakeArgs("amount", amount, "time", time));
    }

    public static void StartPunchPositionTween(GameObject target, Hashtable args)
    {
        StartPunch(target, args, "position");
    }

    public static void StartPunchRotationTweenWith(GameObject target, Vector3 amount, float time)
    {
        StartPunchRotationTween(target, MakeArgs("amount", amount, "time", time));
    }

    public static void StartPunchRotationTween(GameObject target, Hashtable args)
    {
        StartPunch(target, args, "rotation");
    }

    // Punch scale.
    public static void StartPresetTweenWith(GameObject target, Vector3 amount, float time)
    {
        StartPresetTween(target, MakeArgs("amount", amount, "time", time));
    }

    public static void StartPresetTween(GameObject target, Hashtable args)
    {
        StartPunch(target, args, "scale");
    }
}
