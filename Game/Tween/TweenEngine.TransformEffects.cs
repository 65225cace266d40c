using System.Collections;
using MirelEngine;

// Look, move, scale and rotate tweens: their start and end values, generated once when the first
// pass begins, and the steps that ease between them. Every step that moves or turns an object
// with a rigidbody puts the transform back where the step found it and hands the new pose to the
// body as a kinematic move, which the physics step carries out.
public partial class TweenEngine
{
    // The pose a transform step found and the one it left, both world: positions for move, shake
    // and punch position, Euler angles for the rotations.
    internal Vector3 poseBeforeStep;
    internal Vector3 poseAfterStep;
    internal PathSpline pathSpline;

    // What the last step handed to the body, if anything.
    enum HandedPose
    {
        None,
        Position,
        Rotation,
    }

    HandedPose handedPose;

    // ---- Shared pieces ----

    // The eased vector, x, then y, then z, each with its own curve evaluation.
    Vector3 EaseVector(Vector3 start, Vector3 end)
    {
        float x = Ease(start.x, end.x);
        float y = Ease(start.y, end.y);
        float z = Ease(start.z, end.z);
        return new Vector3(x, y, z);
    }

    // Each end angle moved by at most one whole turn so that it is reached the shorter way.
    static Vector3 ShorterWay(Vector3 start, Vector3 end)
    {
        return new Vector3(angleLerp(start.x, end.x, 1), angleLerp(start.y, end.y, 1), angleLerp(start.z, end.z, 1));
    }

    // A pass as long as the distance at `speed` units (or degrees) a second.
    void TimeFromSpeed(Vector3 start, Vector3 end)
    {
        if (!args.Contains("speed"))
            return;
        double distance = Mathf.Abs(Vector3.Distance(start, end));
        time = (float)(distance / (float)args["speed"]);
    }

    // `value` with each of the table's x, y and z that is present passed through `combine`.
    delegate float Combine(float current, float given);

    Vector3 CombineComponents(Vector3 value, Combine combine)
    {
        if (args.Contains("x"))
            value.x = combine(value.x, (float)args["x"]);
        if (args.Contains("y"))
            value.y = combine(value.y, (float)args["y"]);
        if (args.Contains("z"))
            value.z = combine(value.z, (float)args["z"]);
        return value;
    }

    static float Replace(float current, float given) { return given; }
    static float Add(float current, float given) { return current + given; }

    void HandPositionToBody()
    {
        poseAfterStep = transform.position;
        if (!physics)
            return;
        transform.position = poseBeforeStep;
        Rigidbody body = rigidbody;
        // The body may have gone while the tween ran: the transform then keeps the new pose.
        if (body == null)
        {
            transform.position = poseAfterStep;
            return;
        }
        body.MovePosition(poseAfterStep);
        handedPose = HandedPose.Position;
    }

    // A root object's world position is its own, so a step that moves a body goes to the body
    // alone, as one kinematic move, instead of writing the transform forward and back around
    // it (each write re-places the body and its bounds in the physics world). The transform
    // stays where the physics step left it, as it does after the round trip.
    bool HandsPositionStraightToBody()
    {
        return physics && !isLocal && transform.parent == null;
    }

    void HandPlacedPositionToBody(Vector3 placed)
    {
        poseAfterStep = placed;
        Rigidbody body = rigidbody;
        if (body == null)
        {
            transform.position = placed;
            return;
        }
        body.MovePosition(placed);
        handedPose = HandedPose.Position;
    }

    void HandRotationToBody()
    {
        poseAfterStep = transform.eulerAngles;
        if (!physics)
            return;
        transform.eulerAngles = poseBeforeStep;
        Rigidbody body = rigidbody;
        if (body == null)
        {
            transform.eulerAngles = poseAfterStep;
            return;
        }
        body.MoveRotation(Quaternion.Euler(poseAfterStep));
        handedPose = HandedPose.Rotation;
    }

