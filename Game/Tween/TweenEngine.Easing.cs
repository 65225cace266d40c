using MirelEngine;

// The ease curves: each maps a pass position to a value between start and end. All are
// evaluated in single precision with single-precision constants. Halving and doubling are
// written as products and divisions by one left out: both give the same bits as the quotients,
// and a division costs several multiplications.
public partial class TweenEngine
{
    public enum EaseType
    {
        easeInQuad = 0,
        easeOutQuad = 1,
        easeInOutQuad = 2,
        easeInCubic = 3,
        easeOutCubic = 4,
        easeInOutCubic = 5,
        easeInQuart = 6,
        easeOutQuart = 7,
        easeInOutQuart = 8,
        easeInQuint = 9,
        easeOutQuint = 10,
        easeInOutQuint = 11,
        easeInSine = 12,
        easeOutSine = 13,
        easeInOutSine = 14,
        easeInExpo = 15,
        easeOutExpo = 16,
        easeInOutExpo = 17,
        easeInCirc = 18,
        easeOutCirc = 19,
        easeInOutCirc = 20,
        linear = 21,
        spring = 22,
        easeOutBounce = 23,
        easeInBack = 24,
        easeOutBack = 25,
        easeInOutBack = 26,
        easeOutElastic = 27,
        punch = 28,
    }

    const float kPi = 3.1415927f;
    const float kHalfPi = 1.5707964f;
    const float kTwoPi = 6.2831855f;

    // Values 0 to 27 pick a curve; any other (punch included) leaves the function as it was.
    internal void ChooseEaseFunction()
    {
        EaseFunction chosen = CurveOf(easeType);
        if (chosen != null)
        {
            easeFunction = chosen;
            easeCurve = easeType;
        }
    }

    // The value of the curve of `type` (one that selects a curve), called directly: the steps
    // ease every frame, and a call through a delegate costs more than most curves themselves.
    public static float EaseValue(EaseType type, float start, float end, float value)
    {
        switch (type)
        {
            case EaseType.easeInQuad: return easeInQuad(start, end, value);
            case EaseType.easeOutQuad: return easeOutQuad(start, end, value);
            case EaseType.easeInOutQuad: return easeInOutQuad(start, end, value);
            case EaseType.easeInCubic: return easeInCubic(start, end, value);
            case EaseType.easeOutCubic: return easeOutCubic(start, end, value);
            case EaseType.easeInOutCubic: return easeInOutCubic(start, end, value);
            case EaseType.easeInQuart: return easeInQuart(start, end, value);
            case EaseType.easeOutQuart: return easeOutQuart(start, end, value);
            case EaseType.easeInOutQuart: return easeInOutQuart(start, end, value);
            case EaseType.easeInQuint: return easeInQuint(start, end, value);
            case EaseType.easeOutQuint: return easeOutQuint(start, end, value);
            case EaseType.easeInOutQuint: return easeInOutQuint(start, end, value);
            case EaseType.easeInSine: return easeInSine(start, end, value);
            case EaseType.easeOutSine: return easeOutSine(start, end, value);
            case EaseType.easeInOutSine: return easeInOutSine(start, end, value);
            case EaseType.easeInExpo: return easeInExpo(start, end, value);
            case EaseType.easeOutExpo: return easeOutExpo(start, end, value);
            case EaseType.easeInOutExpo: return easeInOutExpo(start, end, value);
            case EaseType.easeInCirc: return easeInCirc(start, end, value);
            case EaseType.easeOutCirc: return easeOutCirc(start, end, value);
            case EaseType.easeInOutCirc: return easeInOutCirc(start, end, value);
            case EaseType.spring: return spring(start, end, value);
            case EaseType.easeOutBounce: return easeOutBounce(start, end, value);
            case EaseType.easeInBack: return easeInBack(start, end, value);
            case EaseType.easeOutBack: return easeOutBack(start, end, value);
            case EaseType.easeInOutBack: return easeInOutBack(start, end, value);
            case EaseType.easeOutElastic: return easeOutElastic(start, end, value);
            default: return linear(start, end, value);
        }
    }

