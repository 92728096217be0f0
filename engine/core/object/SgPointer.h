#pragma once
// Smart pointer holding one counted reference to an engine object (anything derived from SgRefObject).

#include <cstddef>
#include <utility>

template <class T>
class SgPointer {
public:
    SgPointer() = default;
    SgPointer(std::nullptr_t) {}
    // Takes a reference to `object` (none for null).
    SgPointer(T* object) : object_(object) { Acquire(object_); }
    SgPointer(const SgPointer& other) : object_(other.object_) { Acquire(object_); }
    SgPointer(SgPointer&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    template <class U>
    SgPointer(const SgPointer<U>& other) : object_(other.Get()) {
        Acquire(object_);
    }
    // Releases the held reference; the object is deleted when it was the last one.
    ~SgPointer() { Release(object_); }

    // Holds `object` instead. The new object gains its reference before the old one is released,
    // so `p = p->next` is safe when the next object is kept alive only through the old one.
    // Assigning the object already held changes no count.
    SgPointer& operator=(T* object) {
        if (object != object_) {
            Acquire(object);
            T* old = std::exchange(object_, object);
            Release(old);
        }
        return *this;
    }
    SgPointer& operator=(const SgPointer& other) { return *this = other.object_; }
    SgPointer& operator=(SgPointer&& other) noexcept {
        if (this != &other) {
            T* old = std::exchange(object_, std::exchange(other.object_, nullptr));
            Release(old);
        }
        return *this;
    }
    SgPointer& operator=(std::nullptr_t) { return *this = static_cast<T*>(nullptr); }

    T* Get() const { return object_; }
    operator T*() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }

    // Gives up the held pointer without releasing its reference; the caller owns that reference.
    T* Detach() { return std::exchange(object_, nullptr); }

private:
    static void Acquire(T* object) {
        if (object != nullptr) {
            object->IncRefCount();
        }
    }
    static void Release(T* object) {
        if (object != nullptr) {
            object->DecRefCount();
        }
    }

    T* object_ = nullptr;
};
