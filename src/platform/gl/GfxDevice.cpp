/*
 * Implements the graphics device over OpenGL 3.3 core, on an SDL window or, with no window, on a
 * surfaceless EGL context. All drawing goes into the device's own framebuffer: colour targets are
 * texture levels, depth targets renderbuffers, and the back buffer is one such texture that
 * present blits upside down onto the window. Bindings (targets, vertex layout, two streams,
 * indices) are only recorded by the setters and applied at clear and draw time, with targetsDirty
 * marking when the attachments must be rewritten. Every created texture, surface, buffer and
 * layout is tracked in Impl's sets so release can refuse unknown pointers and the destructor can
 * free everything. A simulated device-loss state machine (simulateLoss, testCooperativeLevel,
 * present, reset) lets callers exercise lost-device handling.
 */
#include "platform/gl/GfxDevice.h"

#include "platform/gl/GfxEffect.h"
#include "platform/gl/GfxResources.h"
#include "platform/os/PlatformFailure.h"

#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

namespace gfx {

namespace {

// The three enums a format needs for upload: the storage format, and the pixel layout and
// component type of the client data; the latter two are unused for compressed formats, which are
// uploaded whole.
struct GlFormat {
    GLenum internal;
    GLenum format;
    GLenum type;
    bool compressed;
};

GlFormat glFormat(Format f) {
    switch (f) {
        case Format::RGBA8:
            return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false};
        case Format::BGRA8:
        case Format::BGRX8:
            // GL has no four-byte format with an ignored byte, so BGRX8 is stored as RGBA8 and its
            // alpha is forced to one by a swizzle in createTexture.
            return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false};
        case Format::BGR8:
            return {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, false};
        case Format::L8:
            return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, false};
        case Format::DXT1:
            return {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, true};
        case Format::DXT3:
            return {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, true};
        case Format::DXT5:
            return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, true};
        case Format::RGBA16F:
            return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, false};
        case Format::R32F:
            return {GL_R32F, GL_RED, GL_FLOAT, false};
        case Format::D24S8:
            return {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, false};
        default:
            // An internal value of 0 marks a format this device cannot store; the create calls
            // refuse it.
            return {0, 0, 0, false};
    }
}

GLenum glPrim(Prim p) {
    switch (p) {
        case Prim::Lines:
            return GL_LINES;
        case Prim::Points:
            return GL_POINTS;
        default:
            return GL_TRIANGLES;
    }
}

// Vertex count per primitive, used to turn a primitive count into the vertex or index count GL
// wants; points take 1.
int verticesPer(Prim p) {
    return p == Prim::Triangles ? 3 : p == Prim::Lines ? 2 : 1;
}

}  // namespace

// Holds all GL state of one device; only the members below and the GL context they refer to are
// shared between the Device methods.
struct Device::Impl {
    // context
    SDL_Window* window = nullptr;
    // Exactly one of sdlContext or eglContext is set by create: SDL for a window, EGL for
    // offscreen.
    SDL_GLContext sdlContext = nullptr;
    EGLDisplay eglDisplay = EGL_NO_DISPLAY;
    EGLContext eglContext = EGL_NO_CONTEXT;
    // True when glClipControl put clip-space depth in 0..1; passed to effect compilation so
    // shaders are built for that range.
    bool clipZeroToOne = false;
    // Set when object labels and debug groups exist; label, pushMarker and popMarker do nothing
    // without it.
    bool debugGroups = false;
    // A single vertex array object, bound at creation and kept bound, as the core profile needs
    // one for any attribute setup.
    GLuint vao = 0;
    // The framebuffer every draw and clear renders into; its attachments follow color and depth.
    GLuint fbo = 0;
    // A second framebuffer used only as a read source, for present's blit and for readPixels.
    GLuint readFbo = 0;

    // back buffer
    int width = 0;
    int height = 0;
    // The back buffer is owned here rather than in the textures set, so release never frees it;
    // makeBackBuffer replaces it on reset.
    std::unique_ptr<Texture> backColor;
    std::unique_ptr<Surface> backDepth;

    // bindings
    Surface* color[4] = {nullptr, nullptr, nullptr, nullptr};
    // Slot 0 of color always holds a target once one is set; setColorTarget refuses null there.
    Surface* depth = nullptr;
    // Set by anything that changes or frees an attached surface; applyTargets rewrites the
    // attachments only while it is true.
    bool targetsDirty = true;
    Layout* layout = nullptr;
    struct Stream {
        Buffer* buffer = nullptr;
        size_t offset = 0;
        size_t stride = 0;
    } streams[2];
    Buffer* indices = nullptr;
    // Counts successful draw calls for drawCallCount; never reset.
    uint64_t draws = 0;
    // The clip rectangle (setClipRect), while one is set.
    bool clip = false;

