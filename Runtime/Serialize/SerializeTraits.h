// What the visitors need to know about a field's C++ type: its serialized type name, whether it is
// a container or a reference, and the fewest stream bytes one element can take (used to refuse
// counts larger than the data left).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/dynamic_array.h"

struct Vector2f;
struct Vector3f;
struct Vector4f;
struct Quaternionf;
struct ColorRGBAf;
struct ColorRGBA32;
struct Rectf;
class AABB;
class Matrix4x4f;

template<class T> struct IsPPtr : std::false_type {};
template<class T> struct IsPPtr<PPtr<T>> : std::true_type {};

// Sequence containers streamed as a count and the elements.
template<class T> struct ContainerTraits { enum { kIsContainer = 0 }; };
template<class T> struct ContainerTraits<std::vector<T>> { enum { kIsContainer = 1, kIsSet = 0 }; typedef T Element; static const char* Name() { return "vector"; } };
template<class T> struct ContainerTraits<dynamic_array<T>> { enum { kIsContainer = 1, kIsSet = 0 }; typedef T Element; static const char* Name() { return "vector"; } };
template<class T> struct ContainerTraits<std::set<T>> { enum { kIsContainer = 1, kIsSet = 1 }; typedef T Element; static const char* Name() { return "set"; } };
// A map streams like a set of (key, value) pairs: readers insert each pair, so kIsSet holds too.
template<class K, class V> struct ContainerTraits<std::map<K, V>> { enum { kIsContainer = 1, kIsSet = 1 }; typedef std::pair<K, V> Element; static const char* Name() { return "map"; } };

// A map element, streamed as "first" then "second"; the key may be const (a map's value type).
template<class T> struct IsPair : std::false_type {};
template<class A, class B> struct IsPair<std::pair<A, B>> : std::true_type {};
template<class A, class B> std::remove_const_t<A>& PairFirst(std::pair<A, B>& pair) { return const_cast<std::remove_const_t<A>&>(pair.first); }

template<class T, class = void> struct HasTypeString : std::false_type {};
template<class T> struct HasTypeString<T, std::void_t<decltype(T::GetTypeString())>> : std::true_type {};

template<class T> struct SerializeTypeName
{
    static const char* Get()
    {
        if constexpr (HasTypeString<T>::value)
            return T::GetTypeString();
        else
            return "Generic";
    }
};
#define MIREL_SERIALIZE_TYPE_NAME(Type, Name)                                                      \
    template<> struct SerializeTypeName<Type> { static const char* Get() { return Name; } };
MIREL_SERIALIZE_TYPE_NAME(bool, "bool")
MIREL_SERIALIZE_TYPE_NAME(char, "char")
MIREL_SERIALIZE_TYPE_NAME(int8_t, "SInt8")
MIREL_SERIALIZE_TYPE_NAME(uint8_t, "UInt8")
MIREL_SERIALIZE_TYPE_NAME(int16_t, "SInt16")
MIREL_SERIALIZE_TYPE_NAME(uint16_t, "UInt16")
MIREL_SERIALIZE_TYPE_NAME(int32_t, "int")
MIREL_SERIALIZE_TYPE_NAME(uint32_t, "unsigned int")
MIREL_SERIALIZE_TYPE_NAME(int64_t, "SInt64")
MIREL_SERIALIZE_TYPE_NAME(uint64_t, "UInt64")
MIREL_SERIALIZE_TYPE_NAME(float, "float")
MIREL_SERIALIZE_TYPE_NAME(double, "double")
MIREL_SERIALIZE_TYPE_NAME(Vector2f, "Vector2f")
MIREL_SERIALIZE_TYPE_NAME(Vector3f, "Vector3f")
MIREL_SERIALIZE_TYPE_NAME(Vector4f, "Vector4f")
MIREL_SERIALIZE_TYPE_NAME(Quaternionf, "Quaternionf")
MIREL_SERIALIZE_TYPE_NAME(ColorRGBAf, "ColorRGBA")
MIREL_SERIALIZE_TYPE_NAME(ColorRGBA32, "ColorRGBA")
MIREL_SERIALIZE_TYPE_NAME(Rectf, "Rectf")
MIREL_SERIALIZE_TYPE_NAME(AABB, "AABB")
MIREL_SERIALIZE_TYPE_NAME(Matrix4x4f, "Matrix4x4f")
#undef MIREL_SERIALIZE_TYPE_NAME

template<class T, class = void> struct HasMinimumStreamSize : std::false_type {};
template<class T> struct HasMinimumStreamSize<T, std::void_t<decltype(T::kMinimumStreamSize)>> : std::true_type {};

// Fewest stream bytes one value of T takes; a structure counts as 1 so that no count is refused
// that the data could hold, unless it states its own smallest size as kMinimumStreamSize.
template<class T> constexpr size_t MinimumStreamSize()
{
    if constexpr (HasMinimumStreamSize<T>::value)
        return T::kMinimumStreamSize;
    else if constexpr (std::is_arithmetic<T>::value)
        return sizeof(T);
    else if constexpr (std::is_same<T, std::string>::value)
        return 4;
    else if constexpr (IsPPtr<T>::value)
        return 8;
    else if constexpr (ContainerTraits<T>::kIsContainer)
        return 4;
    else if constexpr (IsPair<T>::value)
        return MinimumStreamSize<std::remove_const_t<typename T::first_type>>() + MinimumStreamSize<typename T::second_type>();
    else
        return 1;
}
