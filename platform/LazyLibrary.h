#pragma once
// A shared library the program opens the first time one of its functions is called, so that a
// process which never opens a window, renders a font, fetches over HTTP or asks the key ring does
// not pay for loading those libraries (and their dozens of dependencies) at start-up.

#include <mutex>
#include <utility>

namespace platform {

class LazyLibrary {
public:
    // The soname is kept, not copied: pass a string literal.
    explicit LazyLibrary(const char* soname) : soname_(soname) {}
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // The address of the named function, opening the library on the first call of any thread;
    // null when the library or the function cannot be loaded. A library that cannot be opened is
    // reported once on the debugger output, a missing function on each call (callers ask once).
    void* Find(const char* function);

    const char* Soname() const { return soname_; }

private:
    void Open();

    const char* soname_;
    std::once_flag opened_;
    void* handle_ = nullptr;
};

// The function named `name` of the library, typed as `Function`; null when it cannot be loaded.
template <typename Function>
Function FindLazyFunction(LazyLibrary& library, const char* name) {
    return reinterpret_cast<Function>(library.Find(name));
}

}  // namespace platform

// Declares, in the enclosing namespace, a stand-in for the C function `::name` that loads it from
// `library()` on its first call (once for the whole program) and forwards every call to it. When
// the function cannot be loaded the stand-in returns `failure`, the value by which the function
// itself reports failing, so that callers take their ordinary error path. Variadic functions are
// forwarded with their arguments as given.
#define PLATFORM_LAZY_FUNCTION(library, name, failure)                                                \
    inline auto name##Pointer() {                                                                     \
        static const auto loaded = ::platform::FindLazyFunction<decltype(&::name)>(library(), #name); \
        return loaded;                                                                                \
    }                                                                                                 \
    template <typename... Args>                                                                       \
    decltype(auto) name(Args&&... args) {                                                             \
        const auto loaded = name##Pointer();                                                          \
        using Result = decltype(loaded(std::forward<Args>(args)...));                                 \
        if (loaded == nullptr) {                                                                      \
            return static_cast<Result>(failure);                                                      \
        }                                                                                             \
        return loaded(std::forward<Args>(args)...);                                                   \
    }

// The same for a function that returns nothing: without the library the call does nothing.
#define PLATFORM_LAZY_PROCEDURE(library, name)                                                        \
    inline auto name##Pointer() {                                                                     \
        static const auto loaded = ::platform::FindLazyFunction<decltype(&::name)>(library(), #name); \
        return loaded;                                                                                \
    }                                                                                                 \
    template <typename... Args>                                                                       \
    void name(Args&&... args) {                                                                       \
        const auto loaded = name##Pointer();                                                          \
        if (loaded != nullptr) {                                                                      \
            loaded(std::forward<Args>(args)...);                                                      \
        }                                                                                             \
    }