    // loss hook
    enum class Loss { None, Pending, Lost, NotReset } loss = Loss::None;
    // Checks left before a Lost device turns NotReset; a negative count is never counted down, so
    // the device stays lost until allowReset.
    int lostChecks = 0;
    // One-shot: makes the next reset fail, then clears itself.
    bool failReset = false;

    // every live resource, so the device can give them all back
    std::set<Texture*> textures;
    std::set<Surface*> surfaces;
    std::set<Buffer*> buffers;
    std::set<Layout*> layouts;

    bool makeBackBuffer(int w, int h);
    Code applyTargets();
    // Names a GL object for debugging tools; empty labels and contexts without debug support are
    // skipped.
    void label(GLenum kind, GLuint name, std::string_view text) {
        if (debugGroups && !text.empty())
            glObjectLabel(kind, name, static_cast<GLsizei>(text.size()), text.data());
    }
    // Unhooks every level of the texture from the colour slots before deleting it, so the
    // framebuffer never keeps a deleted name; the caller is responsible for removing t from
    // textures.
    void destroyTexture(Texture* t) {
        for (Surface*& c : color)
            for (auto& s : t->surfaces)
                if (c == s.get())
                    c = nullptr;
        GLuint name = t->name;
        glDeleteTextures(1, &name);
        delete t;
        targetsDirty = true;
    }
};

Device::Device() : impl(std::make_unique<Impl>()) {}

