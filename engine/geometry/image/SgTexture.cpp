#include "engine/geometry/image/SgTexture.h"

namespace {

constinit SgTexture* g_head = nullptr;
constinit SgTexture* g_tail = nullptr;

}  // namespace

constinit SgTexture::FormatPreferences SgTextureDefaultPrefs;

SgTexture* SgTexture::GetListHead() { return g_head; }

SgTexture::SgTexture() {
    previous_ = g_tail;
    (g_tail != nullptr ? g_tail->next_ : g_head) = this;
    g_tail = this;
}

SgTexture::~SgTexture() {
    rendererData_.reset();
    (previous_ != nullptr ? previous_->next_ : g_head) = next_;
    (next_ != nullptr ? next_->previous_ : g_tail) = previous_;
}
