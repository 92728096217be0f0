/*
 * Turns the device core's fixed-function state into OpenGL fixed-function calls before each draw.
 * Apply sends the projection, view, lights, world matrix and texture stages on every call. It
 * sends the render-state block only while statesApplied_ is false, and then sets that flag. When
 * drawing into a texture, the intoTexture flag negates the projection's y row and also swaps the
 * front-face winding, so culling stays right for the flipped picture. The stage pass binds each
 * unit's texture through the shared texture helper and programs the texture-environment combiners,
 * then leaves unit 0 active.
 */
#include "platform/d3d8/gl/GLFixedFunction.h"

#include "platform/d3d8/gl/GLHeaders.h"

#include <algorithm>
#include <bit>

#include "platform/d3d8/gl/GLConventions.h"

namespace platform::d3d8::gl {

namespace {

// The layer's compare values 1 to 8 run in the same order as GL_NEVER to GL_ALWAYS, so an offset
// maps them: 4 gives GL_NEVER + 3, which is GL_LEQUAL. Any value outside 1 to 8 becomes GL_ALWAYS.
GLenum CompareFunc(std::uint32_t func) { return func >= 1 && func <= 8 ? GL_NEVER + (func - 1) : GL_ALWAYS; }

GLenum BlendFactor(std::uint32_t blend) {
    switch (blend) {
        case D3DBLEND_ZERO:
            return GL_ZERO;
        case D3DBLEND_ONE:
            return GL_ONE;
        case D3DBLEND_SRCCOLOR:
            return GL_SRC_COLOR;
        case D3DBLEND_INVSRCCOLOR:
            return GL_ONE_MINUS_SRC_COLOR;
        case D3DBLEND_SRCALPHA:
            return GL_SRC_ALPHA;
        case D3DBLEND_INVSRCALPHA:
            return GL_ONE_MINUS_SRC_ALPHA;
        case D3DBLEND_DESTALPHA:
            return GL_DST_ALPHA;
        case D3DBLEND_INVDESTALPHA:
            return GL_ONE_MINUS_DST_ALPHA;
        case D3DBLEND_DESTCOLOR:
            return GL_DST_COLOR;
        case D3DBLEND_INVDESTCOLOR:
            return GL_ONE_MINUS_DST_COLOR;
        case D3DBLEND_SRCALPHASAT:
            return GL_SRC_ALPHA_SATURATE;
        default:
            // Factors not listed above fall back to GL_ONE.
            return GL_ONE;
    }
}

GLenum StencilOp(std::uint32_t op) {
    switch (op) {
        case D3DSTENCILOP_ZERO:
            return GL_ZERO;
        case D3DSTENCILOP_REPLACE:
            return GL_REPLACE;
        case D3DSTENCILOP_INCRSAT:
            // The layer's saturating increment and decrement map to GL_INCR and GL_DECR, which
            // clamp. Its plain increment and decrement map to GL's wrapping forms. Any other
            // operation keeps the value.
            return GL_INCR;
        case D3DSTENCILOP_DECRSAT:
            return GL_DECR;
        case D3DSTENCILOP_INVERT:
            return GL_INVERT;
        case D3DSTENCILOP_INCR:
            return GL_INCR_WRAP;
        case D3DSTENCILOP_DECR:
            return GL_DECR_WRAP;
        default:
            return GL_KEEP;
    }
}

// Float render states are stored as their raw 32-bit pattern, which this reads back as a float
// instead of converting the integer value.
float FloatOf(std::uint32_t bits) { return std::bit_cast<float>(bits); }

void Enable(GLenum cap, bool on) {
    if (on) {
        glEnable(cap);
    } else {
        glDisable(cap);
    }
}

// GL transforms a light's position and spot direction by the modelview matrix current at this
// call, so the caller's matrix order decides which space they land in.
void SetGLLight(GLenum light, const D3DLIGHT8& l) {
    glEnable(light);
    const float diffuse[4] = {l.Diffuse.r, l.Diffuse.g, l.Diffuse.b, l.Diffuse.a};
    const float specular[4] = {l.Specular.r, l.Specular.g, l.Specular.b, l.Specular.a};
    const float ambient[4] = {l.Ambient.r, l.Ambient.g, l.Ambient.b, l.Ambient.a};
    glLightfv(light, GL_DIFFUSE, diffuse);
    glLightfv(light, GL_SPECULAR, specular);
    glLightfv(light, GL_AMBIENT, ambient);
    if (l.Type == D3DLIGHT_DIRECTIONAL) {
        // GL's directional light is given by the direction towards it.
        const float position[4] = {-l.Direction.x, -l.Direction.y, -l.Direction.z, 0.0f};
        glLightfv(light, GL_POSITION, position);
        // A cutoff of 180 turns GL's spot cone off.
        glLightf(light, GL_SPOT_CUTOFF, 180.0f);
        glLightf(light, GL_CONSTANT_ATTENUATION, 1.0f);
        glLightf(light, GL_LINEAR_ATTENUATION, 0.0f);
        glLightf(light, GL_QUADRATIC_ATTENUATION, 0.0f);
        return;
    }
    // Point and spot lights get w = 1, so GL treats them as positioned. The layer's three
    // attenuation terms pass straight across.
    const float position[4] = {l.Position.x, l.Position.y, l.Position.z, 1.0f};
    glLightfv(light, GL_POSITION, position);
    glLightf(light, GL_CONSTANT_ATTENUATION, l.Attenuation0);
    glLightf(light, GL_LINEAR_ATTENUATION, l.Attenuation1);
    glLightf(light, GL_QUADRATIC_ATTENUATION, l.Attenuation2);
    if (l.Type == D3DLIGHT_SPOT) {
        const float direction[3] = {l.Direction.x, l.Direction.y, l.Direction.z};
        glLightfv(light, GL_SPOT_DIRECTION, direction);
        // Phi is the full outer cone in radians, and GL wants the half angle in degrees: a Phi of
        // 1.5708 gives 0.7854 × 57.2957795 = 45. GL accepts cutoffs from 0 to 90 and exponents
        // from 0 to 128, hence the clamps.
        glLightf(light, GL_SPOT_CUTOFF, std::clamp(l.Phi * 0.5f * 57.2957795f, 0.0f, 90.0f));
        glLightf(light, GL_SPOT_EXPONENT, std::clamp(l.Falloff, 0.0f, 128.0f));
    } else {
        glLightf(light, GL_SPOT_CUTOFF, 180.0f);
    }
}

GLenum Source(std::uint32_t argument) {
    // D3DTA_CURRENT and any other selector become GL_PREVIOUS, which GL treats as the primary
    // colour on unit 0.
    switch (argument & D3DTA_SELECTMASK) {
        case D3DTA_DIFFUSE:
            return GL_PRIMARY_COLOR;
        case D3DTA_TEXTURE:
            return GL_TEXTURE;
        case D3DTA_TFACTOR:
            return GL_CONSTANT;
        default:
            return GL_PREVIOUS;
    }
}

GLenum Operand(std::uint32_t argument, bool alpha) {
    const bool complement = (argument & 0x10) != 0;
    const bool replicate = (argument & 0x20) != 0;
    // Alpha combiners, and colour arguments with the replicate bit set, read the source's alpha.
    // The complement bit picks the one-minus form, so a colour argument with both bits reads one
    // minus alpha.
    if (alpha || replicate) {
        return complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    }
    return complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
}

// One combiner function (colour or alpha) of a stage.
void Combine(bool alpha, std::uint32_t op, std::uint32_t arg1, std::uint32_t arg2) {
    const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
    const int src[3] = {alpha ? GL_SOURCE0_ALPHA : GL_SOURCE0_RGB, alpha ? GL_SOURCE1_ALPHA : GL_SOURCE1_RGB,
                        alpha ? GL_SOURCE2_ALPHA : GL_SOURCE2_RGB};
    const int operand[3] = {alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB, alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB,
                            alpha ? GL_OPERAND2_ALPHA : GL_OPERAND2_RGB};
    // Modulating arg1 by arg2 at scale 1 is the starting point that the cases below adjust.
    float scale = 1.0f;
    GLenum function = GL_MODULATE;
    std::uint32_t a = arg1;
    std::uint32_t b = arg2;
    switch (op) {
        case D3DTOP_SELECTARG1:
            function = GL_REPLACE;
            break;
        case D3DTOP_SELECTARG2:
            function = GL_REPLACE;
            a = arg2;
            break;
        // The doubled and quadrupled modulates keep GL_MODULATE and scale its result through the
        // scale written at the end.
        case D3DTOP_MODULATE2X:
            scale = 2.0f;
            break;
        case D3DTOP_MODULATE4X:
            scale = 4.0f;
            break;
        case D3DTOP_ADD:
            function = GL_ADD;
            break;
        case D3DTOP_BLENDTEXTUREALPHA:
            // GL_INTERPOLATE gets its third source below, which is the texture's alpha: result =
            // arg1 × tex.a + arg2 × (1 − tex.a).
            function = GL_INTERPOLATE;
            break;
        case D3DTOP_MODULATE:
            break;
        default:
            // Disabled alpha on an active stage, and operations this backend does not offer
            // (bump mapping, which the capabilities leave out): the current value goes on.
            function = GL_REPLACE;
            a = D3DTA_CURRENT;
            break;
    }
    glTexEnvi(GL_TEXTURE_ENV, combine, static_cast<GLint>(function));
    glTexEnvi(GL_TEXTURE_ENV, src[0], static_cast<GLint>(Source(a)));
    glTexEnvi(GL_TEXTURE_ENV, operand[0], static_cast<GLint>(Operand(a, alpha)));
    // The second source is written even for GL_REPLACE, which ignores it.
    glTexEnvi(GL_TEXTURE_ENV, src[1], static_cast<GLint>(Source(b)));
    glTexEnvi(GL_TEXTURE_ENV, operand[1], static_cast<GLint>(Operand(b, alpha)));
    if (function == GL_INTERPOLATE) {
        glTexEnvi(GL_TEXTURE_ENV, src[2], GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, operand[2], GL_SRC_ALPHA);
    }
    // The scale is written every time, so a unit that once used a doubled modulate goes back to 1.
    glTexEnvf(GL_TEXTURE_ENV, alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE, scale);
}

}  // namespace

// Splits a packed ARGB word into GL's RGBA float order. For example, 0x80FF0000 gives red 1, green
// 0, blue 0 and alpha 128/255 ≈ 0.502.
void ColorFromArgb(std::uint32_t argb, float out[4]) {
    out[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
    out[3] = static_cast<float>(argb >> 24) / 255.0f;
}

void GLFixedFunction::Apply(const DeviceCore& device, bool intoTexture) {
    ApplyTransformsAndLights(device, intoTexture);
    ApplyStages(device);
    // The render states, including the front-face choice that depends on intoTexture, are held
    // until the flag is cleared. A target change must therefore come with an invalidation, as
    // GLDevice::TargetChanged does.
    if (!statesApplied_) {
        statesApplied_ = true;
        ApplyRenderStates(device, intoTexture);
    }
}

void GLFixedFunction::ApplyRenderStates(const DeviceCore& device, bool intoTexture) {
    const auto& rs = device.RenderStates();
    // Depth testing needs a bound depth target. Without one it stays off whatever D3DRS_ZENABLE
    // says.
    Enable(GL_DEPTH_TEST, device.DepthTarget() != nullptr && rs[D3DRS_ZENABLE] != D3DZB_FALSE);
    glDepthMask(rs[D3DRS_ZWRITEENABLE] != 0 ? GL_TRUE : GL_FALSE);
    glDepthFunc(CompareFunc(rs[D3DRS_ZFUNC]));
    glPolygonMode(GL_FRONT_AND_BACK, rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                     : rs[D3DRS_FILLMODE] == D3DFILL_POINT   ? GL_POINT
                                                                             : GL_FILL);
    glShadeModel(rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH);
    const CullSetting cull = CullFor(rs[D3DRS_CULLMODE]);
    Enable(GL_CULL_FACE, cull.enabled);
    // Flipped pictures turn the winding seen on screen round.
    glFrontFace(cull.frontIsClockwise != intoTexture ? GL_CW : GL_CCW);
    // Only back faces are culled, and glFrontFace above decides which side is the back.
    glCullFace(GL_BACK);
    Enable(GL_ALPHA_TEST, rs[D3DRS_ALPHATESTENABLE] != 0);
    // The alpha reference uses its low 8 bits scaled to the range 0 to 1, so 0x80 becomes 128/255.
    glAlphaFunc(CompareFunc(rs[D3DRS_ALPHAFUNC]), static_cast<float>(rs[D3DRS_ALPHAREF] & 0xFF) / 255.0f);
    Enable(GL_BLEND, rs[D3DRS_ALPHABLENDENABLE] != 0);
    glBlendFunc(BlendFactor(rs[D3DRS_SRCBLEND]), BlendFactor(rs[D3DRS_DESTBLEND]));
    Enable(GL_DITHER, rs[D3DRS_DITHERENABLE] != 0);
    const std::uint32_t write = rs[D3DRS_COLORWRITEENABLE];
    // Bits 1, 2, 4 and 8 of the write state open red, green, blue and alpha in that order.
    glColorMask((write & 1) != 0, (write & 2) != 0, (write & 4) != 0, (write & 8) != 0);
    // Fog: linear pixel or vertex fog by eye distance; GL draws both the same way.
    const bool fog =
        rs[D3DRS_FOGENABLE] != 0 && (rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE || rs[D3DRS_FOGVERTEXMODE] != D3DFOG_NONE);
    Enable(GL_FOG, fog);
    if (fog) {
        const std::uint32_t mode =
            rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? rs[D3DRS_FOGTABLEMODE] : rs[D3DRS_FOGVERTEXMODE];
        glFogi(GL_FOG_MODE, mode == D3DFOG_EXP ? GL_EXP : mode == D3DFOG_EXP2 ? GL_EXP2 : GL_LINEAR);
        glFogf(GL_FOG_START, FloatOf(rs[D3DRS_FOGSTART]));
        glFogf(GL_FOG_END, FloatOf(rs[D3DRS_FOGEND]));
        glFogf(GL_FOG_DENSITY, FloatOf(rs[D3DRS_FOGDENSITY]));
        float color[4];
        ColorFromArgb(rs[D3DRS_FOGCOLOR], color);
        glFogfv(GL_FOG_COLOR, color);
    }
    Enable(GL_STENCIL_TEST, rs[D3DRS_STENCILENABLE] != 0);
    // The stencil reference and masks pass through as 32-bit values, and GL masks them to the
    // stencil buffer's depth.
    glStencilFunc(CompareFunc(rs[D3DRS_STENCILFUNC]), static_cast<GLint>(rs[D3DRS_STENCILREF]), rs[D3DRS_STENCILMASK]);
    glStencilOp(StencilOp(rs[D3DRS_STENCILFAIL]), StencilOp(rs[D3DRS_STENCILZFAIL]), StencilOp(rs[D3DRS_STENCILPASS]));
    glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
    Enable(GL_NORMALIZE, rs[D3DRS_NORMALIZENORMALS] != 0);
}

void GLFixedFunction::ApplyTransformsAndLights(const DeviceCore& device, bool intoTexture) {
    const auto& rs = device.RenderStates();
    // Order matters here: the projection is loaded first, then the view alone while the lights are
    // placed, and the world matrix is multiplied in last, leaving modelview equal to view × world
    // for the draw.
    glMatrixMode(GL_PROJECTION);
    GLMatrix projection = ConvertProjection(device.Projection());
    if (intoTexture) {
        // Textures keep their top row first: a drawn picture is stored upside down in GL's
        // terms, so that sampling reads it the layer's way up.
        for (int column = 0; column < 4; ++column) {
            // In GL's column-major layout, element column × 4 + 1 is row 1, so this negates
            // clip-space y in every column.
            projection[column * 4 + 1] = -projection[column * 4 + 1];
        }
    }
    glLoadMatrixf(projection.data());
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(&device.View().m[0][0]);
    const bool lighting = rs[D3DRS_LIGHTING] != 0;
    Enable(GL_LIGHTING, lighting);
    if (lighting) {
        // Lights are placed in world space, so they go in under the view matrix alone.
        std::uint32_t slot = 0;
        for (const auto& [index, record] : device.Lights()) {
            // Enabled lights fill GL slots from GL_LIGHT0 in iteration order. Lights beyond
            // info_.maxLights are skipped while the loop runs on.
            if (!record.enabled || slot >= info_.maxLights) {
                continue;
            }
            SetGLLight(GL_LIGHT0 + slot, record.light);
            ++slot;
        }
        // Leftover slots are switched off, so a light from an earlier draw does not stay lit.
        for (; slot < info_.maxLights; ++slot) {
            glDisable(GL_LIGHT0 + slot);
        }
        float ambient[4];
        ColorFromArgb(rs[D3DRS_AMBIENT], ambient);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        ApplyMaterial(device);
    }
    glMultMatrixf(&device.World().m[0][0]);
}

// Called only while lighting is on. The material goes to both faces.
void GLFixedFunction::ApplyMaterial(const DeviceCore& device) {
    const auto& rs = device.RenderStates();
    const D3DMATERIAL8& material = device.Material();
    const auto put = [](GLenum which, const D3DCOLORVALUE& c) {
        const float v[4] = {c.r, c.g, c.b, c.a};
        glMaterialfv(GL_FRONT_AND_BACK, which, v);
    };
    put(GL_DIFFUSE, material.Diffuse);
    put(GL_AMBIENT, material.Ambient);
    put(GL_EMISSION, material.Emissive);
    // Specular light is added after texturing and seen from the true eye position (the layer's
    // camera space is left-handed, so GL's infinite-viewer shortcut would mirror it). Without
    // specular light neither setting changes the picture, and both cost.
    const bool specular = rs[D3DRS_SPECULARENABLE] != 0;
    put(GL_SPECULAR, specular ? material.Specular : D3DCOLORVALUE{});
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, specular && rs[D3DRS_LOCALVIEWER] != 0 ? GL_TRUE : GL_FALSE);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, specular ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR);
    // GL accepts shininess from 0 to 128 only, so a power of 200 is sent as 128.
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(material.Power, 0.0f, 128.0f));
    // Vertex colours stand in for material colours as the colour sources say.
    const bool fromVertex = rs[D3DRS_COLORVERTEX] != 0 && (device.VertexFormat() & D3DFVF_DIFFUSE) != 0;
    const bool diffuse = fromVertex && rs[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1;
    const bool ambient = fromVertex && rs[D3DRS_AMBIENTMATERIALSOURCE] == D3DMCS_COLOR1;
    const bool emissive = fromVertex && rs[D3DRS_EMISSIVEMATERIALSOURCE] == D3DMCS_COLOR1;
    // GL tracks one colour-material target at a time. Diffuse and ambient together use
    // GL_AMBIENT_AND_DIFFUSE. Otherwise diffuse wins over ambient, which wins over emissive, so a
    // vertex colour asked for both diffuse and emissive drives diffuse only.
    if (diffuse || ambient || emissive) {
        glColorMaterial(GL_FRONT_AND_BACK, diffuse && ambient ? GL_AMBIENT_AND_DIFFUSE
                                           : diffuse          ? GL_DIFFUSE
                                           : ambient          ? GL_AMBIENT
                                                              : GL_EMISSION);
        glEnable(GL_COLOR_MATERIAL);
    } else {
        glDisable(GL_COLOR_MATERIAL);
    }
}

void GLFixedFunction::ApplyStages(const DeviceCore& device) {
    bool active = true;
    float factor[4];
    ColorFromArgb(device.RenderStates()[D3DRS_TEXTUREFACTOR], factor);
    for (std::uint32_t unit = 0; unit < info_.textureUnits; ++unit) {
        const auto& st = device.StageStates()[unit];
        glActiveTexture(GL_TEXTURE0 + unit);
        // Once a stage's colour op is disable, that unit and every later one lose both texture
        // targets and keep their old combiner settings.
        active = active && st[D3DTSS_COLOROP] != D3DTOP_DISABLE;
        IDirect3DBaseTexture8* texture = active ? device.Texture(unit) : nullptr;
        // One target per unit: a cube map's, else the 2D one (the white texture without one).
        const GLenum target = texture != nullptr ? GLTextures::TargetOf(*texture) : GL_TEXTURE_2D;
        // Both targets are written every time, so a unit that held a cube map on the last draw
        // does not keep it enabled next to a 2D texture.
        Enable(GL_TEXTURE_2D, active && target == GL_TEXTURE_2D);
        Enable(GL_TEXTURE_CUBE_MAP, active && target == GL_TEXTURE_CUBE_MAP);
        if (!active) {
            continue;
        }
        if (texture != nullptr) {
            textures_.Bind(*texture, st);
        } else {
            // A stage without a texture still runs its combiner, and it samples the white texture.
            textures_.BindWhite();
        }
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        // Every active unit gets the texture factor as its environment colour, which D3DTA_TFACTOR
        // reads as GL_CONSTANT.
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
        Combine(false, st[D3DTSS_COLOROP], st[D3DTSS_COLORARG1], st[D3DTSS_COLORARG2]);
        Combine(true, st[D3DTSS_ALPHAOP], st[D3DTSS_ALPHAARG1], st[D3DTSS_ALPHAARG2]);
        ApplyTexGen(device, unit);
    }
    glActiveTexture(GL_TEXTURE0);
}