Device::~Device() {
    Impl& d = *impl;
    // GL deletes act on the current context, so the device's own context is made current before
    // anything is freed.
    if (d.sdlContext)
        SDL_GL_MakeCurrent(d.window, d.sdlContext);
    else if (d.eglContext != EGL_NO_CONTEXT)
        eglMakeCurrent(d.eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, d.eglContext);
    // Without any context (create failed before one was made) there are no GL objects to delete,
    // only the C++ objects that were never created.
    if (d.sdlContext || d.eglContext != EGL_NO_CONTEXT) {
        for (Texture* t : d.textures)
            d.destroyTexture(t);
        for (Surface* s : d.surfaces) {
            GLuint name = s->name;
            glDeleteRenderbuffers(1, &name);
            delete s;
        }
        for (Buffer* b : d.buffers) {
            GLuint name = b->name;
            glDeleteBuffers(1, &name);
            delete b;
        }
        for (Layout* l : d.layouts)
            delete l;
        if (d.backColor) {
            GLuint name = d.backColor->name;
            glDeleteTextures(1, &name);
        }
        if (d.backDepth) {
            GLuint name = d.backDepth->name;
            glDeleteRenderbuffers(1, &name);
        }
        glDeleteFramebuffers(1, &d.fbo);
        glDeleteFramebuffers(1, &d.readFbo);
        glDeleteVertexArrays(1, &d.vao);
    }
    if (d.sdlContext) {
        SDL_GL_MakeCurrent(d.window, nullptr);
        SDL_GL_DeleteContext(d.sdlContext);
    }
    if (d.eglContext != EGL_NO_CONTEXT) {
        eglMakeCurrent(d.eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(d.eglDisplay, d.eglContext);
    }
}

std::unique_ptr<Device> Device::create(const PresentDesc& desc) {
    std::unique_ptr<Device> device(new Device());
    Impl& d = *device->impl;
    // Reports the reason through PlatformFailure and returns null; the half-built device is then
    // destroyed with whatever context it already holds.
    auto fail = [](std::string why) {
        PlatformFailure::fail(std::move(why));
        return std::unique_ptr<Device>();
    };
    if (desc.window) {
        d.window = reinterpret_cast<SDL_Window*>(desc.window);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        d.sdlContext = SDL_GL_CreateContext(d.window);
        if (!d.sdlContext)
            return fail(std::string("no OpenGL 3.3 core context for the window: ") + SDL_GetError());
        SDL_GL_MakeCurrent(d.window, d.sdlContext);
        // A swap interval of 0 turns vertical sync off.
        SDL_GL_SetSwapInterval(0);  // present at once, no wait for the retrace
    } else {
        // Without a window, a surfaceless Mesa display gives a context with no default
        // framebuffer, which is enough because all rendering goes to fbo.
        d.eglDisplay = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (d.eglDisplay == EGL_NO_DISPLAY || !eglInitialize(d.eglDisplay, &major, &minor))
            return fail("no offscreen EGL display");
        if (!eglBindAPI(EGL_OPENGL_API))
            return fail("EGL has no desktop OpenGL");
        const EGLint attribs[] = {
            EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
            EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
        d.eglContext = eglCreateContext(d.eglDisplay, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attribs);
        if (d.eglContext == EGL_NO_CONTEXT)
            return fail("no offscreen OpenGL 3.3 core context");
        if (!eglMakeCurrent(d.eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, d.eglContext))
            return fail("the offscreen context cannot be made current");
    }
    // epoxy reports the version times ten, e.g. 33 for 3.3; the message splits it back into 3 and
    // 3.
    if (epoxy_gl_version() < 33)
        return fail("OpenGL 3.3 is not available (the driver offers " + std::to_string(epoxy_gl_version() / 10) + "." +
                    std::to_string(epoxy_gl_version() % 10) + ")");
    // Either GL 4.5 or the ARB extension provides glClipControl; with it, depth maps to 0..1
    // instead of GL's default -1..1.
    d.clipZeroToOne = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
    if (d.clipZeroToOne)
        glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    d.debugGroups = epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_KHR_debug");
    glGenVertexArrays(1, &d.vao);
    glBindVertexArray(d.vao);
    glGenFramebuffers(1, &d.fbo);
    glGenFramebuffers(1, &d.readFbo);
    // Alignment 1 lets rows of any byte width be uploaded and read tightly packed, e.g. a 3-pixel
    // BGR8 row of 9 bytes without padding to 12.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Counter-clockwise triangles face front and back faces are culled, as the default state for
    // every draw.
    glFrontFace(GL_CCW);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    if (!d.makeBackBuffer(desc.width, desc.height))
        return fail("the back buffer cannot be made");
    return device;
}

// A size of 0 (e.g. a minimised window) is raised to 1 so the back buffer always has valid
// storage.
bool Device::Impl::makeBackBuffer(int w, int h) {
    w = std::max(w, 1);
    h = std::max(h, 1);
    if (backColor) {
        // The old back buffer is detached from any colour slot and from depth before its GL names
        // are deleted, so fbo never refers to freed objects.
        for (Surface*& c : color)
            if (c == backColor->surfaces[0].get())
                c = nullptr;
        GLuint name = backColor->name;
        glDeleteTextures(1, &name);
    }
    if (backDepth) {
        if (depth == backDepth.get())
            depth = nullptr;
        GLuint name = backDepth->name;
        glDeleteRenderbuffers(1, &name);
    }
    width = w;
    height = h;
    backColor = std::make_unique<Texture>();
    glGenTextures(1, &backColor->name);
    glBindTexture(GL_TEXTURE_2D, backColor->name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    backColor->width = w;
    backColor->height = h;
    backColor->format = Format::RGBA8;
    // The single level-0 surface is what backBuffer returns; it shares the texture's GL name.
    auto s = std::make_unique<Surface>();
    s->name = backColor->name;
    s->width = w;
    s->height = h;
    s->format = Format::RGBA8;
    backColor->surfaces.push_back(std::move(s));
    label(GL_TEXTURE, backColor->name, "screen");
    backDepth = std::make_unique<Surface>();
    backDepth->kind = Surface::Kind::Renderbuffer;
    glGenRenderbuffers(1, &backDepth->name);
    glBindRenderbuffer(GL_RENDERBUFFER, backDepth->name);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    backDepth->width = w;
    backDepth->height = h;
    backDepth->format = Format::D24S8;
    targetsDirty = true;
    // Any pending GL error, including one raised before this call, counts as failure here.
    return glGetError() == GL_NO_ERROR;
}

Code Device::Impl::applyTargets() {
    // fbo is bound on every call, so draws land in it even after present or another call bound a
    // different framebuffer; only the attachment rewrite is skipped when nothing changed.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    if (!targetsDirty)
        return kOk;
    GLenum bufs[4];
    for (int i = 0; i < 4; ++i) {
        Surface* s = color[i];
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, s ? s->name : 0,
                               s ? s->level : 0);
        // Empty slots are given GL_NONE so fragment outputs for them are dropped instead of
        // written.
        bufs[i] = s ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
    }
    glDrawBuffers(4, bufs);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth ? depth->name : 0);
    targetsDirty = false;
    return kOk;
}

bool Device::isOffscreen() const {
    return impl->window == nullptr;
}

std::string Device::rendererName() const {
    const GLubyte* s = glGetString(GL_RENDERER);
    return s ? reinterpret_cast<const char*>(s) : "";
}

std::string Device::vendorName() const {
    const GLubyte* s = glGetString(GL_VENDOR);
    return s ? reinterpret_cast<const char*>(s) : "";
}

std::string Device::versionName() const {
    const GLubyte* s = glGetString(GL_VERSION);
    return s ? reinterpret_cast<const char*>(s) : "";
}

// ---- loss and frame -----------------------------------------------------------

Code Device::testCooperativeLevel() {
    Impl& d = *impl;
    switch (d.loss) {
        case Impl::Loss::Lost:
            // Example with simulateLoss(2): present makes the state Lost, the next two checks
            // return lost (2 to 1, 1 to 0) and the third returns not-reset.
            if (d.lostChecks == 0) {
                d.loss = Impl::Loss::NotReset;
                return kDeviceNotReset;
            }
            if (d.lostChecks > 0)
                --d.lostChecks;
            return kDeviceLost;
        case Impl::Loss::NotReset:
            return kDeviceNotReset;
        default:
            return kOk;
    }
}

Code Device::reset(const PresentDesc& desc) {
    Impl& d = *impl;
    // As long as the device reports itself lost it cannot be reset.
    if (d.loss == Impl::Loss::Pending || d.loss == Impl::Loss::Lost)
        return kDeviceLost;
    // The forced failure leaves the device NotReset rather than lost, so the following reset is
    // allowed and can succeed.
    if (d.failReset) {
        d.failReset = false;
        d.loss = Impl::Loss::NotReset;
        return kDeviceLost;
    }
    // An offscreen device stays offscreen; a windowed one may be moved to a new window.
    if (d.window && desc.window)
        d.window = reinterpret_cast<SDL_Window*>(desc.window);
    d.loss = Impl::Loss::None;
    d.lostChecks = 0;
    return d.makeBackBuffer(desc.width, desc.height) ? kOk : kOutOfVideoMemory;
}

Code Device::beginScene() {
    return kOk;
}

Code Device::endScene() {
    return kOk;
}

Code Device::present() {
    Impl& d = *impl;
    // The loss takes effect at the first present after simulateLoss, as a lost device would be
    // noticed at present time.
    if (d.loss == Impl::Loss::Pending) {
        d.loss = Impl::Loss::Lost;
        return kDeviceLost;
    }
    if (d.loss != Impl::Loss::None)
        return kDeviceLost;
    // Offscreen there is nothing to show; flushing is enough to send the queued commands.
    if (!d.window) {
        glFlush();
        return kOk;
    }
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(d.window, &w, &h);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.readFbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, d.backColor->name, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Row 0 of our targets is the top row; the window's is the bottom one.
    glBlitFramebuffer(0, 0, d.width, d.height, 0, h, std::min(w, d.width), h - std::min(h, d.height),
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    SDL_GL_SwapWindow(d.window);
    // The blit left the default framebuffer bound for drawing, so fbo is bound again and the
    // attachments marked for rewriting before the next draw.
    glBindFramebuffer(GL_FRAMEBUFFER, d.fbo);
    d.targetsDirty = true;
    return glGetError() == GL_NO_ERROR ? kOk : kFail;
}

// Starts a simulated loss; see testCooperativeLevel for how lostChecks is counted.
void Device::simulateLoss(int lostChecks) {
    impl->loss = Impl::Loss::Pending;
    impl->lostChecks = lostChecks;
}

// Skips the rest of the countdown: a lost or pending device goes straight to NotReset and can be
// reset.
void Device::allowReset() {
    if (impl->loss == Impl::Loss::Lost || impl->loss == Impl::Loss::Pending) {
        impl->loss = Impl::Loss::NotReset;
        impl->lostChecks = 0;
    }
}

void Device::failNextReset() {
    impl->failReset = true;
}

// ---- targets ------------------------------------------------------------------

Texture* Device::createRenderTexture(int width, int height, Format format, bool mipChain, std::string_view label,
                                     Code* code) {
    const GlFormat f = glFormat(format);
    // Render targets cannot be compressed; sizes outside 1..16384 on either side are refused.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || !f.internal || f.compressed) {
        if (code)
            *code = kInvalidCall;
        return nullptr;
    }
    auto* t = new Texture();
    t->width = width;
    t->height = height;
    t->format = format;
    t->levels = 1;
    // One level per halving of the longer side: 256x64 runs s = 256, 128, ..., 2, adding 8 to
    // reach 9 levels down to 1x1.
    if (mipChain)
        for (int s = std::max(width, height); s > 1; s >>= 1)
            ++t->levels;
    glGenTextures(1, &t->name);
    glBindTexture(GL_TEXTURE_2D, t->name);
    // Every level gets storage but no data; a smaller side stops at 1, so 256x64 ends with levels
    // 4x1, 2x1 and 1x1.
    for (int level = 0; level < t->levels; ++level)
        glTexImage2D(GL_TEXTURE_2D, level, f.internal, std::max(width >> level, 1), std::max(height >> level, 1), 0,
                     f.format, f.type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, t->levels - 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    impl->label(GL_TEXTURE, t->name, label);
    // Any GL error from allocation or labelling is taken as running out of video memory; t was
    // never inserted, so only destroyTexture is needed.
    if (glGetError() != GL_NO_ERROR) {
        impl->destroyTexture(t);
        if (code)
            *code = kOutOfVideoMemory;
        return nullptr;
    }
    impl->textures.insert(t);
    if (code)
        *code = kOk;
    return t;
}

// Surfaces for mip levels are made on first request and then reused, so the same level always
// gives the same pointer; e.g. a 100x30 texture gives 12x3 at mip 3 and 3x1 at mip 5.
Surface* Device::textureLevel(Texture* texture, int mip, Code* code) {
    if (!texture || mip < 0 || mip >= texture->levels) {
        if (code)
            *code = kInvalidCall;
        return nullptr;
    }
    if (texture->surfaces.size() < size_t(texture->levels))
        texture->surfaces.resize(texture->levels);
    auto& s = texture->surfaces[mip];
    if (!s) {
        s = std::make_unique<Surface>();
        s->name = texture->name;
        s->level = mip;
        s->width = std::max(texture->width >> mip, 1);
        s->height = std::max(texture->height >> mip, 1);
        s->format = texture->format;
    }
    if (code)
        *code = kOk;
    return s.get();
}

Surface* Device::createDepthStencil(int width, int height, Format format, std::string_view label, Code* code) {
    // Only the D24S8 format can be used for depth and stencil.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || format != Format::D24S8) {
        if (code)
            *code = kInvalidCall;
        return nullptr;
    }
    auto* s = new Surface();
    s->kind = Surface::Kind::Renderbuffer;
    s->width = width;
    s->height = height;
    s->format = format;
    glGenRenderbuffers(1, &s->name);
    glBindRenderbuffer(GL_RENDERBUFFER, s->name);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    impl->label(GL_RENDERBUFFER, s->name, label);
    impl->surfaces.insert(s);
    if (code)
        *code = kOk;
    return s;
}

Surface* Device::backBuffer() {
    return impl->backColor->surfaces[0].get();
}

Surface* Device::backBufferDepth() {
    return impl->backDepth.get();
}

SurfaceDesc Device::describe(const Surface* surface) const {
    if (!surface)
        return SurfaceDesc();
    return SurfaceDesc{surface->width, surface->height, surface->format};
}

int Device::levelCount(const Texture* texture) const {
    return texture ? texture->levels : 0;
}

bool Device::isFlat(const Texture* texture) const {
    return texture && texture->flat;
}

void Device::release(Texture* texture) {
    // Erase before destroy: a pointer this device did not create, or one already released, is
    // ignored.
    if (texture && impl->textures.erase(texture))
        impl->destroyTexture(texture);
}

void Device::release(Surface* surface) {
    if (!surface || !impl->surfaces.erase(surface))
        return;
    if (impl->depth == surface)
        impl->depth = nullptr;
    impl->targetsDirty = true;
    GLuint name = surface->name;
    glDeleteRenderbuffers(1, &name);
    delete surface;
}

Code Device::setColorTarget(int slot, Surface* surface) {
    // Colour slots take only texture levels; renderbuffers serve only as depth.
    if (slot < 0 || slot > 3 || (surface && surface->kind != Surface::Kind::TextureLevel))
        return kInvalidCall;
    if (slot == 0 && !surface)
        return kInvalidCall;  // slot 0 always holds a target
    impl->color[slot] = surface;
    impl->targetsDirty = true;
    if (slot == 0) {
        // As with a fresh target on any device: the viewport covers it.
        glViewport(0, 0, surface->width, surface->height);
    }
    return kOk;
}

Surface* Device::colorTarget(int slot) const {
    return slot >= 0 && slot < 4 ? impl->color[slot] : nullptr;
}

Code Device::setDepthTarget(Surface* surface) {
    if (surface && surface->kind != Surface::Kind::Renderbuffer)
        return kInvalidCall;
    impl->depth = surface;
    impl->targetsDirty = true;
    return kOk;
}

Surface* Device::depthTarget() const {
    return impl->depth;
}

Code Device::bindTargets() {
    return impl->applyTargets();
}

// Negative sizes are clamped to 0, as glScissor raises an error for them; a zero size lets nothing
// through.
void Device::setClipRect(int x, int y, int width, int height) {
    // Row 0 of every target is its top row, as the window's y counts here.
    glScissor(x, y, std::max(width, 0), std::max(height, 0));
    glEnable(GL_SCISSOR_TEST);
    impl->clip = true;
}

void Device::clearClipRect() {
    glDisable(GL_SCISSOR_TEST);
    impl->clip = false;
}

Code Device::clear(unsigned flags, const float color[4], float depth, int stencil) {
    Impl& d = *impl;
    d.applyTargets();
    // Always the whole target: a clipped clear is drawn as a quad, which
    // costs more than clearing everything.
    glDisable(GL_SCISSOR_TEST);
    if (flags & ClearColor) {
        // glClearBuffer honours the write masks, so they are opened first or a masked channel
        // would keep its old value.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        for (int i = 0; i < 4; ++i)
            if (d.color[i])
                glClearBufferfv(GL_COLOR, i, color);
    }
    if (d.depth) {
        if (flags & ClearDepth)
            glDepthMask(GL_TRUE);
        if (flags & ClearStencil)
            glStencilMask(0xFF);
        // Depth and stencil together use the combined clear; each alone uses its own call, leaving
        // the other untouched.
        if ((flags & ClearDepth) && (flags & ClearStencil))
            glClearBufferfi(GL_DEPTH_STENCIL, 0, depth, stencil);
        else if (flags & ClearDepth)
            glClearBufferfv(GL_DEPTH, 0, &depth);
        else if (flags & ClearStencil)
            glClearBufferiv(GL_STENCIL, 0, &stencil);
    }
    if (d.clip)
        glEnable(GL_SCISSOR_TEST);
    return glGetError() == GL_NO_ERROR ? kOk : kInvalidCall;
}

Code Device::setViewport(int x, int y, int width, int height) {
    if (width < 0 || height < 0)
        return kInvalidCall;
    glViewport(x, y, width, height);
    return kOk;
}

// ---- textures and buffers --------------------------------------------------------

namespace {

// Every texel of every level has the bytes of the first one. Mip levels made
// from such a level are the same again, so they need no look.
bool allTexelsEqual(Format format, const std::vector<ImageLevel>& levels) {
    // Every texel of every level is compared with the first texel of level 0; a format with no
    // per-texel byte size or an empty list is never flat.
    const size_t texel = texelBytes(format);
    if (texel == 0 || levels.empty())
        return false;
    const uint8_t* first = levels[0].data;
    for (const ImageLevel& l : levels) {
        const uint8_t* bytes = l.data;
        const size_t size = levelBytes(format, l.width, l.height);
        for (size_t at = 0; at < size; at += texel)
            if (std::memcmp(bytes + at, first, texel) != 0)
                return false;
    }
    return true;
}

}  // namespace

Texture* Device::createTexture(Format format, const std::vector<ImageLevel>& levels, bool generateMips,
                               std::string_view label, Code* code) {
    const GlFormat f = glFormat(format);
    // Depth formats cannot be loaded from images, and a zero-sized top level is refused before any
    // data is checked.
    if (levels.empty() || !f.internal || format == Format::D24S8 || levels[0].width == 0 || levels[0].height == 0) {
        if (code)
            *code = kInvalidCall;
        return nullptr;
    }
    // Each level must carry at least the bytes its size needs; a short level fails with
    // kInvalidData before any GL object is made.
    for (const ImageLevel& l : levels)
        if (!l.data || l.size < levelBytes(format, l.width, l.height)) {
            if (code)
                *code = kInvalidData;
            return nullptr;
        }
    auto* t = new Texture();
    t->width = int(levels[0].width);
    t->height = int(levels[0].height);
    t->format = format;
    t->levels = int(levels.size());
    // Compressed data is never scanned, so only uncompressed textures can be marked flat.
    t->flat = !f.compressed && allTexelsEqual(format, levels);
    glGenTextures(1, &t->name);
    glBindTexture(GL_TEXTURE_2D, t->name);
    for (size_t i = 0; i < levels.size(); ++i) {
        const ImageLevel& l = levels[i];
        if (f.compressed)
            glCompressedTexImage2D(GL_TEXTURE_2D, GLint(i), f.internal, GLsizei(l.width), GLsizei(l.height), 0,
                                   GLsizei(levelBytes(format, l.width, l.height)), l.data);
        else
            glTexImage2D(GL_TEXTURE_2D, GLint(i), GLint(f.internal), GLsizei(l.width), GLsizei(l.height), 0, f.format,
                         f.type, l.data);
    }
    if (format == Format::BGRX8)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    // A one-channel texture is sampled as grey: red is copied to green and blue, and alpha reads
    // as one.
    if (format == Format::L8) {
        const GLint swizzle[4] = {GL_RED, GL_RED, GL_RED, GL_ONE};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    }
    // Mips are generated only from a single supplied level bigger than 1x1; with several levels
    // given, they are used as they are.
    if (generateMips && levels.size() == 1 && (t->width > 1 || t->height > 1)) {
        for (int s = std::max(t->width, t->height); s > 1; s >>= 1)
            ++t->levels;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, t->levels - 1);
        glGenerateMipmap(GL_TEXTURE_2D);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, t->levels - 1);
    }
    impl->label(GL_TEXTURE, t->name, label);
    if (glGetError() != GL_NO_ERROR) {
        impl->destroyTexture(t);
        if (code)
            *code = kInvalidData;
        return nullptr;
    }
    impl->textures.insert(t);
    if (code)
        *code = kOk;
    return t;
}

