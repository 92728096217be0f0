#include "framework/platform/TGPlatform.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <type_traits>

#include "framework/memory/TGMemory.h"
#include "framework/platform/TGDataName.h"
#include "platform/AsciiCase.h"
#include "platform/Clock.h"
#include "platform/CurrentDirectory.h"
#include "platform/PlainName.h"

namespace {

constexpr std::uint32_t kRandomModulus = 2147483647u;  // 2^31 - 1
constexpr std::uint32_t kRandomMultiplier = 16807u;

bool IsStream(int stream) { return stream == 0 || stream == 1; }

// Writes the parts one after the other into `out` and normalises everything after the first
// part. False, with `out` untouched, when the parts and a terminator do not fit.
bool Compose(std::span<char> out, std::string_view base, std::initializer_list<std::string_view> below) {
    std::size_t length = base.size();
    for (const std::string_view part : below) {
        length += part.size();
    }
    if (length + 1 > out.size()) {
        return false;
    }
    char* cursor = out.data();
    std::memcpy(cursor, base.data(), base.size());
    cursor += base.size();
    char* const belowStart = cursor;
    for (const std::string_view part : below) {
        std::memcpy(cursor, part.data(), part.size());
        cursor += part.size();
    }
    *cursor = '\0';
    TGPlatform::NormalizePath(belowStart);
    return true;
}

}  // namespace

TGPlatform& TGPlatform::Instance() {
    // Trivially destructible, so no exit-time destructor: code that runs during static
    // destruction may still ask for it.
    static_assert(std::is_trivially_destructible_v<TGPlatform>);
    static TGPlatform instance;
    return instance;
}

TGPlatform::TGPlatform() { RefreshBaseDirectory(); }

void TGPlatform::RefreshBaseDirectory() {
    char directory[kMaxPath + 1] = {};
    std::size_t length = platform::GetCurrentDirectory(directory);
    // A directory that cannot be read, or is too long to take a trailing '/' within the limit,
    // falls back to the relative base "./", which still names the working directory.
    if (length == 0 || length >= kMaxPath) {
        std::strcpy(directory, "./");
        length = 2;
    }
    if (directory[length - 1] != '/') {
        directory[length++] = '/';
        directory[length] = '\0';
    }
    std::memcpy(baseDirectory_, directory, length + 1);
}

TGTimeValue TGPlatform::GetTime() const {
    std::int64_t frequency = 0;
    std::int64_t count = 0;
    if (!platform::QueryPerformanceFrequency(&frequency) || !platform::QueryPerformanceCounter(&count)) {
        return {};
    }
    const auto ticks = static_cast<std::uint64_t>(count > 0 ? count : 0);
    const auto perSecond = static_cast<std::uint64_t>(frequency);
    const std::uint64_t seconds = ticks / perSecond;
    const auto microseconds =
        static_cast<unsigned __int128>(ticks - seconds * perSecond) * TGTimeValue::kMicrosecondsPerSecond / perSecond;
    return {static_cast<std::uint32_t>(microseconds), static_cast<std::uint32_t>(seconds)};
}

std::uint32_t TGPlatform::Random(std::uint32_t range, int stream) {
    if (range == 0 || !IsStream(stream)) {
        return 0;
    }
    // The product wraps at 2^32 before the modulus is taken; the streams' sequences depend on it.
    std::uint32_t state = (randomState_[stream] * kRandomMultiplier) % kRandomModulus;
    // Because of that wrap the step can land on 0, where the stream would stay for good; carry
    // on from 1 instead, as a seed of 0 does.
    if (state == 0) {
        state = 1;
    }
    randomState_[stream] = state;
    return state % range;
}

float TGPlatform::RandomUnit(int stream) {
    if (!IsStream(stream)) {
        return 0.0f;
    }
    const float unit = static_cast<float>(Random(kRandomModulus, stream)) * 0x1p-31f;
    // States just below 2^31 round up to 2^31 as floats, which would give exactly 1.
    return unit < 1.0f ? unit : std::nextafter(1.0f, 0.0f);
}

void TGPlatform::SetSeed(std::uint32_t seed, int stream) {
    if (!IsStream(stream)) {
        return;
    }
    const std::uint32_t state = seed % kRandomModulus;
    randomState_[stream] = state != 0 ? state : 1;
}

std::uint32_t TGPlatform::GetRandomState(int stream) const { return IsStream(stream) ? randomState_[stream] : 0; }

bool TGPlatform::BuildPath(std::span<char> out, const char* name) const {
    if (name == nullptr || TGDataName::HasParentElement(name)) {
        return false;
    }
    return Compose(out, baseDirectory_, {name});
}

bool TGPlatform::BuildRegionPath(std::span<char> out, const char* name) const {
    if (name == nullptr || TGDataName::HasParentElement(name)) {
        return false;
    }
    return Compose(out, baseDirectory_, {regionFolder_, "/", name});
}

bool TGPlatform::LocalizePath(const char* path, std::span<char> out) const {
    if (path == nullptr) {
        return false;
    }
    const std::string_view full(path);
    const std::string_view base(baseDirectory_);
    if (!full.starts_with(base)) {
        return false;
    }
    const std::string_view rest = full.substr(base.size());
    const std::string_view region(regionFolder_);
    const bool alreadyLocalized = rest.size() > region.size() &&
                                  platform::EqualsIgnoringAsciiCase(rest.substr(0, region.size()), region) &&
                                  (rest[region.size()] == '/' || rest[region.size()] == '\\');
    if (alreadyLocalized || TGDataName::HasParentElement(rest) ||
        base.size() + region.size() + 1 + rest.size() > kMaxPath) {
        return false;
    }
    return Compose(out, base, {region, "/", rest});
}

void TGPlatform::NormalizePath(char* path) { TGDataName::NormalizeInPlace(path); }

bool TGPlatform::HasFocus() const { return platform::WindowHasFocus(mainWindow_); }

void TGPlatform::NextFrame() {
    TGResetAllocationCounters();
    ++frameCounter_;
}

bool TGPlatform::SetRegionFolder(const char* name) {
    if (name == nullptr) {
        return false;
    }
    const std::string_view text(name);
    // A plain name without ':' (a drive form where the data was made) that fits the folder field.
    if (!platform::IsPlainName(text) || text.find(':') != std::string_view::npos ||
        text.size() >= sizeof(regionFolder_)) {
        return false;
    }
    std::memcpy(regionFolder_, text.data(), text.size());
    regionFolder_[text.size()] = '\0';
    return true;
}
