#pragma once
// The program-wide table of stream-loadable classes: a class name read from a scene file names the
// create function that makes and loads one object of that class.

#include <cstddef>
#include <cstdint>
#include <string_view>

class SgStream;

// A create function makes one object of its class and calls its LoadFromStream, whose SgObject part
// appends it to the stream's object table. The stream gives every record a fresh link record
// (GetLinkRecord) before calling it, so create functions make none of their own.
using SgCreateFunction = void (*)(SgStream& stream);

// The create function of a class with a default constructor.
template <class T>
void SgCreateObject(SgStream& stream);

class SgClassRegistry {
public:
    // Enters or replaces the create function of a class name; a null name or function changes
    // nothing. Always returns 0. Main thread only, like every load.
    static std::uint32_t RegisterLoader(const char* className, SgCreateFunction create);
    // The create function registered under exactly this name (case matters), or null.
    static SgCreateFunction FindLoader(std::string_view className);
    static std::size_t GetLoaderCount();
    // Raised by every registration, so that a look-up cached by a stream can tell it is stale.
    static std::uint32_t GetGeneration();
};
