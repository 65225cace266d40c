using MirelEngine;

// Shakes jolt a pose by random offsets inside a box that shrinks to nothing over the pass;
// punches swing it out along the decaying punch curve and back. Both read the pass position
// directly, whatever ease the table names, and end exactly on the pose they started from.
public partial class TweenEngine
{
    // The strength per axis: the table's `amount`, else each of x, y and z that is present.
    Vector3 Strength()
    {
        if (args.Contains("amount"))
            return (Vector3)args["amount"];
        return CombineComponents(Vector3.zero, Replace);
    }

    // ---- Shake ----

    void GenerateShakePositionTargets()
    {
        vectorValues = new Vector3[4];
        vectorValues[3] = transform.eulerAngles;
        vectorValues[0] = transform.position;
        vectorValues[1] = Strength();
    }

    void GenerateShakeScaleTargets()
    {
        vectorValues = new Vector3[3];
        vectorValues[0] = transform.localScale;
        vectorValues[1] = Strength();
    }

    void GenerateShakeRotationTargets()
    {
        vectorValues = new Vector3[3];
        vectorValues[0] = transform.eulerAngles;
        vectorValues[1] = Strength();
    }

    // Three draws from the shared sequence on every step, x, y, z, also for axes of no strength.
    void DrawShakeOffset()
    {
        float decay = 1 - percentage;
        Vector3 strength = vectorValues[1];
        vectorValues[2].x = Random.Range(-strength.x * decay, strength.x * decay);
        vectorValues[2].y = Random.Range(-strength.y * decay, strength.y * decay);
        vectorValues[2].z = Random.Range(-strength.z * decay, strength.z * decay);
    }

    // The offset follows the axes of the starting rotation while the object faces a look target.
    void ApplyShakePosition()
    {
        poseBeforeStep = transform.position;
        bool facing = args.Contains("looktarget");
        Vector3 turned = Vector3.zero;
        if (facing)
        {
            turned = transform.eulerAngles;
            transform.eulerAngles = vectorValues[3];
        }
        transform.position = vectorValues[0];
        DrawShakeOffset();
        transform.Translate(vectorValues[2], space);
        if (facing)
            transform.eulerAngles = turned;
        HandPositionToBody();
    }

    void ApplyShakeScale()
    {
        transform.localScale = vectorValues[0];
        DrawShakeOffset();
        transform.localScale += vectorValues[2];
    }

    void ApplyShakeRotation()
    {
        poseBeforeStep = transform.eulerAngles;
        transform.eulerAngles = vectorValues[0];
        DrawShakeOffset();
        transform.Rotate(vectorValues[2], space);
        HandRotationToBody();
    }

    // ---- Punch ----

    void GeneratePunchPositionTargets()
    {
        vectorValues = new Vector3[5];
        vectorValues[4] = transform.eulerAngles;
        vectorValues[0] = transform.position;
        vectorValues[1] = Strength();
    }

    void GeneratePunchRotationTargets()
    {
        vectorValues = new Vector3[4];
        vectorValues[0] = transform.eulerAngles;
        vectorValues[1] = Strength();
    }

    void GeneratePunchScaleTargets()
    {
        vectorValues = new Vector3[3];
        vectorValues[0] = transform.localScale;
        vectorValues[1] = Strength();
    }

    static float PunchAxis(float strength, float at, float current)
    {
        if (strength > 0)
            return punchCurve(strength, at);
        if (strength < 0)
            return -punchCurve(Mathf.Abs(strength), at);
        return current;
    }

    void ComputePunchOffset()
    {
        Vector3 strength = vectorValues[1];
        Vector3 offset = vectorValues[2];
        offset.x = PunchAxis(strength.x, percentage, offset.x);
        offset.y = PunchAxis(strength.y, percentage, offset.y);
        offset.z = PunchAxis(strength.z, percentage, offset.z);
        vectorValues[2] = offset;
    }

    // Moves by the difference from the last step's offset, so that the punch adds to any other
    // motion of the object.
    void ApplyPunchPosition()
    {
        poseBeforeStep = transform.position;
        bool facing = args.Contains("looktarget");
        Vector3 turned = Vector3.zero;
        if (facing)
        {
            turned = transform.eulerAngles;
            transform.eulerAngles = vectorValues[4];
        }
        ComputePunchOffset();
        transform.Translate(vectorValues[2] - vectorValues[3], space);
        vectorValues[3] = vectorValues[2];
        if (facing)
            transform.eulerAngles = turned;
        HandPositionToBody();
    }

    void ApplyPunchRotation()
    {
        poseBeforeStep = transform.eulerAngles;
        ComputePunchOffset();
        transform.Rotate(vectorValues[2] - vectorValues[3], space);
        vectorValues[3] = vectorValues[2];
        HandRotationToBody();
    }

    void ApplyPunchScale()
    {
        ComputePunchOffset();
        transform.localScale = vectorValues[0] + vectorValues[2];
    }
}