    // A body freed by this tween is placed on the pose the last step handed it, which the
    // physics step would not carry out for a body that is no longer kinematic, and left at rest
    // there instead of flying on with the speed of the tween's last move.
    void SettleBody(Rigidbody body)
    {
        if (handedPose == HandedPose.Position)
            body.MovePosition(poseAfterStep);
        else if (handedPose == HandedPose.Rotation)
            body.MoveRotation(Quaternion.Euler(poseAfterStep));
        else
            return;
        body.velocity = Vector3.zero;
        body.angularVelocity = Vector3.zero;
    }

    // Turns the object to face the table's look target with the table's up direction; a value
    // that is neither a Transform nor a point turns nothing.
    void FaceLookTarget(Transform turned, object lookTarget)
    {
        Vector3 up = args.Contains("up") ? (Vector3)args["up"] : TweenDefaults.up;
        if (lookTarget is Transform)
            turned.LookAt((Transform)lookTarget, up);
        else if (lookTarget is Vector3)
            turned.LookAt((Vector3)lookTarget, up);
    }

    // `end` with every axis but the table's `axis` back at `start`; no axis, or another text,
    // keeps all three.
    Vector3 RestrictToAxis(Vector3 start, Vector3 end)
    {
        string axis = args["axis"] as string;
        if (axis == null)
            return end;
        switch (axis)
        {
            case "x": return new Vector3(end.x, start.y, start.z);
            case "y": return new Vector3(start.x, end.y, start.z);
            case "z": return new Vector3(start.x, start.y, end.z);
        }
        return end;
    }

    // ---- Look ----

    void GenerateLookTargets()
    {
        vectorValues = new Vector3[3];
        vectorValues[0] = transform.eulerAngles;
        if (args.Contains("looktarget"))
            FaceLookTarget(transform, args["looktarget"]);
        else
        {
            Debug.LogError("TweenEngine: a look tween needs lookTarget; the tween is removed");
            Dispose();
        }
        vectorValues[1] = transform.eulerAngles;
        transform.eulerAngles = vectorValues[0];
        vectorValues[1] = ShorterWay(vectorValues[0], RestrictToAxis(vectorValues[0], vectorValues[1]));
        TimeFromSpeed(vectorValues[0], vectorValues[1]);
    }

    void ApplyLook()
    {
        vectorValues[2] = EaseVector(vectorValues[0], vectorValues[1]);
        if (isLocal)
            transform.localRotation = Quaternion.Euler(vectorValues[2]);
        else
            transform.rotation = Quaternion.Euler(vectorValues[2]);
    }

    // ---- Move ----

    void FaceEndWhileMoving(Vector3 end)
    {
        if (args.Contains("facemovement") && (bool)args["facemovement"])
            args["looktarget"] = end;
    }

    void GenerateMoveToTargets()
    {
        vectorValues = new Vector3[3];
        vectorValues[0] = vectorValues[1] = isLocal ? transform.localPosition : transform.position;
        if (args.Contains("position"))
        {
            object position = args["position"];
            if (position is Transform)
                vectorValues[1] = ((Transform)position).position;
            else if (position is Vector3)
                vectorValues[1] = (Vector3)position;
        }
        else
            vectorValues[1] = CombineComponents(vectorValues[1], Replace);
        FaceEndWhileMoving(vectorValues[1]);
        TimeFromSpeed(vectorValues[0], vectorValues[1]);
    }

    void GenerateMoveByTargets()
    {
        vectorValues = new Vector3[5];
        vectorValues[4] = transform.eulerAngles;
        vectorValues[0] = vectorValues[1] = vectorValues[3] = transform.position;
        if (args.Contains("amount"))
            vectorValues[1] = vectorValues[0] + (Vector3)args["amount"];
        else
            vectorValues[1] = CombineComponents(vectorValues[1], Add);
        FaceEndWhileMoving(vectorValues[1]);
        TimeFromSpeed(vectorValues[0], vectorValues[1]);
    }

