using System;

namespace MirelEngine
{
    // Single-precision scalar functions for scripts and the value types. Each expression is
    // evaluated in double and rounded to float where its value is stored; the casts say so
    // explicitly so that the result does not depend on how the JIT evaluates floats.
    public struct Mathf
    {
        public const float PI = 3.14159274f;
        public const float Infinity = float.PositiveInfinity;
        public const float NegativeInfinity = float.NegativeInfinity;
        public const float Deg2Rad = 0.0174532924f;
        public const float Rad2Deg = 57.2957802f;

        public static float Sin(float f) { return (float)Math.Sin(f); }
        public static float Cos(float f) { return (float)Math.Cos(f); }
        public static float Asin(float f) { return (float)Math.Asin(f); }
        public static float Acos(float f) { return (float)Math.Acos(f); }
        public static float Sqrt(float f) { return (float)Math.Sqrt(f); }
        public static float Floor(float f) { return (float)Math.Floor(f); }
        public static float Atan2(float y, float x) { return (float)Math.Atan2(y, x); }
        public static float Pow(float f, float p) { return (float)Math.Pow(f, p); }
        public static float Abs(float f) { return Math.Abs(f); }

        public static float Min(float a, float b) { return a < b ? a : b; }
        public static int Min(int a, int b) { return a < b ? a : b; }
        public static float Max(float a, float b) { return a > b ? a : b; }
        public static int Max(int a, int b) { return a > b ? a : b; }

        // Math.Round rounds halves to the even neighbour.
        public static float Round(float f) { return (float)Math.Round((double)f); }
        public static int CeilToInt(float f) { return (int)Math.Ceiling((double)f); }
        public static int FloorToInt(float f) { return (int)Math.Floor((double)f); }
        public static int RoundToInt(float f) { return (int)Math.Round((double)f); }

        public static float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }

        // The lower bound is tested first: with min > max everything at or above min gives max.
        public static float Clamp(float value, float min, float max)
        {
            if (value < min)
                return min;
            if (value > max)
                return max;
            return value;
        }

        public static int Clamp(int value, int min, int max)
        {
            if (value < min)
                return min;
            if (value > max)
                return max;
            return value;
        }

        public static float Clamp01(float value)
        {
            if (value < 0.0f)
                return 0.0f;
            if (value > 1.0f)
                return 1.0f;
            return value;
        }

        public static float Lerp(float from, float to, float t)
        {
            float clamped = Clamp01(t);
            return (float)(from + ((double)to - from) * clamped);
        }

        public static float SmoothStep(float from, float to, float t)
        {
            float c = Clamp01(t);
            float s = (float)(-2.0 * c * c * c + 3.0 * c * c);
            return (float)((double)to * s + (double)from * (1.0 - s));
        }

        public static bool Approximately(float a, float b)
        {
            float tolerance = Max((float)(1e-6f * (double)Max(Abs(a), Abs(b))), 9.40395481e-38f);
            return Abs((float)((double)b - a)) < tolerance;
        }

        public static float SmoothDamp(float current, float target, ref float currentVelocity, float smoothTime)
        {
            return SmoothDamp(current, target, ref currentVelocity, smoothTime, Infinity, Time.deltaTime);
        }

        public static float SmoothDamp(float current, float target, ref float currentVelocity, float smoothTime,
                                       float maxSpeed, float deltaTime)
        {
            smoothTime = Max(0.0001f, smoothTime);
            float omega = (float)(2.0 / smoothTime);
            float x = (float)((double)omega * deltaTime);
            float exp = (float)(1.0 / (1.0 + x + (double)0.48f * x * x + (double)0.235f * x * x * x));
            float change = (float)((double)current - target);
            float goal = target;
            float maxChange = (float)((double)maxSpeed * smoothTime);
            change = Clamp(change, -maxChange, maxChange);
            target = (float)((double)current - change);
            float temp = (float)(((double)currentVelocity + (double)omega * change) * deltaTime);
            currentVelocity = (float)(((double)currentVelocity - (double)omega * temp) * exp);
            float output = (float)(target + ((double)change + temp) * exp);
            if ((goal - (double)current > 0.0) == (output > goal))
            {
                output = goal;
                // A paused frame (deltaTime 0) would make the velocity 0 / 0: at the goal it is 0.
                currentVelocity = deltaTime != 0.0f ? (float)(((double)output - goal) / deltaTime) : 0.0f;
            }
            return output;
        }

        public static float SmoothDampAngle(float current, float target, ref float currentVelocity, float smoothTime)
        {
            return SmoothDampAngle(current, target, ref currentVelocity, smoothTime, Infinity, Time.deltaTime);
        }

        public static float SmoothDampAngle(float current, float target, ref float currentVelocity, float smoothTime,
                                            float maxSpeed, float deltaTime)
        {
            float unwrapped = (float)((double)current + DeltaAngle(current, target));
            return SmoothDamp(current, unwrapped, ref currentVelocity, smoothTime, maxSpeed, deltaTime);
        }

        public static float Repeat(float t, float length)
        {
            return (float)(t - Math.Floor((float)((double)t / length)) * length);
        }

        public static float PingPong(float t, float length)
        {
            float wrapped = Repeat(t, (float)((double)length * 2.0));
            return (float)(length - Math.Abs((double)wrapped - length));
        }

        public static float DeltaAngle(float current, float target)
        {
            float d = Repeat((float)((double)target - current), 360.0f);
            if (d > 180.0f)
                d = (float)((double)d - 360.0);
            return d;
        }
    }
}
