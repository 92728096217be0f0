#pragma once
// Base of what the renderer hangs off an engine texture: one entry of the texture's chain of
// renderer data, owning the entries after it.

#include <memory>

#include "engine/geometry/image/SgTexture.h"

class SgDX8RendererData : public SgTexture::RendererData {
public:
    SgDX8RendererData() = default;
    SgDX8RendererData(const SgDX8RendererData&) = delete;
    SgDX8RendererData& operator=(const SgDX8RendererData&) = delete;
    // Deletes the entries after this one with it.
    ~SgDX8RendererData() override = default;

    SgDX8RendererData* GetNext() const { return next_.get(); }

    // Appends `data` at the end of the chain headed in `texture`.
    static void Append(SgTexture& texture, std::unique_ptr<SgDX8RendererData> data) {
        auto* head = dynamic_cast<SgDX8RendererData*>(texture.GetRendererData());
        if (head == nullptr) {
            texture.SetRendererData(std::move(data));
            return;
        }
        while (head->next_ != nullptr) {
            head = head->next_.get();
        }
        head->next_ = std::move(data);
    }
    // Takes `data` off the chain of `texture` and deletes it; the entries after it stay on the
    // chain. Nothing happens when it is not on the chain.
    static void Remove(SgTexture& texture, SgDX8RendererData* data) {
        auto* head = dynamic_cast<SgDX8RendererData*>(texture.GetRendererData());
        if (head == nullptr || data == nullptr) {
            return;
        }
        if (head == data) {
            std::unique_ptr<SgDX8RendererData> rest = std::move(head->next_);
            texture.SetRendererData(std::move(rest));
            return;
        }
        for (SgDX8RendererData* entry = head; entry->next_ != nullptr; entry = entry->next_.get()) {
            if (entry->next_.get() == data) {
                std::unique_ptr<SgDX8RendererData> gone = std::move(entry->next_);
                entry->next_ = std::move(gone->next_);
                return;
            }
        }
    }

private:
    std::unique_ptr<SgDX8RendererData> next_;
};
