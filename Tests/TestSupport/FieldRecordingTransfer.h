// Test helper: a transfer visitor that records every field a class's Transfer function visits
// (name, meta flags, nesting depth and value), and that can play a recording back as a read or
// pass every reference through a remapping function. It stands in for the serializer's visitors
// so that tests can pin down field names, order and the cloning option.
#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/dynamic_array.h"

struct RecordedField
{
    enum Kind
    {
        kGroup,          // a record whose own fields follow at depth + 1
        kNumber,
        kString,
        kStringArray,
        kReference,      // one instance ID
        kReferenceArray, // instance IDs
        kAlign
    };

    Kind kind = kGroup;
    std::string name;
    int metaFlags = 0;
    int depth = 0;
    double number = 0.0;
    std::string text;
    std::vector<std::string> texts;
    std::vector<int> ids;
};

class FieldRecordingTransfer
{
public:
    enum Mode
    {
        kWrite, // records the fields and their values
        kRead,  // assigns the values of a recording, in order
        kRemap  // passes every reference through a function, writing back when asked
    };

    explicit FieldRecordingTransfer(Mode mode = kWrite, int options = 0) : m_Mode(mode), m_Options(options) {}

    // A reading visitor that plays back a recording made by a writing one.
    static FieldRecordingTransfer Reader(const std::vector<RecordedField>& source, int options = 0)
    {
        FieldRecordingTransfer reader(kRead, options);
        reader.m_Source = source;
        return reader;
    }

    // A remapping visitor; with writeBack the mapped IDs are stored into the references.
    static FieldRecordingTransfer Remapper(std::function<int(int)> remap, bool writeBack, int options = 0)
    {
        FieldRecordingTransfer remapper(kRemap, options);
        remapper.m_Remap = std::move(remap);
        remapper.m_WriteBack = writeBack;
        return remapper;
    }

    bool IsReading() const { return m_Mode == kRead; }
    bool IsWriting() const { return m_Mode == kWrite; }
    bool IsReadingPPtr() const { return m_Mode == kRead || (m_Mode == kRemap && m_WriteBack); }
    int GetFlags() const { return m_Options; }
    void SetVersion(int version) { m_Version = version; }
    int GetVersion() const { return m_Version; }
    void Align() { Record(RecordedField::kAlign, "", 0); }

    template<class T>
    void Transfer(T& value, const char* name, int metaFlags = 0)
    {
        if constexpr (std::is_arithmetic<T>::value)
        {
            RecordedField& field = Record(RecordedField::kNumber, name, metaFlags);
            if (IsReading())
                value = static_cast<T>(field.number);
            else
                field.number = static_cast<double>(value);
        }
        else
        {
            Record(RecordedField::kGroup, name, metaFlags);
            ++m_Depth;
            value.Transfer(*this);
            --m_Depth;
        }
    }

    void Transfer(std::string& value, const char* name, int metaFlags = 0)
    {
        RecordedField& field = Record(RecordedField::kString, name, metaFlags);
        if (IsReading())
            value = field.text;
        else
            field.text = value;
    }

    void Transfer(std::vector<std::string>& value, const char* name, int metaFlags = 0)
    {
        RecordedField& field = Record(RecordedField::kStringArray, name, metaFlags);
        if (IsReading())
            value = field.texts;
        else
            field.texts = value;
    }

    template<class T>
    void Transfer(PPtr<T>& value, const char* name, int metaFlags = 0)
    {
        RecordedField& field = Record(RecordedField::kReference, name, metaFlags);
        field.ids.assign(1, TransferReference(value, field.ids.empty() ? 0 : field.ids[0]));
    }

    template<class T>
    void Transfer(std::vector<PPtr<T>>& value, const char* name, int metaFlags = 0)
    {
        TransferReferenceArray(value, name, metaFlags);
    }

    template<class T>
    void Transfer(dynamic_array<PPtr<T>>& value, const char* name, int metaFlags = 0)
    {
        TransferReferenceArray(value, name, metaFlags);
    }

    const std::vector<RecordedField>& Fields() const { return m_Source.empty() || m_Mode != kRead ? m_Fields : m_Source; }

    // The names at one depth, in order (alignment entries left out).
    std::vector<std::string> NamesAtDepth(int depth) const
    {
        std::vector<std::string> names;
        for (const RecordedField& field : Fields())
            if (field.depth == depth && field.kind != RecordedField::kAlign)
                names.push_back(field.name);
        return names;
    }

    // The first recorded field of a name, or null.
    const RecordedField* Find(const std::string& name) const
    {
        for (const RecordedField& field : Fields())
            if (field.name == name)
                return &field;
        return nullptr;
    }

    // Fields whose name or kind did not match the recording while reading.
    const std::vector<std::string>& Mismatches() const { return m_Mismatches; }

private:
    template<class Container>
    void TransferReferenceArray(Container& value, const char* name, int metaFlags)
    {
        RecordedField& field = Record(RecordedField::kReferenceArray, name, metaFlags);
        if (IsReading())
        {
            value.resize(field.ids.size());
            for (size_t i = 0; i < value.size(); ++i)
                value[i].SetInstanceID(field.ids[i]);
            return;
        }
        std::vector<int> ids;
        for (auto& reference : value)
            ids.push_back(TransferReference(reference, 0));
        field.ids = ids;
    }

    template<class T>
    int TransferReference(PPtr<T>& reference, int recorded)
    {
        if (IsReading())
        {
            reference.SetInstanceID(recorded);
            return recorded;
        }
        int id = reference.GetInstanceID();
        if (m_Mode == kRemap)
        {
            int mapped = m_Remap ? m_Remap(id) : id;
            if (m_WriteBack)
                reference.SetInstanceID(mapped);
            return mapped;
        }
        return id;
    }

    RecordedField& Record(RecordedField::Kind kind, const char* name, int metaFlags)
    {
        if (IsReading())
        {
            if (m_Cursor < m_Source.size())
            {
                RecordedField& field = m_Source[m_Cursor++];
                if (field.name != name || field.kind != kind)
                    m_Mismatches.push_back(std::string(name) + " read where " + field.name + " was written");
                return field;
            }
            m_Mismatches.push_back(std::string(name) + " read past the end of the recording");
            m_Scratch = RecordedField();
            return m_Scratch;
        }
        RecordedField field;
        field.kind = kind;
        field.name = name;
        field.metaFlags = metaFlags;
        field.depth = m_Depth;
        m_Fields.push_back(field);
        return m_Fields.back();
    }

    Mode m_Mode;
    int m_Options;
    int m_Version = 1;
    int m_Depth = 0;
    std::vector<RecordedField> m_Fields;
    std::vector<RecordedField> m_Source;
    size_t m_Cursor = 0;
    RecordedField m_Scratch;
    std::vector<std::string> m_Mismatches;
    std::function<int(int)> m_Remap;
    bool m_WriteBack = false;
};
