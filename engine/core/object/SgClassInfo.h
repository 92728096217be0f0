#pragma once
// Type record of one engine class: its name and the record of its base class (null for SgObject).

#include <string_view>

class SgClassInfo {
public:
    // Records are constant-initialised statics of their classes, so a record may name its base
    // before or after the base's own translation unit is initialised.
    constexpr SgClassInfo(const char* name, const SgClassInfo* base) : name_(name), base_(base) {}
    SgClassInfo(const SgClassInfo&) = delete;
    SgClassInfo& operator=(const SgClassInfo&) = delete;

    const char* GetName() const { return name_; }
    // Null for the root record (SgObject).
    const SgClassInfo* GetBase() const { return base_; }

    // True when this record is `record` or has it on its base chain.
    bool IsDerivedFrom(const SgClassInfo& record) const {
        for (const SgClassInfo* info = this; info != nullptr; info = info->base_) {
            if (info == &record) {
                return true;
            }
        }
        return false;
    }

private:
    const char* name_;
    const SgClassInfo* base_;
};

// Gives a class its type record and the GetClassInfo override returning it. The record is
// available as Class::kClassInfo.
#define SG_DECLARE_CLASS(ClassName, BaseName)                                   \
public:                                                                         \
    static constexpr SgClassInfo kClassInfo{#ClassName, &BaseName::kClassInfo}; \
    const SgClassInfo& GetClassInfo() const override { return kClassInfo; }     \
                                                                                \
private:
