#pragma once
// One 3D provider the sound system found at start-up: its name, the library's provider handle and
// whether this record has the provider open.

#include <cstdint>
#include <string>

#include "engine/core/object/SgObject.h"
#include "platform/sound/SoundLibrary.h"

class SgProvider_Info : public SgObject {
    SG_DECLARE_CLASS(SgProvider_Info, SgObject)

public:
    SgProvider_Info(const char* name, platform::sound::ProviderHandle provider);
    // Closes the provider when this record opened it.
    ~SgProvider_Info() override;

    const std::string& GetName() const { return name_; }
    platform::sound::ProviderHandle GetProvider() const { return provider_; }
    bool IsOpened() const { return opened_ != 0; }

    // Opens the provider for two speakers unless it is open already; false when the library
    // refuses (the record stays closed).
    bool Open();
    // Closes the provider when it is open.
    void Close();
    // The record's view after the provider was closed behind its back (by the start-up scan).
    void MarkClosed() { opened_ = 0; }

private:
    std::string name_;
    platform::sound::ProviderHandle provider_ = 0;
    std::uint8_t opened_ = 0;
};