    // The path's control points: the object's own position in front when it stands elsewhere
    // (unless the table says not to start from it), the points, and an extrapolated or, for a
    // closed path, wrapped control point at each end.
    void GenerateMovePathTargets()
    {
        Vector3[] points = PathPoints(args["path"]);
        if (points.Length < 2)
        {
            Debug.LogError("TweenEngine: a path tween needs at least two path points; the tween is removed");
            Dispose();
            return;
        }
        Vector3 standing = transform.position;
        bool fromCurrent = !args.Contains("startfromcurrent") || (bool)args["startfromcurrent"];
        bool prepend = fromCurrent && standing != points[0];
        int offset = prepend ? 2 : 1;
        Vector3[] entries = new Vector3[points.Length + offset + 1];
        if (prepend)
            entries[1] = standing;
        points.CopyTo(entries, offset);
        int n = entries.Length;
        entries[0] = entries[1] + (entries[1] - entries[2]);
        entries[n - 1] = entries[n - 2] + (entries[n - 2] - entries[n - 3]);
        if (entries[1] == entries[n - 2])
        {
            entries[0] = entries[n - 3];
            entries[n - 1] = entries[2];
        }
        vectorValues = entries;
        pathSpline = new PathSpline(entries);
        if (args.Contains("speed"))
            time = PathLength(entries) / (float)args["speed"];
    }

    void ApplyMoveTo()
    {
        poseBeforeStep = transform.position;
        vectorValues[2] = EaseVector(vectorValues[0], vectorValues[1]);
        Vector3 placed = percentage == 1 ? vectorValues[1] : vectorValues[2];
        if (HandsPositionStraightToBody())
        {
            HandPlacedPositionToBody(placed);
            return;
        }
        if (isLocal)
            transform.localPosition = placed;
        else
            transform.position = placed;
        HandPositionToBody();
    }

    // Eases along the curve parameter, held on the path between its first and last points.
    float PathParameter(float at)
    {
        float t = EaseValue(easeCurve, 0, 1, at);
        return Mathf.Clamp01(t);
    }

    void ApplyMovePath()
    {
        poseBeforeStep = transform.position;
        Vector3 point = pathSpline.PathPoint(PathParameter(percentage));
        bool straight = HandsPositionStraightToBody();
        if (!straight)
        {
            if (isLocal)
                transform.localPosition = point;
            else
                transform.position = point;
        }
        if (args.Contains("facemovement") && (bool)args["facemovement"])
        {
            float ahead = args.Contains("lookahead") ? (float)args["lookahead"] : TweenDefaults.lookAhead;
            args["looktarget"] = pathSpline.PathPoint(PathParameter(Mathf.Min(1, percentage + ahead)));
        }
        if (straight)
            HandPlacedPositionToBody(point);
        else
            HandPositionToBody();
    }

    // Moves by the eased difference since the last step, along the axes the object had when the
    // tween started while it faces a look target, so that other motion of the object adds up.
    void ApplyMoveBy()
    {
        poseBeforeStep = transform.position;
        bool facing = args.Contains("looktarget");
        Vector3 turned = Vector3.zero;
        if (facing)
        {
            turned = transform.eulerAngles;
            transform.eulerAngles = vectorValues[4];
        }
        vectorValues[2] = EaseVector(vectorValues[0], vectorValues[1]);
        transform.Translate(vectorValues[2] - vectorValues[3], space);
        vectorValues[3] = vectorValues[2];
        if (facing)
            transform.eulerAngles = turned;
        HandPositionToBody();
    }

    // ---- Scale ----

    void StartScaleTargets()
    {
        vectorValues = new Vector3[3];
        vectorValues[0] = vectorValues[1] = transform.localScale;
    }