    // The curve of an ease type, null for one that selects none.
    public static EaseFunction CurveOf(EaseType type)
    {
        switch (type)
        {
            case EaseType.easeInQuad: return easeInQuad;
            case EaseType.easeOutQuad: return easeOutQuad;
            case EaseType.easeInOutQuad: return easeInOutQuad;
            case EaseType.easeInCubic: return easeInCubic;
            case EaseType.easeOutCubic: return easeOutCubic;
            case EaseType.easeInOutCubic: return easeInOutCubic;
            case EaseType.easeInQuart: return easeInQuart;
            case EaseType.easeOutQuart: return easeOutQuart;
            case EaseType.easeInOutQuart: return easeInOutQuart;
            case EaseType.easeInQuint: return easeInQuint;
            case EaseType.easeOutQuint: return easeOutQuint;
            case EaseType.easeInOutQuint: return easeInOutQuint;
            case EaseType.easeInSine: return easeInSine;
            case EaseType.easeOutSine: return easeOutSine;
            case EaseType.easeInOutSine: return easeInOutSine;
            case EaseType.easeInExpo: return easeInExpo;
            case EaseType.easeOutExpo: return easeOutExpo;
            case EaseType.easeInOutExpo: return easeInOutExpo;
            case EaseType.easeInCirc: return easeInCirc;
            case EaseType.easeOutCirc: return easeOutCirc;
            case EaseType.easeInOutCirc: return easeInOutCirc;
            case EaseType.linear: return linear;
            case EaseType.spring: return spring;
            case EaseType.easeOutBounce: return easeOutBounce;
            case EaseType.easeInBack: return easeInBack;
            case EaseType.easeOutBack: return easeOutBack;
            case EaseType.easeInOutBack: return easeInOutBack;
            case EaseType.easeOutElastic: return easeOutElastic;
            default: return null;
        }
    }

    public static float linear(float start, float end, float value)
    {
        return Mathf.Lerp(start, end, value);
    }

    public static float spring(float start, float end, float value)
    {
        value = Mathf.Clamp01(value);
        value = (Mathf.Sin(value * kPi * (0.2f + 2.5f * value * value * value)) * Mathf.Pow(1f - value, 2.2f) + value) *
                (1f + (1.2f * (1f - value)));
        return start + (end - start) * value;
    }

    public static float easeInQuad(float start, float end, float value)
    {
        end -= start;
        return end * value * value + start;
    }

    public static float easeOutQuad(float start, float end, float value)
    {
        end -= start;
        return -end * value * (value - 2) + start;
    }

    public static float easeInOutQuad(float start, float end, float value)
    {
        value *= 2;
        end -= start;
        if (value < 1)
            return end * 0.5f * value * value + start;
        value--;
        return -end * 0.5f * (value * (value - 2) - 1) + start;
    }

    public static float easeInCubic(float start, float end, float value)
    {
        end -= start;
        return end * value * value * value + start;
    }

    public static float easeOutCubic(float start, float end, float value)
    {
        value--;
        end -= start;
        return end * (value * value * value + 1) + start;
    }

    public static float easeInOutCubic(float start, float end, float value)
    {
        value *= 2;
        end -= start;
        if (value < 1)
            return end * 0.5f * value * value * value + start;
        value -= 2;
        return end * 0.5f * (value * value * value + 2) + start;
    }

    public static float easeInQuart(float start, float end, float value)
    {
        end -= start;
        return end * value * value * value * value + start;
    }

    public static float easeOutQuart(float start, float end, float value)
    {
        value--;
        end -= start;
        return -end * (value * value * value * value - 1) + start;
    }

    public static float easeInOutQuart(float start, float end, float value)
    {
        value *= 2;
        end -= start;
        if (value < 1)
            return end * 0.5f * value * value * value * value + start;
        value -= 2;
        return -end * 0.5f * (value * value * value * value - 2) + start;
    }

    public static float easeInQuint(float start, float end, float value)
    {
        end -= start;
        return end * value * value * value * value * value + start;
    }

    public static float easeOutQuint(float start, float end, float value)
    {
        value--;
        end -= start;
        return end * (value * value * value * value * value + 1) + start;
    }

    public static float easeInOutQuint(float start, float end, float value)
    {
        value *= 2;
        end -= start;
        if (value < 1)
            return end * 0.5f * value * value * value * value * value + start;
        value -= 2;
        return end * 0.5f * (value * value * value * value * value + 2) + start;
    }

    public static float easeInSine(float start, float end, float value)
    {
        end -= start;
        return -end * Mathf.Cos(value * kHalfPi) + end + start;
    }

