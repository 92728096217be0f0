#pragma once
// The network library's object model base: Object carries a reference count and the chain of weak
// references that point at it; RefPtr holds a counted reference and WeakRef one that reads null
// once the object is gone.

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "net/SmallBlockCache.h"

namespace HNet {

class NetClassRep;
class WeakRef;

// A reference-counted object. It deletes itself (destroySelf) when the last counted reference goes;
// an object that was never counted is owned by whoever made it (a stack object, for instance).
class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // The class record of a class that can be created across the network; null otherwise.
    virtual NetClassRep* getClassRep() const { return nullptr; }

    // Network objects come and go with every event and packet: their blocks are kept for reuse
    // (SmallBlockCache.h). Over-aligned classes and placement forms go as usual.
    static void* operator new(std::size_t size) { return allocateSmallBlock(size); }
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
        try {
            return allocateSmallBlock(size);
        } catch (...) {
            return nullptr;
        }
    }
    static void* operator new(std::size_t size, std::align_val_t alignment) { return ::operator new(size, alignment); }
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void* block, std::size_t size) noexcept { releaseSmallBlock(block, size); }
    // Every kept block came from the global operator, so one of unknown size can go back there.
    static void operator delete(void* block, const std::nothrow_t&) noexcept { ::operator delete(block); }
    static void operator delete(void* block, std::size_t, std::align_val_t alignment) noexcept {
        ::operator delete(block, alignment);
    }
    static void operator delete(void*, void*) noexcept {}

    void incRef() { ++refCount_; }
    // Drops one counted reference; at 0 the object destroys itself.
    void decRef() {
        if (--refCount_ == 0) {
            destroySelf();
        }
    }
    std::uint32_t getRefCount() const { return refCount_; }

protected:
    // Clears every weak reference to the object.
    virtual ~Object();
    virtual void destroySelf() { delete this; }

private:
    friend class WeakRef;
    std::uint32_t refCount_ = 0;
    WeakRef* firstWeakRef_ = nullptr;
};

// A counted reference to an Object (or a class derived from it).
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* object) : object_(object) { hold(); }  // NOLINT: implicit like a raw pointer
    RefPtr(const RefPtr& other) : object_(other.object_) { hold(); }
    RefPtr(RefPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    template <class U>
    RefPtr(const RefPtr<U>& other) : object_(other.get()) {  // NOLINT
        hold();
    }
    ~RefPtr() { release(); }
    RefPtr& operator=(const RefPtr& other) { return *this = other.object_; }
    RefPtr& operator=(RefPtr&& other) noexcept {
        if (this != &other) {
            release();
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }
    RefPtr& operator=(T* object) {
        if (object != object_) {
            T* old = object_;
            object_ = object;
            hold();
            if (old != nullptr) {
                old->decRef();
            }
        }
        return *this;
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    void hold() {
        if (object_ != nullptr) {
            object_->incRef();
        }
    }
    void release() {
        if (object_ != nullptr) {
            std::exchange(object_, nullptr)->decRef();
        }
    }
    T* object_ = nullptr;
};

// A reference that does not keep its object alive and reads null after the object is destroyed.
class WeakRef {
public:
    WeakRef() = default;
    explicit WeakRef(Object* object) { set(object); }
    WeakRef(const WeakRef& other) { set(other.object_); }
    WeakRef& operator=(const WeakRef& other) {
        set(other.object_);
        return *this;
    }
    ~WeakRef() { set(nullptr); }

    // Unlinks from the old object's chain and links at the head of the new one's (null: unlinked).
    void set(Object* object);
    Object* get() const { return object_; }

private:
    friend class Object;
    void unlink();
    Object* object_ = nullptr;
    WeakRef* prev_ = nullptr;
    WeakRef* next_ = nullptr;
};

// A typed weak reference.
template <class T>
class WeakPtr : public WeakRef {
public:
    WeakPtr() = default;
    explicit WeakPtr(T* object) : WeakRef(object) {}
    WeakPtr& operator=(T* object) {
        set(object);
        return *this;
    }
    T* get() const { return static_cast<T*>(WeakRef::get()); }
    T* operator->() const { return get(); }
};

}  // namespace HNet