// Works on the unit ApplyStages made active: GL_TEXTURE matrix calls and texture generation
// settings act on that active unit.
void GLFixedFunction::ApplyTexGen(const DeviceCore& device, std::uint32_t unit) {
    const auto& st = device.StageStates()[unit];
    // The high 16 bits of the coordinate index select generation. The low bits name the coordinate
    // set that BindVertices reads.
    const std::uint32_t generation = st[D3DTSS_TEXCOORDINDEX] & 0xFFFF0000u;
    const GLenum coords[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
    const GLenum names[3] = {GL_S, GL_T, GL_R};
    if (generation == D3DTSS_TCI_PASSTHRU) {
        for (GLenum c : coords) {
            glDisable(c);
        }
    } else {
        // Generation modes other than the two below use eye-linear with unit planes, which gives
        // camera-space x, y and z as s, t and r.
        GLint mode = GL_EYE_LINEAR;
        if (generation == D3DTSS_TCI_CAMERASPACENORMAL) {
            mode = GL_NORMAL_MAP;
        }
        if (generation == D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR) {
            mode = GL_REFLECTION_MAP;
        }
        glMatrixMode(GL_MODELVIEW);
        // GL transforms eye planes by the inverse of the modelview current when the planes are
        // given, so view × world is pushed, replaced by the identity and then restored.
        glPushMatrix();
        glLoadIdentity();  // eye planes given under the identity are camera-space x, y and z
        for (int i = 0; i < 3; ++i) {
            glTexGeni(names[i], GL_TEXTURE_GEN_MODE, mode);
            if (mode == GL_EYE_LINEAR) {
                float plane[4] = {0, 0, 0, 0};
                plane[i] = 1.0f;
                glTexGenfv(names[i], GL_EYE_PLANE, plane);
            }
            glEnable(coords[i]);
        }
        glPopMatrix();
        glDisable(GL_TEXTURE_GEN_Q);
        // q is not generated. The unit's current q is set to 1 so the projective divide leaves the
        // generated s, t and r unchanged.
        glMultiTexCoord4f(GL_TEXTURE0 + unit, 0.0f, 0.0f, 0.0f, 1.0f);
    }
    glMatrixMode(GL_TEXTURE);
    if (st[D3DTSS_TEXTURETRANSFORMFLAGS] == D3DTTFF_DISABLE) {
        glLoadIdentity();
    } else {
        // The matrix depends on the transform flags and on whether coordinates are generated.
        glLoadMatrixf(ConvertTextureMatrix(device.TextureMatrix(unit), st[D3DTSS_TEXTURETRANSFORMFLAGS],
                                           generation != D3DTSS_TCI_PASSTHRU)
                          .data());
    }
    // The pass ends in modelview mode, the same mode ApplyTransformsAndLights leaves behind.
    glMatrixMode(GL_MODELVIEW);
}

}  // namespace platform::d3d8::gl