Buffer* Device::createBuffer(size_t bytes, bool dynamic, bool index, Code* code) {
    if (bytes == 0) {
        if (code)
            *code = kInvalidCall;
        return nullptr;
    }
    auto* b = new Buffer();
    b->size = bytes;
    b->dynamic = dynamic;
    b->index = index;
    glGenBuffers(1, &b->name);
    // GL_COPY_WRITE_BUFFER is a binding point draws do not read, so creating, mapping or unmapping
    // a buffer leaves the vertex and index bindings as they were.
    glBindBuffer(GL_COPY_WRITE_BUFFER, b->name);
    glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(bytes), nullptr, dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteBuffers(1, &b->name);
        delete b;
        if (code)
            *code = kOutOfVideoMemory;
        return nullptr;
    }
    impl->buffers.insert(b);
    if (code)
        *code = kOk;
    return b;
}

size_t Device::bufferSize(const Buffer* buffer) const {
    return buffer ? buffer->size : 0;
}

void* Device::lock(Buffer* buffer, size_t offset, size_t length, Lock mode, Code* code) {
    // An offset and length of 0 together mean the whole buffer.
    if (length == 0 && offset == 0)
        length = buffer ? buffer->size : 0;
    // offset is checked against size before size - offset is computed, so the subtraction cannot
    // wrap; a buffer already mapped cannot be locked twice.
    if (!buffer || buffer->mapped || offset > buffer->size || length > buffer->size - offset || length == 0) {
        if (code)
            *code = kInvalidCall;
        return nullptr;
    }
    GLbitfield access = GL_MAP_WRITE_BIT;
    // Discard drops the whole buffer's old contents; NoOverwrite maps without waiting on the GPU
    // and drops only the range; other modes drop only the range but wait.
    switch (mode) {
        case Lock::Discard:
            access |= GL_MAP_INVALIDATE_BUFFER_BIT;
            break;
        case Lock::NoOverwrite:
            access |= GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT;
            break;
        default:
            access |= GL_MAP_INVALIDATE_RANGE_BIT;
            break;
    }
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer->name);
    void* p = glMapBufferRange(GL_COPY_WRITE_BUFFER, GLintptr(offset), GLsizeiptr(length), access);
    if (!p) {
        if (code)
            *code = kInvalidCall;
        return nullptr;
    }
    buffer->mapped = true;
    if (code)
        *code = kOk;
    return p;
}

