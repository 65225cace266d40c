// Values of pass state that are either a literal or a reference to a material property,
// resolved against a property sheet when the pass is drawn.
#pragma once

namespace Prismal
{
// Plain data (it travels on the parser's value stack): value, and the property ID or -1 for a literal.
struct PropertyRefValue
{
    float value;
    int property;

    static PropertyRefValue Literal(float v) { return PropertyRefValue{v, -1}; }
    static PropertyRefValue Reference(int id) { return PropertyRefValue{0.0f, id}; }
    bool IsLiteral() const { return property == -1; }
};

// Four components, or the whole vector property `vectorProperty` when it is not -1.
struct VectorRefValue
{
    PropertyRefValue x, y, z, w;
    int vectorProperty;

    static VectorRefValue Literal(float a, float b, float c, float d)
    {
        return VectorRefValue{PropertyRefValue::Literal(a), PropertyRefValue::Literal(b),
                              PropertyRefValue::Literal(c), PropertyRefValue::Literal(d), -1};
    }
    static VectorRefValue WholeVector(int id)
    {
        VectorRefValue value = Literal(0, 0, 0, 0);
        value.vectorProperty = id;
        return value;
    }
};

static_assert(sizeof(PropertyRefValue) == 8, "two words");
static_assert(sizeof(VectorRefValue) == 36, "nine words");
} // namespace Prismal
