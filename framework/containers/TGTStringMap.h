#pragma once
// TGTStringMap: TGTMap keyed by zero-terminated text; the map keeps its own copy of every key.

#include <cstdint>
#include <cstring>
#include <new>

#include "framework/containers/TGTMap.h"
#include "platform/AsciiCase.h"

// Keys are hashed with h = h * 33 + c over their bytes (each byte sign-extended to 16 bits; 'a'
// to 'z' taken as 'A' to 'Z' unless the map is case-sensitive) and go to bucket
// (h AND 0xFFFF) modulo the bucket count. Letter case is ASCII only. A null key is never stored
// or found.
template <typename V>
class TGTStringMap : public TGTMap<const char*, V> {
    using Base = TGTMap<const char*, V>;

public:
    // Makes an empty map that ignores letter case.
    explicit TGTStringMap(std::uint16_t bucketCount = Base::kDefaultBucketCount) : Base(bucketCount) {}
    // Frees every key copy before the base releases the items.
    ~TGTStringMap() override { this->RemoveAll(); }

    // Choose before the first SetAt: keys already stored keep the bucket of the old setting.
    void SetCaseSensitive(bool caseSensitive) { caseSensitive_ = caseSensitive; }
    bool IsCaseSensitive() const { return caseSensitive_; }

protected:
    std::uint32_t Hash(const char* const& key) const override;
    bool Equal(const char* const& a, const char* const& b) const override;
    bool SetItem(typename Base::Item& item, const char* const& key, const V& value) override;
    void ClearItem(typename Base::Item& item) override;

private:
    static char Fold(char c) { return platform::ToUpperAscii(c); }

    bool caseSensitive_ = false;
};

template <typename V>
std::uint32_t TGTStringMap<V>::Hash(const char* const& key) const {
    if (key == nullptr) {
        return this->GetBucketCount();
    }
    std::uint32_t h = 0;
    for (const char* p = key; *p != 0; ++p) {
        const char c = caseSensitive_ ? *p : Fold(*p);
        const auto widened = static_cast<std::uint16_t>(static_cast<std::int16_t>(static_cast<signed char>(c)));
        h = h * 33u + widened;
    }
    return (h & 0xFFFFu) % this->GetBucketCount();
}

template <typename V>
bool TGTStringMap<V>::Equal(const char* const& a, const char* const& b) const {
    if (a == nullptr || b == nullptr) {
        return false;
    }
    if (caseSensitive_) {
        return std::strcmp(a, b) == 0;
    }
    std::size_t i = 0;
    for (; a[i] != 0 && b[i] != 0; ++i) {
        if (Fold(a[i]) != Fold(b[i])) {
            return false;
        }
    }
    return a[i] == b[i];
}

template <typename V>
bool TGTStringMap<V>::SetItem(typename Base::Item& item, const char* const& key, const V& value) {
    const std::size_t size = std::strlen(key) + 1;
    char* copy = new (std::nothrow) char[size];
    if (copy == nullptr) {
        return false;
    }
    std::memcpy(copy, key, size);
    item.key = copy;
    item.value = value;
    return true;
}

template <typename V>
void TGTStringMap<V>::ClearItem(typename Base::Item& item) {
    delete[] item.key;
    item.key = nullptr;
}