Code Device::unlock(Buffer* buffer) {
    if (!buffer || !buffer->mapped)
        return kInvalidCall;
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer->name);
    // The buffer counts as unlocked even when glUnmapBuffer reports its contents lost, which is
    // returned as kFail.
    buffer->mapped = false;
    return glUnmapBuffer(GL_COPY_WRITE_BUFFER) ? kOk : kFail;
}

void Device::release(Buffer* buffer) {
    if (!buffer || !impl->buffers.erase(buffer))
        return;
    // Streams and the index binding stop pointing at the buffer before it is freed, so a later
    // draw fails with kInvalidCall instead of using a deleted name.
    for (auto& s : impl->streams)
        if (s.buffer == buffer)
            s.buffer = nullptr;
    if (impl->indices == buffer)
        impl->indices = nullptr;
    if (buffer->mapped) {
        glBindBuffer(GL_COPY_WRITE_BUFFER, buffer->name);
        glUnmapBuffer(GL_COPY_WRITE_BUFFER);
    }
    glDeleteBuffers(1, &buffer->name);
    delete buffer;
}

// ---- drawing ---------------------------------------------------------------------

Layout* Device::createLayout(const std::vector<Attrib>& attribs) {
    auto* l = new Layout{attribs};
    impl->layouts.insert(l);
    return l;
}

