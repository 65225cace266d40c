using System.Collections;
using MirelEngine;

// Follow operations: called once a frame, each pulls a property of an object one smoothing step
// toward a target and keeps nothing between calls (every step starts from rest). The running
// tweens that face a look target turn through the look follow every late update.
public partial class TweenEngine
{
    const string kAudioFollowMissing = "TweenEngine.AudioFollow: the object has no AudioSource and none was given; nothing follows";
    const string kLookFollowMissing = "TweenEngine.LookFollow: the table has no lookTarget; nothing turns";

    static float FollowTime(Hashtable args)
    {
        if (args.Contains("time"))
            return (float)args["time"] * TweenDefaults.followFactor;
        return TweenDefaults.followTime;
    }

    static float LookFollowTime(Hashtable args)
    {
        if (args.Contains("looktime"))
            return (float)args["looktime"] * TweenDefaults.followFactor;
        if (args.Contains("time"))
            return (float)args["time"] * 0.5f * TweenDefaults.followFactor;
        return TweenDefaults.followTime;
    }

    // One smooth-damp step from rest over the frame's delta time.
    static float Smooth(float current, float target, float smoothTime)
    {
        float velocity = 0;
        return Mathf.SmoothDamp(current, target, ref velocity, smoothTime);
    }

    static float SmoothAngle(float current, float target, float smoothTime)
    {
        float velocity = 0;
        return Mathf.SmoothDampAngle(current, target, ref velocity, smoothTime);
    }

    static Vector3 Smooth(Vector3 current, Vector3 target, float smoothTime)
    {
        return new Vector3(Smooth(current.x, target.x, smoothTime), Smooth(current.y, target.y, smoothTime),
                           Smooth(current.z, target.z, smoothTime));
    }

    static Vector3 SmoothAngles(Vector3 current, Vector3 target, float smoothTime)
    {
        return new Vector3(SmoothAngle(current.x, target.x, smoothTime), SmoothAngle(current.y, target.y, smoothTime),
                           SmoothAngle(current.z, target.z, smoothTime));
    }

    static bool IsLocal(Hashtable args)
    {
        return args.Contains("islocal") ? (bool)args["islocal"] : TweenDefaults.isLocal;
    }

    // ---- Approach ----

    public static float ApproachFloat(float current, float target, float speed)
    {
        return current + (target - current) * speed * Time.deltaTime;
    }

    public static Vector2 ApproachVector2(Vector2 current, Vector2 target, float speed)
    {
        current.x = ApproachFloat(current.x, target.x, speed);
        current.y = ApproachFloat(current.y, target.y, speed);
        return current;
    }

    public static Vector3 ApproachVector3(Vector3 current, Vector3 target, float speed)
    {
        current.x = ApproachFloat(current.x, target.x, speed);
        current.y = ApproachFloat(current.y, target.y, speed);
        current.z = ApproachFloat(current.z, target.z, speed);
        return current;
    }

    // ---- Colour and fade ----

    public static void FadeFollowWith(GameObject target, float alpha, float time)
    {
        FadeFollow(target, MakeArgs("alpha", alpha, "time", time));
    }

    // The alpha under `a`, in the caller's table as the typed forms and scripts expect it to
    // arrive at the colour follow; a table without alpha follows the colour it has.
    public static void FadeFollow(GameObject target, Hashtable args)
    {
        if (args.ContainsKey("alpha"))
            args["a"] = args["alpha"];
        ColorFollow(target, args);
    }

    public static void ColorFollowWith(GameObject target, Color color, float time)
    {
        ColorFollow(target, MakeArgs("color", color, "time", time));
    }

    public static void ColorFollow(GameObject target, Hashtable args)
    {
        args = CleanArgs(args);
        ColorFollowCleaned(target, args);
    }

    static void ColorFollowCleaned(GameObject target, Hashtable args)
    {
        if (!args.Contains("includechildren") || (bool)args["includechildren"])
            foreach (Transform child in target.transform)
                ColorFollowCleaned(child.gameObject, args);
        float smoothTime = FollowTime(args);

        Color current;
        Material material = null;
        if (target.guiTexture)
            current = target.guiTexture.color;
        else if (target.guiText)
        {
            material = target.guiText.material;
            if (material == null)
                return;
            current = material.color;
        }
        else if (target.renderer)
            current = target.renderer.material.color;
        else if (target.light)
            current = target.light.color;
        else
            return;

        Color goal = current;
        if (args.Contains("color"))
            goal = (Color)args["color"];
        if (args.Contains("r"))
            goal.r = (float)args["r"];
        if (args.Contains("g"))
            goal.g = (float)args["g"];
        if (args.Contains("b"))
            goal.b = (float)args["b"];
        if (args.Contains("a"))
            goal.a = (float)args["a"];
        Color next = new Color(Smooth(current.r, goal.r, smoothTime), Smooth(current.g, goal.g, smoothTime),
                               Smooth(current.b, goal.b, smoothTime), Smooth(current.a, goal.a, smoothTime));

        if (target.guiTexture)
            target.guiTexture.color = next;
        else if (material != null)
            material.color = next;
        else if (target.renderer)
            target.renderer.material.color = next;
        else
            target.light.color = next;
    }

    // ---- Audio ----

    public static void AudioFollowWith(GameObject target, float volume, float pitch, float time)
    {
        AudioFollow(target, MakeArgs("volume", volume, "pitch", pitch, "time", time));
    }

