// A read visitor over a JSON description of one object: field names come from the class's
// transfer calls, values from the JSON members of the same name. Fields the JSON leaves out keep
// their values; a member that no transfer call names, or a value of the wrong kind, is an error
// naming the field path.
#pragma once

#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/BaseClasses/TransferDefines.h"

// A fault in a description; what() is "field 'path': reason".
class DescriptionError : public std::runtime_error
{
public:
    explicit DescriptionError(const std::string& message) : std::runtime_error(message) {}
};

class JsonReadTransfer
{
public:
    // Turns a JSON reference value into an instance ID, or throws a DescriptionError reason.
    typedef std::function<int(const nlohmann::json&)> ReferenceResolver;

    JsonReadTransfer(const nlohmann::json& fields, ReferenceResolver resolver) : m_Resolver(std::move(resolver))
    {
        if (!fields.is_object())
            throw DescriptionError("'fields' must be a JSON object");
        m_Scopes.push_back(Scope{&fields, {}});
    }

    // The class ID of a referenced object that lies in another file and is not loaded while the
    // description is built: -1 when that file is not built here (its class is unknown), 0 when the
    // instance ID names no such object.
    typedef std::function<int(int instanceID)> UnloadedReferenceClass;
    void SetUnloadedReferenceClass(UnloadedReferenceClass finder) { m_UnloadedClass = std::move(finder); }
    int UnloadedReferenceClassID(int instanceID) const { return m_UnloadedClass ? m_UnloadedClass(instanceID) : 0; }

    bool IsReading() const { return true; }
    bool IsWriting() const { return false; }
    bool IsReadingPPtr() const { return true; }
    int GetFlags() const { return 0; }
    void SetVersion(int) {}
    void Align() {}
    // A description gives every value inline; the file writer decides where a blob is stored.
    void SetActiveResourceImage(int) {}
    // Raw pixel blocks never come from JSON fields: the class's importer fills them.
    void TransferTypelessData(int32_t& byteCount, const char*, int = 0) { byteCount = 0; }
    void TransferTypelessDataBytes(int32_t, void*) {}

    // The member of the field's name, or of one of its old names when the class renamed it.
    template<class T>
    void Transfer(T& value, const char* name, int = 0)
    {
        const nlohmann::json* found = Member(name);
        if (!found)
            return;
        m_Path.push_back(name);
        Assign(value, *found);
        m_Path.pop_back();
    }

    // Members of the top-level object that no transfer call named; call after the transfer.
    void CheckAllFieldsUsed() { CheckScope(m_Scopes.back()); }

    // Script fields have no C++ type of their own: the script-field walker reads them through the
    // calls below, which open a named object or array of the current scope.
    // A failure at the named member of the current scope.
    [[noreturn]] void FailField(const char* name, const std::string& reason)
    {
        m_Path.push_back(name);
        Fail(reason);
    }
    // True (and the member becomes the scope) when the member is present; it must be an object.
    bool BeginDescribedObject(const char* name)
    {
        const nlohmann::json* member = Member(name);
        if (!member)
            return false;
        m_Path.push_back(name);
        if (!member->is_object())
            Fail("expected an object with the fields of the class, got " + member->dump());
        m_Scopes.push_back(Scope{member, {}});
        return true;
    }
    void EndDescribedObject()
    {
        CheckScope(m_Scopes.back());
        m_Scopes.pop_back();
        m_Path.pop_back();
    }
    // The element count of the member, or -1 when it is absent; it must be an array.
    int BeginDescribedArray(const char* name)
    {
        const nlohmann::json* member = Member(name);
        if (!member)
            return -1;
        m_Path.push_back(name);
        if (!member->is_array())
            Fail("expected an array, got " + member->dump());
        m_Arrays.push_back(member);
        return int(member->size());
    }
    void EndDescribedArray()
    {
        m_Arrays.pop_back();
        m_Path.pop_back();
    }
    void BeginDescribedElement(int index)
    {
        m_Path.push_back("[" + std::to_string(index) + "]");
        m_Element = &(*m_Arrays.back())[size_t(index)];
    }
    void EndDescribedElement() { m_Path.pop_back(); }
    // The current element as a value, or as an object whose members are the class's fields.
    template<class T>
    void TransferElement(T& value) { Assign(value, *m_Element); }
    [[noreturn]] void FailElement(const std::string& reason) { Fail(reason); }
    void BeginDescribedObjectElement()
    {
        if (!m_Element->is_object())
            Fail("expected an object with the fields of the class, got " + m_Element->dump());
        m_Scopes.push_back(Scope{m_Element, {}});
    }
    void EndDescribedObjectElement()
    {
        CheckScope(m_Scopes.back());
        m_Scopes.pop_back();
    }

    std::string CurrentPath() const
    {
        std::string path;
        for (const std::string& part : m_Path)
        {
            if (!path.empty() && part[0] != '[')
                path += '.';
            path += part;
        }
        return path;
    }

private:
    struct Scope
    {
        const nlohmann::json* object;
        std::set<std::string> visited;
    };