void Device::release(Layout* layout) {
    if (!layout || !impl->layouts.erase(layout))
        return;
    if (impl->layout == layout)
        impl->layout = nullptr;
    delete layout;
}

Code Device::setLayout(Layout* layout) {
    impl->layout = layout;
    return kOk;
}

Code Device::setStream(int stream, Buffer* buffer, size_t offset, size_t stride) {
    if (stream < 0 || stream > 1)
        return kInvalidCall;
    impl->streams[stream] = Impl::Stream{buffer, offset, stride};
    return kOk;
}

Code Device::setIndices(Buffer* buffer) {
    impl->indices = buffer;
    return kOk;
}

namespace {

// Attributes are all read as unnormalised floats from the buffer of their stream, at the stream
// offset plus the attribute's offset.
Code bindAttributes(Device::Impl& d) {
    if (!d.layout)
        return kInvalidCall;
    bool used[16] = {};
    for (const Attrib& a : d.layout->attribs) {
        const int loc = attribLocation(a.semantic, a.index);
        // A location outside the 16 tracked ones, a stream other than 0 or 1, or an unbound stream
        // buffer fails the draw.
        if (loc < 0 || loc >= 16 || a.stream < 0 || a.stream > 1)
            return kInvalidCall;
        const auto& s = d.streams[a.stream];
        if (!s.buffer)
            return kInvalidCall;
        glBindBuffer(GL_ARRAY_BUFFER, s.buffer->name);
        glVertexAttribPointer(GLuint(loc), a.components, GL_FLOAT, GL_FALSE, GLsizei(s.stride),
                              reinterpret_cast<const void*>(s.offset + a.offset));
        glVertexAttribDivisor(GLuint(loc), a.stream == 1 ? 1 : 0);
        glEnableVertexAttribArray(GLuint(loc));
        used[loc] = true;
    }
    // Locations the current layout does not use are disabled, so arrays enabled by an earlier
    // layout are not read.
    for (int loc = 0; loc < 16; ++loc)
        if (!used[loc])
            glDisableVertexAttribArray(GLuint(loc));
    return kOk;
}

}  // namespace

