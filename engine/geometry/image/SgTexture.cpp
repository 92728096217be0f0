/*
 * Keeps every live texture on one doubly linked list, using global head and tail pointers:
 * construction appends at the tail and destruction unlinks, so the list stays in creation order.
 */
#include "engine/geometry/image/SgTexture.h"

namespace {

constinit SgTexture* g_firstTexture = nullptr;
constinit SgTexture* g_lastTexture = nullptr;

}  // namespace

constinit SgTexture::FormatPreferences SgTextureDefaultPrefs;

SgTexture* SgTexture::GetListHead() { return g_firstTexture; }

SgTexture::SgTexture() {
    previous_ = g_lastTexture;
    (g_lastTexture != nullptr ? g_lastTexture->next_ : g_firstTexture) = this;
    g_lastTexture = this;
}

SgTexture::~SgTexture() {
    rendererData_.reset();
    (previous_ != nullptr ? previous_->next_ : g_firstTexture) = next_;
    (next_ != nullptr ? next_->previous_ : g_lastTexture) = previous_;
}