    public static void AudioFollow(GameObject target, Hashtable args)
    {
        args = CleanArgs(args);
        float smoothTime = FollowTime(args);
        AudioSource source;
        if (args.Contains("audiosource"))
            source = (AudioSource)args["audiosource"];
        else if (target.GetComponent(typeof(AudioSource)))
            source = (AudioSource)target.GetComponent(typeof(AudioSource));
        else
        {
            Debug.LogError(kAudioFollowMissing);
            return;
        }
        float volume = source.volume, pitch = source.pitch;
        float goalVolume = args.Contains("volume") ? (float)args["volume"] : volume;
        float goalPitch = args.Contains("pitch") ? (float)args["pitch"] : pitch;
        source.volume = SmoothAngle(volume, goalVolume, smoothTime);
        source.pitch = SmoothAngle(pitch, goalPitch, smoothTime);
    }

    // ---- Rotation, scale, position ----

    public static void RotateFollowWith(GameObject target, Vector3 rotation, float time)
    {
        RotateFollow(target, MakeArgs("rotation", rotation, "time", time));
    }

    public static void RotateFollow(GameObject target, Hashtable args)
    {
        args = CleanArgs(args);
        Transform transform = target.transform;
        Vector3 remembered = transform.eulerAngles;
        float smoothTime = FollowTime(args);
        bool local = IsLocal(args);
        Vector3 current = local ? transform.localEulerAngles : transform.eulerAngles;
        Vector3 goal = Vector3.zero;
        object rotation = args["rotation"];
        if (rotation is Transform)
            goal = ((Transform)rotation).eulerAngles;
        else if (rotation is Vector3)
            goal = (Vector3)rotation;
        Vector3 next = SmoothAngles(current, goal, smoothTime);
        if (local)
            transform.localEulerAngles = next;
        else
            transform.eulerAngles = next;
        Rigidbody body = target.rigidbody;
        if (body != null)
        {
            Vector3 turned = transform.eulerAngles;
            transform.eulerAngles = remembered;
            body.MoveRotation(Quaternion.Euler(turned));
        }
    }

    public static void ScaleFollowWith(GameObject target, Vector3 scale, float time)
    {
        ScaleFollow(target, MakeArgs("scale", scale, "time", time));
    }

    public static void ScaleFollow(GameObject target, Hashtable args)
    {
        args = CleanArgs(args);
        Transform transform = target.transform;
        float smoothTime = FollowTime(args);
        Vector3 current = transform.localScale;
        Vector3 goal = current;
        if (args.Contains("scale"))
        {
            object scale = args["scale"];
            if (scale is Transform)
                goal = ((Transform)scale).localScale;
            else if (scale is Vector3)
                goal = (Vector3)scale;
        }
        else
            goal = ComponentsOver(args, goal);
        transform.localScale = Smooth(current, goal, smoothTime);
    }

    public static void MoveFollowWith(GameObject target, Vector3 position, float time)
    {
        MoveFollow(target, MakeArgs("position", position, "time", time));
    }

    public static void MoveFollow(GameObject target, Hashtable args)
    {
        args = CleanArgs(args);
        Transform transform = target.transform;
        Vector3 remembered = transform.position;
        float smoothTime = FollowTime(args);
        bool local = IsLocal(args);
        Vector3 current = local ? transform.localPosition : transform.position;
        Vector3 goal = current;
        if (args.Contains("position"))
        {
            object position = args["position"];
            if (position is Transform)
                goal = ((Transform)position).position;
            else if (position is Vector3)
                goal = (Vector3)position;
        }
        else
            goal = ComponentsOver(args, goal);
        Vector3 next = Smooth(current, goal, smoothTime);
        if (args.Contains("facemovement") && (bool)args["facemovement"])
            args["looktarget"] = next;
        if (args.Contains("looktarget"))
            LookFollowCleaned(target, args);
        if (local)
            transform.localPosition = next;
        else
            transform.position = next;
        Rigidbody body = target.rigidbody;
        if (body != null)
        {
            Vector3 moved = transform.position;
            transform.position = remembered;
            body.MovePosition(moved);
        }
    }

    // ---- Facing ----

    public static void LookFollowWith(GameObject target, Vector3 lookTarget, float time)
    {
        LookFollow(target, MakeArgs("looktarget", lookTarget, "time", time));
    }

    public static void LookFollow(GameObject target, Hashtable args)
    {
        LookFollowCleaned(target, CleanArgs(args));
    }

    // The tween's late update: its table is clean already.
    void FollowLookTarget()
    {
        LookFollowCleaned(gameObject, args);
    }

    static void LookFollowCleaned(GameObject target, Hashtable args)
    {
        Transform transform = target.transform;
        float smoothTime = LookFollowTime(args);
        Vector3 remembered = transform.eulerAngles;
        if (!args.Contains("looktarget"))
        {
            Debug.LogError(kLookFollowMissing);
            return;
        }
        Vector3 up = args["up"] is Vector3 ? (Vector3)args["up"] : TweenDefaults.up;
        object lookTarget = args["looktarget"];
        if (lookTarget is Transform)
            transform.LookAt((Transform)lookTarget, up);
        else if (lookTarget is Vector3)
            transform.LookAt((Vector3)lookTarget, up);
        Vector3 goal = transform.eulerAngles;
        transform.eulerAngles = remembered;
        transform.eulerAngles = SmoothAngles(transform.eulerAngles, goal, smoothTime);
        string axis = args["axis"] as string;
        if (axis != null)
        {
            Vector3 turned = transform.eulerAngles;
            switch (axis)
            {
                case "x": transform.eulerAngles = new Vector3(turned.x, remembered.y, remembered.z); break;
                case "y": transform.eulerAngles = new Vector3(remembered.x, turned.y, remembered.z); break;
                case "z": transform.eulerAngles = new Vector3(remembered.x, remembered.y, turned.z); break;
            }
        }
    }
}