Code Device::draw(Prim prim, int firstVertex, int primCount, int instances) {
    Impl& d = *impl;
    // Nothing to draw counts as success, and no state is applied.
    if (primCount <= 0 || instances <= 0)
        return kOk;
    d.applyTargets();
    if (const Code c = bindAttributes(d); failed(c))
        return c;
    glDrawArraysInstanced(glPrim(prim), firstVertex, primCount * verticesPer(prim), instances);
    ++d.draws;
    return glGetError() == GL_NO_ERROR ? kOk : kInvalidCall;
}

Code Device::drawIndexed(Prim prim, int numVertices, int primCount, int instances) {
    Impl& d = *impl;
    if (primCount <= 0 || instances <= 0)
        return kOk;
    // Indices are 32-bit, so the buffer must hold 4 bytes per index: 100 triangles need 300
    // indices, 1200 bytes.
    if (!d.indices || size_t(primCount) * verticesPer(prim) * 4 > d.indices->size)
        return kInvalidCall;
    d.applyTargets();
    if (const Code c = bindAttributes(d); failed(c))
        return c;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.indices->name);
    glDrawElementsInstanced(glPrim(prim), primCount * verticesPer(prim), GL_UNSIGNED_INT, nullptr, instances);
    ++d.draws;
    (void)numVertices;
    return glGetError() == GL_NO_ERROR ? kOk : kInvalidCall;
}