    [[noreturn]] void Fail(const std::string& reason) const
    {
        throw DescriptionError("field '" + CurrentPath() + "': " + reason);
    }

    // The member of the current scope, marked as named; null when absent.
    const nlohmann::json* Member(const char* name)
    {
        Scope& scope = m_Scopes.back();
        scope.visited.insert(name);
        auto found = scope.object->find(name);
        if (found != scope.object->end())
            return &*found;
        // A description may still use a field's old name (any class that renamed a field so).
        RegisterFieldRenames();
        for (const auto& rename : GetTransferNameConversions().GetFieldRenames())
            if (std::strcmp(rename.first.second, name) == 0)
                for (const char* old : rename.second)
                {
                    auto older = scope.object->find(old);
                    if (older != scope.object->end())
                    {
                        scope.visited.insert(old);
                        return &*older;
                    }
                }
        return nullptr;
    }

    void CheckScope(const Scope& scope)
    {
        for (auto it = scope.object->begin(); it != scope.object->end(); ++it)
            if (!scope.visited.count(it.key()))
            {
                m_Path.push_back(it.key());
                Fail("the class has no such field");
            }
    }

    template<class T>
    void Assign(T& value, const nlohmann::json& json)
    {
        if constexpr (std::is_same<T, bool>::value)
        {
            if (json.is_boolean())
                value = json.get<bool>();
            else if (json.is_number_integer() && (json.get<int64_t>() == 0 || json.get<int64_t>() == 1))
                value = json.get<int64_t>() != 0;
            else
                Fail("expected true or false, got " + json.dump());
        }
        else if constexpr (std::is_integral<T>::value)
        {
            if (!json.is_number_integer())
                Fail("expected an integer, got " + json.dump());
            if (json.is_number_unsigned())
            {
                uint64_t number = json.get<uint64_t>();
                if (number > uint64_t(std::numeric_limits<T>::max()))
                    Fail("value " + json.dump() + " is out of range");
                value = T(number);
            }
            else
            {
                int64_t number = json.get<int64_t>();
                if (number < int64_t(std::numeric_limits<T>::min()) ||
                    (number > 0 && uint64_t(number) > uint64_t(std::numeric_limits<T>::max())))
                    Fail("value " + json.dump() + " is out of range");
                value = T(number);
            }
        }
        else if constexpr (std::is_floating_point<T>::value)
        {
            if (!json.is_number())
                Fail("expected a number, got " + json.dump());
            value = json.get<T>();
        }
        else if constexpr (std::is_same<T, std::string>::value)
        {
            if (!json.is_string())
                Fail("expected a string, got " + json.dump());
            value = json.get<std::string>();
        }
        else if constexpr (IsPPtr<T>::value)
        {
            try
            {
                value.SetInstanceID(m_Resolver(json));
            }
            catch (const DescriptionError& error)
            {
                Fail(error.what());
            }
        }
        else if constexpr (IsPair<T>::value)
        {
            // A map entry: {"first": key, "second": value}, both required.
            if (!json.is_object() || !json.contains("first") || !json.contains("second"))
                Fail("expected an object with \"first\" and \"second\", got " + json.dump());
            m_Scopes.push_back(Scope{&json, {}});
            Transfer(PairFirst(value), "first");
            Transfer(value.second, "second");
            CheckScope(m_Scopes.back());
            m_Scopes.pop_back();
        }
        else if constexpr (ContainerTraits<T>::kIsContainer)
        {
            typedef typename ContainerTraits<T>::Element Element;
            if (!json.is_array())
                Fail("expected an array, got " + json.dump());
            value.clear();
            for (size_t i = 0; i < json.size(); ++i)
            {
                m_Path.push_back("[" + std::to_string(i) + "]");
                Element element{};
                Assign(element, json[i]);
                if constexpr (ContainerTraits<T>::kIsSet && IsPair<Element>::value)
                {
                    // Two entries with one key would silently lose one of them.
                    if (!value.insert(element).second)
                        Fail("duplicate key");
                }
                else if constexpr (ContainerTraits<T>::kIsSet)
                    value.insert(element);
                else
                    value.push_back(element);
                m_Path.pop_back();
            }
        }
        else
        {
            if (!json.is_object())
                Fail("expected an object with the fields of " + std::string(SerializeTypeName<T>::Get()) + ", got " +
                     json.dump());
            m_Scopes.push_back(Scope{&json, {}});
            value.Transfer(*this);
            CheckScope(m_Scopes.back());
            m_Scopes.pop_back();
        }
    }

    ReferenceResolver m_Resolver;
    UnloadedReferenceClass m_UnloadedClass;
    std::vector<Scope> m_Scopes;
    std::vector<std::string> m_Path;
    std::vector<const nlohmann::json*> m_Arrays; // the open described arrays
    const nlohmann::json* m_Element = nullptr;   // the current element of the innermost one
};
