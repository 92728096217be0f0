#pragma once
// What the renderer keeps per geometry data (or per skin partition, or its own screen polygon):
// the device buffers the data was packed into and how to draw them.

#include <cstdint>
#include <vector>

#include "platform/d3d8/D3D8.h"

struct SgDX8GeometryBufferData {
    static constexpr std::uint32_t kFinal = 1;  // the buffers are never packed again

    SgDX8GeometryBufferData() = default;
    SgDX8GeometryBufferData(const SgDX8GeometryBufferData&) = delete;
    SgDX8GeometryBufferData& operator=(const SgDX8GeometryBufferData&) = delete;
    ~SgDX8GeometryBufferData() { ReleaseBuffers(); }

    void ReleaseBuffers() {
        if (vertexBuffer != nullptr) {
            vertexBuffer->Release();
            vertexBuffer = nullptr;
        }
        if (indexBuffer != nullptr) {
            indexBuffer->Release();
            indexBuffer = nullptr;
        }
    }

    std::uint32_t dataStamp = 0;
    std::uint32_t flags = 0;
    std::uint32_t vertexFormat = 0;
    std::uint32_t vertexCount = 0;
    std::uint32_t vertexBufferWord = 0;
    platform::d3d8::IDirect3DVertexBuffer8* vertexBuffer = nullptr;  // counted
    std::uint32_t vertexStride = 0;
    std::uint32_t indexCount = 0;
    std::uint32_t indexBufferWord = 0;
    platform::d3d8::IDirect3DIndexBuffer8* indexBuffer = nullptr;  // counted
    std::uint32_t spare = 0;
    platform::d3d8::D3DPRIMITIVETYPE primitiveType = platform::d3d8::D3DPT_TRIANGLELIST;
    std::uint32_t primitiveCount = 0;
    std::uint32_t drawCallCount = 1;
    std::vector<std::uint16_t> stripLengths;   // empty: none
    const std::uint16_t* indexList = nullptr;  // not owned: the geometry data's
};