    void GenerateScaleToTargets()
    {
        StartScaleTargets();
        if (args.Contains("scale"))
        {
            object scale = args["scale"];
            if (scale is Transform)
                vectorValues[1] = ((Transform)scale).localScale;
            else if (scale is Vector3)
                vectorValues[1] = (Vector3)scale;
        }
        else
            vectorValues[1] = CombineComponents(vectorValues[1], Replace);
        TimeFromSpeed(vectorValues[0], vectorValues[1]);
    }

    void GenerateScaleByTargets()
    {
        StartScaleTargets();
        if (args.Contains("amount"))
            vectorValues[1] = Vector3.Scale(vectorValues[0], (Vector3)args["amount"]);
        else
            vectorValues[1] = CombineComponents(vectorValues[1], (current, given) => current * given);
        TimeFromSpeed(vectorValues[0], vectorValues[1]);
    }

    void GenerateScaleAddTargets()
    {
        StartScaleTargets();
        if (args.Contains("amount"))
            vectorValues[1] = vectorValues[0] + (Vector3)args["amount"];
        else
            vectorValues[1] = CombineComponents(vectorValues[1], Add);
        TimeFromSpeed(vectorValues[0], vectorValues[1]);
    }

    // Scale is written outright, also on objects with a rigidbody.
    void ApplyScale()
    {
        vectorValues[2] = EaseVector(vectorValues[0], vectorValues[1]);
        transform.localScale = vectorValues[2];
        if (percentage == 1)
            transform.localScale = vectorValues[1];
    }

    // ---- Rotate ----

    void GenerateRotateToTargets()
    {
        vectorValues = new Vector3[3];
        vectorValues[0] = vectorValues[1] = isLocal ? transform.localEulerAngles : transform.eulerAngles;
        if (args.Contains("rotation"))
        {
            object rotation = args["rotation"];
            if (rotation is Transform)
                vectorValues[1] = ((Transform)rotation).eulerAngles;
            else if (rotation is Vector3)
                vectorValues[1] = (Vector3)rotation;
        }
        else
            vectorValues[1] = CombineComponents(vectorValues[1], Replace);
        vectorValues[1] = ShorterWay(vectorValues[0], vectorValues[1]);
        TimeFromSpeed(vectorValues[0], vectorValues[1]);
    }

    void StartRotateByTargets()
    {
        vectorValues = new Vector3[4];
        vectorValues[0] = vectorValues[1] = vectorValues[3] = transform.eulerAngles;
    }

    // Degrees added, not wrapped: 720 turns twice.
    void GenerateRotateAddTargets()
    {
        StartRotateByTargets();
        if (args.Contains("amount"))
            vectorValues[1] = vectorValues[0] + (Vector3)args["amount"];
        else
            vectorValues[1] = CombineComponents(vectorValues[1], Add);
        TimeFromSpeed(vectorValues[0], vectorValues[1]);
    }

    // Whole turns.
    void GenerateRotateByTargets()
    {
        StartRotateByTargets();
        if (args.Contains("amount"))
            vectorValues[1] = vectorValues[0] + 360 * (Vector3)args["amount"];
        else
            vectorValues[1] = CombineComponents(vectorValues[1], (current, given) => current + 360 * given);
        TimeFromSpeed(vectorValues[0], vectorValues[1]);
    }

    void ApplyRotateTo()
    {
        poseBeforeStep = transform.eulerAngles;
        vectorValues[2] = EaseVector(vectorValues[0], vectorValues[1]);
        Quaternion placed = Quaternion.Euler(percentage == 1 ? vectorValues[1] : vectorValues[2]);
        if (isLocal)
            transform.localRotation = placed;
        else
            transform.rotation = placed;
        HandRotationToBody();
    }

    void ApplyRotateBy()
    {
        poseBeforeStep = transform.eulerAngles;
        vectorValues[2] = EaseVector(vectorValues[0], vectorValues[1]);
        transform.Rotate(vectorValues[2] - vectorValues[3], space);
        vectorValues[3] = vectorValues[2];
        HandRotationToBody();
    }
}
