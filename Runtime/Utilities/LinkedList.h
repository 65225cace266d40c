// Intrusive circular doubly linked list: ListElement is the link embedded in a member, ListNode
// a link that points at its object, List the head. Linking and unlinking never allocate.
#pragma once

#include <cstddef>

class ListElement
{
public:
    ListElement() : m_Prev(nullptr), m_Next(nullptr) {}
    ~ListElement() { RemoveFromList(); }
    ListElement(const ListElement&) = delete;
    ListElement& operator=(const ListElement&) = delete;

    bool IsInList() const { return m_Prev != nullptr; }

    void RemoveFromList()
    {
        if (!IsInList())
            return;
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = nullptr;
        m_Next = nullptr;
    }

    // Links this element in front of `position` (unlinking it from wherever it was).
    void InsertBefore(ListElement& position)
    {
        RemoveFromList();
        m_Prev = position.m_Prev;
        m_Next = &position;
        m_Prev->m_Next = this;
        position.m_Prev = this;
    }

    ListElement* GetPrev() const { return m_Prev; }
    ListElement* GetNext() const { return m_Next; }

private:
    template <class T>
    friend class List;

    ListElement* m_Prev; // null when not linked
    ListElement* m_Next;
};

template <class T>
class ListNode : public ListElement
{
public:
    explicit ListNode(T* data = nullptr) : m_Data(data) {}
    T* GetData() const { return m_Data; }
    void SetData(T* data) { m_Data = data; }

private:
    T* m_Data; // not owned
};

// T is the element type linked into the list (a ListElement or a class derived from it).
template <class T>
class List
{
public:
    class iterator
    {
    public:
        explicit iterator(ListElement* element) : m_Element(element) {}
        T& operator*() const { return static_cast<T&>(*m_Element); }
        T* operator->() const { return static_cast<T*>(m_Element); }
        iterator& operator++()
        {
            m_Element = m_Element->GetNext();
            return *this;
        }
        bool operator==(const iterator& other) const { return m_Element == other.m_Element; }
        bool operator!=(const iterator& other) const { return m_Element != other.m_Element; }

    private:
        ListElement* m_Element;
    };

    List() { m_Root.m_Prev = m_Root.m_Next = &m_Root; }
    // Unlinks the elements, so none points at a head that is gone.
    ~List() { clear(); }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    bool empty() const { return m_Root.m_Next == &m_Root; }
    size_t size_slow() const
    {
        size_t count = 0;
        for (const ListElement* e = m_Root.m_Next; e != &m_Root; e = e->GetNext())
            ++count;
        return count;
    }

    void push_back(T& element) { element.InsertBefore(m_Root); }
    void push_front(T& element) { element.InsertBefore(*m_Root.m_Next); }

    // Unlinks every element.
    void clear()
    {
        ListElement* element = m_Root.m_Next;
        while (element != &m_Root)
        {
            ListElement* next = element->m_Next;
            element->m_Prev = nullptr;
            element->m_Next = nullptr;
            element = next;
        }
        m_Root.m_Prev = m_Root.m_Next = &m_Root;
    }

    iterator begin() { return iterator(m_Root.m_Next); }
    iterator end() { return iterator(&m_Root); }

private:
    ListElement m_Root;
};
