using MirelEngine;

// The one place where a tween's effect type and method turn into behaviour: the pair picks the
// generation of start and end values, run once when the first pass begins, and the per-frame
// step that the passes call from then on. Both strings are compared exactly.
public partial class TweenEngine
{
    internal void PrepareEffect()
    {
        if (effectType == null)
            return;
        switch (effectType)
        {
            case "value":
                switch (effectMethod)
                {
                    case "float": GenerateFloatTargets(); applyStep = ApplyFloatValue; break;
                    case "vector2": GenerateVector2Targets(); applyStep = ApplyVector2Value; break;
                    case "vector3": GenerateVector3Targets(); applyStep = ApplyVector3Value; break;
                    case "color": GenerateColorValueTargets(); applyStep = ApplyColorValue; break;
                    case "rect": GenerateRectTargets(); applyStep = ApplyRectValue; break;
                }
                break;
            case "color":
                if (effectMethod == "to")
                {
                    GenerateColorTargets();
                    applyStep = ApplyColor;
                }
                break;
            case "audio":
                if (effectMethod == "to")
                {
                    GenerateAudioTargets();
                    applyStep = ApplyAudio;
                }
                break;
            case "clip":
                GenerateClipTargets();
                applyStep = ApplyClip;
                break;
            case "look":
                if (effectMethod == "to")
                {
                    GenerateLookTargets();
                    applyStep = ApplyLook;
                }
                break;
            case "move":
                switch (effectMethod)
                {
                    case "to":
                        if (args.Contains("path"))
                        {
                            GenerateMovePathTargets();
                            applyStep = ApplyMovePath;
                        }
                        else
                        {
                            GenerateMoveToTargets();
                            applyStep = ApplyMoveTo;
                        }
                        break;
                    case "by":
                    case "add":
                        GenerateMoveByTargets();
                        applyStep = ApplyMoveBy;
                        break;
                }
                break;
            case "scale":
                switch (effectMethod)
                {
                    case "to": GenerateScaleToTargets(); applyStep = ApplyScale; break;
                    case "by": GenerateScaleByTargets(); applyStep = ApplyScale; break;
                    case "add": GenerateScaleAddTargets(); applyStep = ApplyScale; break;
                }
                break;
            case "rotate":
                switch (effectMethod)
                {
                    case "to": GenerateRotateToTargets(); applyStep = ApplyRotateTo; break;
                    case "add": GenerateRotateAddTargets(); applyStep = ApplyRotateBy; break;
                    case "by": GenerateRotateByTargets(); applyStep = ApplyRotateBy; break;
                }
                break;
            case "shake":
                switch (effectMethod)
                {
                    case "position": GenerateShakePositionTargets(); applyStep = ApplyShakePosition; break;
                    case "scale": GenerateShakeScaleTargets(); applyStep = ApplyShakeScale; break;
                    case "rotation": GenerateShakeRotationTargets(); applyStep = ApplyShakeRotation; break;
                }
                break;
            case "punch":
                switch (effectMethod)
                {
                    case "position": GeneratePunchPositionTargets(); applyStep = ApplyPunchPosition; break;
                    case "rotation": GeneratePunchRotationTargets(); applyStep = ApplyPunchRotation; break;
                    case "scale": GeneratePunchScaleTargets(); applyStep = ApplyPunchScale; break;
                }
                break;
        }
    }
}
