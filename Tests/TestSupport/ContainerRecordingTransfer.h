// Test helper: the field-recording visitor extended with arrays of records and maps, recorded as
// a group holding "size" and one "data" entry per element (a map's elements hold "first" and
// "second"). Reading resizes the container to the recorded size first, then reads in place.
#pragma once

#include <map>
#include <vector>

#include "Tests/TestSupport/FieldRecordingTransfer.h"

// Containers are wrapped in small views that have a Transfer of their own, so the base visitor
// records them like any nested record. A map with one entry gives its group at depth 0, "size" and
// "data" at depth 1, and "first" and "second" at depth 2. The base passes itself on to the views,
// so the elements are visited with the base's overloads.
class ContainerRecordingTransfer : public FieldRecordingTransfer
{
public:
    explicit ContainerRecordingTransfer(Mode mode = kWrite, int options = 0) : FieldRecordingTransfer(mode, options) {}
    // The base's Reader returns a base visitor; this copies its mode, source and cursor into the
    // extended type.
    explicit ContainerRecordingTransfer(const FieldRecordingTransfer& visitor) : FieldRecordingTransfer(visitor) {}

    static ContainerRecordingTransfer Reader(const std::vector<RecordedField>& source, int options = 0)
    {
        return ContainerRecordingTransfer(FieldRecordingTransfer::Reader(source, options));
    }

    using FieldRecordingTransfer::Transfer;

    // Vectors of strings and of references still go to the base's closer overloads, which record
    // them as a single field.
    template<class T>
    void Transfer(std::vector<T>& value, const char* name, int metaFlags = 0)
    {
        VectorView<T> view{value};
        FieldRecordingTransfer::Transfer(view, name, metaFlags);
    }

    template<class K, class V>
    void Transfer(std::map<K, V>& value, const char* name, int metaFlags = 0)
    {
        MapView<K, V> view{value};
        FieldRecordingTransfer::Transfer(view, name, metaFlags);
    }

private:
    template<class T>
    struct VectorView
    {
        std::vector<T>& elements;
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            int size = int(elements.size());
            transfer.Transfer(size, "size");
            // Resizing comes before the loop because elements are read in place and the loop's
            // iterators must stay valid. A negative size gives an empty vector.
            if (transfer.IsReading())
                elements.resize(size_t(size < 0 ? 0 : size));
            for (T& element : elements)
                transfer.Transfer(element, "data");
        }
    };

    // A map's own pairs have a const key, which could not be read into, so this copy holds a plain
    // one.
    template<class K, class V>
    struct PairView
    {
        K first;
        V second;
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(first, "first");
            transfer.Transfer(second, "second");
        }
    };

    template<class K, class V>
    struct MapView
    {
        std::map<K, V>& elements;
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            int size = int(elements.size());
            transfer.Transfer(size, "size");
            if (transfer.IsReading())
            {
                // Old entries must not survive a read. A negative size leaves the map empty, and
                // of two equal keys the later value wins.
                elements.clear();
                for (int i = 0; i < size; ++i)
                {
                    PairView<K, V> pair{K(), V()};
                    transfer.Transfer(pair, "data");
                    elements[pair.first] = pair.second;
                }
                return;
            }
            for (auto& element : elements)
            {
                PairView<K, V> pair{element.first, element.second};
                transfer.Transfer(pair, "data");
            }
        }
    };
};