uint64_t Device::drawCallCount() const {
    return impl->draws;
}

std::unique_ptr<Effect> Device::createEffect(const EffectDesc& desc, std::string* messages, Code* code) {
    return Effect::compile(desc, impl->clipZeroToOne, messages, code);
}

void Device::pushMarker(std::string_view name) {
    if (impl->debugGroups)
        glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, GLsizei(name.size()), name.data());
}

void Device::popMarker() {
    if (impl->debugGroups)
        glPopDebugGroup();
}

namespace {

void attachForRead(GLuint fbo, Surface* s) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s->name, s->level);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
}

}  // namespace

// The pixels always come back as 4 bytes of RGBA per pixel, whatever the surface format; GL
// converts on read.
std::vector<uint8_t> Device::readPixels(Surface* surface, int x, int y, int width, int height) {
    std::vector<uint8_t> out;
    if (!surface || surface->kind != Surface::Kind::TextureLevel || width <= 0 || height <= 0)
        return out;
    out.resize(size_t(width) * size_t(height) * 4);
    attachForRead(impl->readFbo, surface);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    // attachForRead changed the read binding; binding fbo to both again restores where draws and
    // reads go.
    glBindFramebuffer(GL_FRAMEBUFFER, impl->fbo);
    return out;
}

std::vector<float> Device::readPixelsFloat(Surface* surface, int x, int y, int width, int height) {
    std::vector<float> out;
    if (!surface || surface->kind != Surface::Kind::TextureLevel || width <= 0 || height <= 0)
        return out;
    out.resize(size_t(width) * size_t(height) * 4);
    attachForRead(impl->readFbo, surface);
    glReadPixels(x, y, width, height, GL_RGBA, GL_FLOAT, out.data());
    glBindFramebuffer(GL_FRAMEBUFFER, impl->fbo);
    return out;
}

void Device::finish() {
    glFinish();
}

}  // namespace gfx
