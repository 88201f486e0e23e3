#pragma once

#include <glib-object.h>
#include <utility>
#include <vector>

namespace platform {

// Owns one reference to a GObject (or an instance of a GObject interface such as GAppInfo) and drops it
// with g_object_unref. Copies take a reference of their own.
template <class T> class GObjectPtr {
public:
    GObjectPtr() = default;
    ~GObjectPtr() { reset(); }

    // Takes over a reference the caller owns: what "transfer full" functions return.
    static GObjectPtr adopt(T* object) {
        GObjectPtr result;
        result.m_object = object;
        return result;
    }
    // Adds a reference of its own: for "transfer none" results that must outlive their owner.
    static GObjectPtr retain(T* object) {
        if (object)
            g_object_ref(object);
        return adopt(object);
    }

    GObjectPtr(const GObjectPtr& other) : m_object(other.m_object) {
        if (m_object)
            g_object_ref(m_object);
    }
    GObjectPtr(GObjectPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr other) noexcept {
        std::swap(m_object, other.m_object);
        return *this;
    }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    void reset() {
        if (T* object = std::exchange(m_object, nullptr))
            g_object_unref(object);
    }
    // Gives the reference to the caller.
    [[nodiscard]] T* release() { return std::exchange(m_object, nullptr); }

private:
    T* m_object = nullptr;
};

// The objects of a "transfer full" GList of object references, in order; the list itself is freed.
template <class T> std::vector<GObjectPtr<T>> adoptObjectList(GList* list) {
    std::vector<GObjectPtr<T>> objects;
    for (GList* item = list; item; item = item->next)
        objects.push_back(GObjectPtr<T>::adopt(static_cast<T*>(item->data)));
    g_list_free(list);
    return objects;
}

} // namespace platform