    public static float easeOutSine(float start, float end, float value)
    {
        end -= start;
        return end * Mathf.Sin(value * kHalfPi) + start;
    }

    public static float easeInOutSine(float start, float end, float value)
    {
        end -= start;
        return -end * 0.5f * (Mathf.Cos(kPi * value) - 1) + start;
    }

    public static float easeInExpo(float start, float end, float value)
    {
        end -= start;
        return end * Mathf.Pow(2, 10 * (value - 1)) + start;
    }

    public static float easeOutExpo(float start, float end, float value)
    {
        end -= start;
        return end * (-Mathf.Pow(2, -10 * value) + 1) + start;
    }

    public static float easeInOutExpo(float start, float end, float value)
    {
        value *= 2;
        end -= start;
        if (value < 1)
            return end * 0.5f * Mathf.Pow(2, 10 * (value - 1)) + start;
        value--;
        return end * 0.5f * (-Mathf.Pow(2, -10 * value) + 2) + start;
    }

    public static float easeInCirc(float start, float end, float value)
    {
        end -= start;
        return -end * (Mathf.Sqrt(1 - value * value) - 1) + start;
    }

    public static float easeOutCirc(float start, float end, float value)
    {
        value--;
        end -= start;
        return end * Mathf.Sqrt(1 - value * value) + start;
    }

    public static float easeInOutCirc(float start, float end, float value)
    {
        value *= 2;
        end -= start;
        if (value < 1)
            return -end * 0.5f * (Mathf.Sqrt(1 - value * value) - 1) + start;
        value -= 2;
        return end * 0.5f * (Mathf.Sqrt(1 - value * value) + 1) + start;
    }

    // The third threshold is compared in double precision, the others in single.
    public static float easeOutBounce(float start, float end, float value)
    {
        end -= start;
        if (value < (1 / 2.75f))
            return end * (7.5625f * value * value) + start;
        if (value < (2 / 2.75f))
        {
            value -= (1.5f / 2.75f);
            return end * (7.5625f * (value) * value + .75f) + start;
        }
        if (value < (2.5 / 2.75))
        {
            value -= (2.25f / 2.75f);
            return end * (7.5625f * (value) * value + .9375f) + start;
        }
        value -= (2.625f / 2.75f);
        return end * (7.5625f * (value) * value + .984375f) + start;
    }

    public static float easeInBack(float start, float end, float value)
    {
        end -= start;
        float s = 1.70158f;
        return end * (value) * value * ((s + 1) * value - s) + start;
    }

    public static float easeOutBack(float start, float end, float value)
    {
        float s = 1.70158f;
        end -= start;
        value = value - 1;
        return end * ((value) * value * ((s + 1) * value + s) + 1) + start;
    }

    public static float easeInOutBack(float start, float end, float value)
    {
        float s = 1.70158f;
        end -= start;
        value *= 2;
        if ((value) < 1)
        {
            s *= (1.525f);
            return end * 0.5f * (value * value * (((s) + 1) * value - s)) + start;
        }
        value -= 2;
        s *= (1.525f);
        return end * 0.5f * ((value) * value * (((s) + 1) * value + s) + 2) + start;
    }

    public static float easeOutElastic(float start, float end, float value)
    {
        end -= start;
        if (value == 0)
            return start;
        if (value == 1)
            return start + end;
        float period = 0.3f;
        float shift = period * 0.25f;
        return end * Mathf.Pow(2, -10 * value) * Mathf.Sin((value - shift) * kTwoPi / period) + end + start;
    }

    // Interpolates angles in degrees the short way round the circle.
    public static float angleLerp(float start, float end, float value)
    {
        float min = 0.0f;
        float max = 360.0f;
        float half = Mathf.Abs((max - min) / 2.0f);
        float difference = end - start;
        if (difference < -half)
            return start + (max - start + end) * value;
        if (difference > half)
            return start - (max - end + start) * value;
        return start + difference * value;
    }

    // A decaying swing of amplitude `amplitude`, zero at both ends.
    public static float punchCurve(float amplitude, float value)
    {
        if (value == 0 || value == 1)
            return 0;
        return amplitude * Mathf.Pow(2, -10 * value) * Mathf.Sin(value * kTwoPi / 0.3f);
    }
}
