/*
 * Draws the developer bars from the registry as ImGui windows over whatever OpenGL context is
 * current, on a private ImGui context. draw and handleEvent make that context current and switch
 * back afterwards. init creates the context once. draw sets up the OpenGL back end on the current
 * graphics context, sets it up again when that context changes, lays out one frame and renders it
 * mirrored. handleEvent feeds input only while the bars were drawn within the last half second.
 * Each bar's variables go through BarGroupTree, and drawVar then shows the cached value in a
 * widget and hands any edit to the registry.
 */
#include "platform/devbar/BarOverlay.h"

#include "platform/devbar/BarGroupTree.h"
#include "platform/devbar/BarInput.h"
#include "platform/devbar/BarRegistry.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The context the bars would draw with: the window's, or the offscreen one.
void* currentGraphicsContext() {
    // The window's SDL context is preferred; an EGL context counts only when no SDL one is
    // current.
    if (void* sdl = SDL_GL_GetCurrentContext())
        return sdl;
    EGLContext egl = eglGetCurrentContext();
    return egl == EGL_NO_CONTEXT ? nullptr : egl;
}

const char* clipboardText(void*) {
    // Static, so the returned pointer stays valid after the call until the next read; SDL's own
    // copy is freed at once.
    static std::string text;
    char* got = SDL_GetClipboardText();
    text = got ? got : "";
    SDL_free(got);
    return text.c_str();
}

void setClipboardText(void*, const char* text) {
    SDL_SetClipboardText(text);
}

// Our targets keep their top row first and are flipped when presented; the
// UI library draws for a bottom-up target. Mirroring its vertices and clip
// rectangles vertically puts every bar where it belongs.
void flipVertically(ImDrawData* data) {
    const float top = data->DisplayPos.y;
    // Each y is mirrored about the middle of the display: y' = 2*top + height - y. With top 0 and
    // height 600, a vertex at 100 goes to 500.
    const float span = 2 * top + data->DisplaySize.y;
    for (int n = 0; n < data->CmdListsCount; ++n) {
        ImDrawList* list = data->CmdLists[n];
        for (ImDrawVert& v : list->VtxBuffer)
            v.pos.y = span - v.pos.y;
        for (ImDrawCmd& cmd : list->CmdBuffer) {
            const float y1 = cmd.ClipRect.y;
            const float y2 = cmd.ClipRect.w;
            // Mirroring swaps a clip rectangle's top and bottom: with a span of 600, y from 10 to
            // 50 becomes 550 to 590.
            cmd.ClipRect.y = span - y2;
            cmd.ClipRect.w = span - y1;
        }
    }
}

}  // namespace

// Made by init and deleted by shutdown; each public method returns early while it is null.
struct BarOverlay::State {
    ImGuiContext* context = nullptr;
    void* graphicsContext = nullptr;  // the context the drawing back end was set up on
    bool backendReady = false;
    int width = 0;
    int height = 0;
    Clock::time_point start = Clock::now();
    Clock::time_point lastFrame = Clock::now();
    BarInput input;
    // drawn and lastDraw let handleEvent tell whether the bars have been on screen recently.
    bool drawn = false;
    Clock::time_point lastDraw{};
    // The text being typed into a string variable, kept while its field
    // has the keyboard.
    uint64_t editingSerial = 0;
    // The buffer holds at most 1023 characters plus the terminator; a longer string is cut when it
    // is copied in.
    std::array<char, 1024> editText{};
};

BarOverlay& BarOverlay::instance() {
    // Created on first use; the overlay does nothing until init makes its State.
    static BarOverlay overlay;
    return overlay;
}

void BarOverlay::init() {
    // A second init keeps the first context.
    if (state)
        return;
    state = new State;
    // The caller's ImGui context, when there was one, is made current again at the end, so init
    // leaves the current context as it found it.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    state->context = ImGui::CreateContext();
    ImGui::SetCurrentContext(state->context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // the bars place themselves; nothing is written
    io.LogFilename = nullptr;
    // The window system owns the pointer: hidden and held for mouse look.
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    io.BackendPlatformName = "kivra";
    io.GetClipboardTextFn = clipboardText;
    io.SetClipboardTextFn = setClipboardText;
    // ImGui's navigation and shortcut keys are mapped to SDL scancodes, the same indices BarInput
    // writes into KeysDown.
    io.KeyMap[ImGuiKey_Tab] = SDL_SCANCODE_TAB;
    io.KeyMap[ImGuiKey_LeftArrow] = SDL_SCANCODE_LEFT;
    io.KeyMap[ImGuiKey_RightArrow] = SDL_SCANCODE_RIGHT;
    io.KeyMap[ImGuiKey_UpArrow] = SDL_SCANCODE_UP;
    io.KeyMap[ImGuiKey_DownArrow] = SDL_SCANCODE_DOWN;
    io.KeyMap[ImGuiKey_PageUp] = SDL_SCANCODE_PAGEUP;
    io.KeyMap[ImGuiKey_PageDown] = SDL_SCANCODE_PAGEDOWN;
    io.KeyMap[ImGuiKey_Home] = SDL_SCANCODE_HOME;
    io.KeyMap[ImGuiKey_End] = SDL_SCANCODE_END;
    io.KeyMap[ImGuiKey_Insert] = SDL_SCANCODE_INSERT;
    io.KeyMap[ImGuiKey_Delete] = SDL_SCANCODE_DELETE;
    io.KeyMap[ImGuiKey_Backspace] = SDL_SCANCODE_BACKSPACE;
    io.KeyMap[ImGuiKey_Space] = SDL_SCANCODE_SPACE;
    io.KeyMap[ImGuiKey_Enter] = SDL_SCANCODE_RETURN;
    io.KeyMap[ImGuiKey_Escape] = SDL_SCANCODE_ESCAPE;
    io.KeyMap[ImGuiKey_KeyPadEnter] = SDL_SCANCODE_KP_ENTER;
    io.KeyMap[ImGuiKey_A] = SDL_SCANCODE_A;
    io.KeyMap[ImGuiKey_C] = SDL_SCANCODE_C;
    io.KeyMap[ImGuiKey_V] = SDL_SCANCODE_V;
    io.KeyMap[ImGuiKey_X] = SDL_SCANCODE_X;
    io.KeyMap[ImGuiKey_Y] = SDL_SCANCODE_Y;
    io.KeyMap[ImGuiKey_Z] = SDL_SCANCODE_Z;
    ImGui::StyleColorsDark();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = 2;
    // A global alpha below 1 lets the scene show faintly through every bar.
    style.Alpha = 0.95f;
    if (previous)
        ImGui::SetCurrentContext(previous);
}

void BarOverlay::releaseGraphics() {
    if (!state || !state->backendReady)
        return;
    ImGui::SetCurrentContext(state->context);
    // Shutdown deletes GL objects, so it is called only while the context they were made on is
    // current.
    if (currentGraphicsContext() == state->graphicsContext)
        ImGui_ImplOpenGL3_Shutdown();
    else
        // The context is gone already: its objects went with it. Forget
        // the back end's record of them without touching another
        // context's objects of the same names.
        ImGui::GetIO().BackendRendererUserData = nullptr;
    // Clearing these makes the next draw set up the back end again on whatever context is current
    // then.
    state->backendReady = false;
    state->graphicsContext = nullptr;
}

void BarOverlay::shutdown() {
    if (!state)
        return;
    releaseGraphics();
    // releaseGraphics runs first because it makes the bars' context current, and that context must
    // still exist.
    ImGui::DestroyContext(state->context);
    delete state;
    state = nullptr;
}

void BarOverlay::setDisplaySize(int width, int height) {
    if (!state)
        return;
    state->width = width;
    state->height = height;
}

bool BarOverlay::handleEvent(const void* nativeEvent) {
    if (!state)
        return false;
    const SDL_Event& e = *static_cast<const SDL_Event*>(nativeEvent);
    // Bars that are not being drawn (switched off, no device) take nothing.
    if (!state->drawn || Clock::now() - state->lastDraw > std::chrono::milliseconds(500)) {
        // Forgetting the routing means releases for presses the bars took now go to the game.
        state->input.forgetTaken();
        return false;
    }
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(state->context);
    const bool taken = state->input.take(&e);
    // The previous context is restored only when there was one; with none, the bars' context stays
    // current.
    if (previous && previous != state->context)
        ImGui::SetCurrentContext(previous);
    return taken;
}

// ---- drawing --------------------------------------------------------------------------

namespace {

template <typename T>
T load(const std::vector<unsigned char>& bytes, size_t offset = 0) {
    // A cache shorter than T gives T{}, so the widget shows zero or false.
    T v{};
    if (offset + sizeof(T) <= bytes.size())
        std::memcpy(&v, bytes.data() + offset, sizeof(T));
    return v;
}

}  // namespace

void BarOverlay::draw() {
    if (!state || state->width <= 0 || state->height <= 0)
        return;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(state->context);
    ImGuiIO& io = ImGui::GetIO();

    void* graphics = currentGraphicsContext();
    // When the current graphics context differs from the one the back end was set up on, the old
    // back end is released first.
    if (state->backendReady && graphics != state->graphicsContext)
        releaseGraphics();
    if (!state->backendReady && graphics) {
        // A failed Init leaves backendReady false, so setup is tried again on the next draw.
        state->backendReady = ImGui_ImplOpenGL3_Init("#version 330 core");
        state->graphicsContext = state->backendReady ? graphics : nullptr;
    }
    if (state->backendReady) {
        ImGui_ImplOpenGL3_NewFrame();
    } else if (!io.Fonts->IsBuilt()) {
        // Nothing to draw with: the frame is still laid out, so values are
        // refreshed and the bars behave the same.
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        // Building the font atlas on the CPU lets NewFrame run with no renderer.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }

    const Clock::time_point now = Clock::now();
    state->drawn = true;
    state->lastDraw = now;
    // ImGui needs a positive DeltaTime, and two draws within one clock tick would give 0, so it is
    // clamped to 0.1 ms.
    io.DeltaTime = std::max(1e-4f, std::chrono::duration<float>(now - state->lastFrame).count());
    state->lastFrame = now;
    io.DisplaySize = ImVec2(static_cast<float>(state->width), static_cast<float>(state->height));
    const bool relative = SDL_GetRelativeMouseMode() == SDL_TRUE;
    state->input.beginFrame(relative);
    // The game hides the system pointer; over the bars the UI draws its own.
    io.MouseDrawCursor = !relative && SDL_ShowCursor(SDL_QUERY) == SDL_DISABLE;

    ImGui::NewFrame();
    BarRegistry& reg = BarRegistry::instance();
    const double seconds = std::chrono::duration<double>(now - state->start).count();
    // Each bar's index in the registry is passed on to stagger the default positions.
    reg.beginDrawing();
    const auto& bars = reg.allBars();
    for (size_t i = 0; i < bars.size(); ++i) {
        BarRegistry::Bar& bar = *bars[i];
        if (!bar.removed && bar.visible)
            drawBar(bar, static_cast<int>(i), seconds);
    }
    reg.endDrawing();
    ImGui::Render();

    if (state->backendReady) {
        ImDrawData* data = ImGui::GetDrawData();
        // The mirroring is applied to the finished draw data, after Render and before the back end
        // draws it.
        flipVertically(data);
        GLboolean mask[4];
        // The colour write mask is saved, opened on all four channels for the bars, then restored,
        // so a mask the scene set neither hides the bars nor is lost.
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        ImGui_ImplOpenGL3_RenderDrawData(data);
        glColorMask(mask[0], mask[1], mask[2], mask[3]);
    }
    if (previous && previous != state->context)
        ImGui::SetCurrentContext(previous);
}

void BarOverlay::drawBar(BarRegistry::Bar& bar, int index, double now) {
    // Bars with no stored position cascade: index 0 at 16, index 1 at 40, up to index 7 at 184,
    // and index 8 starts over at 16.
    const float offset = 16.0f + 24.0f * static_cast<float>(index % 8);
    // A dirty placement forces position, size and collapse state this frame; otherwise the stored
    // values apply only when ImGui first sees the window.
    const ImGuiCond place = bar.placementDirty ? ImGuiCond_Always : ImGuiCond_FirstUseEver;
    ImGui::SetNextWindowPos(bar.hasPosition
                                ? ImVec2(static_cast<float>(bar.position[0]), static_cast<float>(bar.position[1]))
                                : ImVec2(offset, offset),
                            bar.hasPosition ? place : ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(
        bar.hasSize ? ImVec2(static_cast<float>(bar.size[0]), static_cast<float>(bar.size[1])) : ImVec2(280, 320),
        bar.hasSize ? place : ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowCollapsed(bar.iconified, place);
    // Cleared at once, so a forced placement lasts one frame and the user can then move the bar.
    bar.placementDirty = false;

    int pushed = 0;
    if (bar.hasColor) {
        const ImVec4 tint(bar.color[0] / 255.0f, bar.color[1] / 255.0f, bar.color[2] / 255.0f, 1.0f);
        // Weighted lightness: pure yellow (255, 255, 0) gives 0.3 + 0.59 = 0.89, above 0.6, so its
        // title turns black.
        const float light = 0.3f * tint.x + 0.59f * tint.y + 0.11f * tint.z;
        ImGui::PushStyleColor(ImGuiCol_TitleBg, ImVec4(tint.x, tint.y, tint.z, 0.75f));
        ImGui::PushStyleColor(ImGuiCol_TitleBgActive, tint);
        ImGui::PushStyleColor(ImGuiCol_TitleBgCollapsed, ImVec4(tint.x, tint.y, tint.z, 0.6f));
        // The title stays readable on a light tint.
        ImGui::PushStyleColor(ImGuiCol_Text, light > 0.6f ? ImVec4(0, 0, 0, 1) : ImVec4(1, 1, 1, 1));
        pushed = 4;
    }
    // Only the text after ### forms the window's ID, so changing the label keeps the bar's place
    // and state.
    const std::string title = (bar.label.empty() ? bar.name : bar.label) + "###" + bar.name;
    const bool open = ImGui::Begin(title.c_str(), nullptr, ImGuiWindowFlags_NoSavedSettings);
    // Begin has already drawn the title bar, so the colours are popped right away and the body
    // keeps the normal style.
    if (pushed)
        ImGui::PopStyleColor(pushed);
    // Read back every frame, so a collapse or expand by the user is kept on the bar.
    bar.iconified = ImGui::IsWindowCollapsed();
    if (open) {
        // The tree is rebuilt every frame, so groups follow variables added, removed or hidden
        // since the last one.
        const std::vector<BarGroupTree::Node> tree = BarGroupTree::build(bar);
        // The labels sit right of the fields, in a column of their own.
        ImGui::PushItemWidth(-std::min(140.0f, ImGui::GetWindowWidth() * 0.4f));
        drawNode(bar, tree, 0, now);
        ImGui::PopItemWidth();
    }
    ImGui::End();
}

void BarOverlay::drawNode(BarRegistry::Bar& bar, const std::vector<BarGroupTree::Node>& tree, int node, double now) {
    for (const BarGroupTree::Node::Item& item : tree[node].items) {
        if (item.child >= 0) {
            const BarGroupTree::Node& child = tree[item.child];
            // ImGuiCond_Once applies the group's opened flag only the first time; after that the
            // user's toggling stands.
            ImGui::SetNextItemOpen(child.opened, ImGuiCond_Once);
            const std::string label = child.label + "###" + child.name;
            if (ImGui::TreeNode(label.c_str())) {
                drawNode(bar, tree, item.child, now);
                ImGui::TreePop();
            }
            continue;
        }
        // The list may have grown under a callback; the index stays valid.
        BarRegistry::Var& var = *bar.vars[item.var];
        // A variable removed during this draw is skipped, though the tree lists it until the next
        // frame.
        if (!var.removed)
            drawVar(bar, var, now);
    }
}

void BarOverlay::drawVar(BarRegistry::Bar& bar, BarRegistry::Var& var, double now) {
    if (var.separator) {
        ImGui::Separator();
        return;
    }
    BarRegistry& reg = BarRegistry::instance();
    // Values are read again through the registry at most once per refresh period of the bar;
    // between reads the widgets show var.cache.
    if (now - var.lastRead >= bar.refresh)
        reg.refresh(var, now);
    if (var.removed)  // the get callback removed it
        return;
    // The serial keeps widget IDs apart even when two variables share a label.
    ImGui::PushID(static_cast<int>(var.serial));
    // Read-only variables are drawn greyed out and take no edits.
    ImGui::BeginDisabled(var.readOnly);
    const std::string label = var.label.empty() ? var.name : var.label;
    const char* text = label.c_str();
    const float step = var.step;
    switch (var.type) {
        case TW_TYPE_BOOLCPP: {
            bool v = load<bool>(var.cache);
            if (ImGui::Checkbox(text, &v))
                reg.edit(var, &v);
            break;
        }
        case TW_TYPE_INT32: {
            int32_t v = load<int32_t>(var.cache);
            // step doubles as drag speed; with none, an integer moves 0.2 per pixel, so a 5-pixel
            // drag changes it by 1.
            if (ImGui::DragScalar(text, ImGuiDataType_S32, &v, step > 0 ? step : 0.2f))
                reg.edit(var, &v);
            break;
        }
        case TW_TYPE_INT64: {
            int64_t v = load<int64_t>(var.cache);
            if (ImGui::DragScalar(text, ImGuiDataType_S64, &v, step > 0 ? step : 0.2f))
                reg.edit(var, &v);
            break;
        }
        case TW_TYPE_FLOAT: {
            float v = load<float>(var.cache);
            // A minimum and maximum of 0 leave the float unbounded.
            if (ImGui::DragFloat(text, &v, step > 0 ? step : 0.01f, 0, 0, "%.3f"))
                reg.edit(var, &v);
            break;
        }
        case TW_TYPE_QUAT4F: {
            std::array<float, 4> v = load<std::array<float, 4>>(var.cache);
            // Quaternion components are clamped to [-1, 1] while dragging.
            if (ImGui::DragFloat4(text, v.data(), step > 0 ? step : 0.01f, -1, 1, "%.3f"))
                reg.edit(var, v.data());
            break;
        }
        case TW_TYPE_CDSTRING: {
            // While the field is not being edited, the buffer is refilled from the variable each
            // frame, so changes made elsewhere show up.
            if (state->editingSerial != var.serial) {
                const char* current = var.cdString ? var.cdString : "";
                std::strncpy(state->editText.data(), current, state->editText.size() - 1);
                state->editText.back() = 0;
            }
            // Written only when the developer presses Enter.
            if (ImGui::InputText(text, state->editText.data(), state->editText.size(),
                                 ImGuiInputTextFlags_EnterReturnsTrue)) {
                const char* typed = state->editText.data();
                // The registry is given the address of a pointer to the typed text.
                reg.edit(var, &typed);
            }
            // Only one string field can hold typed text at a time, because a single buffer serves
            // all of them.
            if (ImGui::IsItemActive())
                state->editingSerial = var.serial;
            else if (state->editingSerial == var.serial)
                state->editingSerial = 0;
            break;
        }
        default:
            drawCustom(var, text);
            break;
    }
    ImGui::EndDisabled();
    ImGui::PopID();
}

void BarOverlay::drawCustom(BarRegistry::Var& var, const char* label) {
    BarRegistry& reg = BarRegistry::instance();
    const BarRegistry::TypeDef* def = reg.typeDef(var.type);
    if (!def)
        return;
    if (!def->isStruct) {
        const int32_t v = load<int32_t>(var.cache);
        std::string preview = std::to_string(v);  // a value outside the list shows as its number
        for (const auto& [value, name] : def->values)
            if (value == v)
                preview = name;
        // An enum with no values shows "(none)" and offers nothing to pick.
        if (def->values.empty())
            preview = "(none)";
        if (ImGui::BeginCombo(label, preview.c_str())) {
            for (const auto& [value, name] : def->values) {
                ImGui::PushID(value);
                // PushID(value) keeps two entries apart when they share a name.
                if (ImGui::Selectable(name.c_str(), value == v)) {
                    const int32_t chosen = value;
                    reg.edit(var, &chosen);
                }
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        return;
    }
    // A struct: one field per member on a line, then the label.
    std::vector<unsigned char> value = var.cache;
    bool changed = false;
    const float total = ImGui::CalcItemWidth();
    const float spacing = ImGui::GetStyle().ItemInnerSpacing.x;
    const size_t n = def->members.size();
    // Width is shared out evenly: 3 members in 200 pixels with 4-pixel spacing get (200 - 8) / 3 =
    // 64 each, and a member never gets less than 20.
    const float each = std::max(20.0f, (total - spacing * static_cast<float>(n - 1)) / static_cast<float>(n));
    ImGui::BeginGroup();
    for (size_t m = 0; m < n; ++m) {
        const BarRegistry::Member& member = def->members[m];
        if (m)
            ImGui::SameLine(0, spacing);
        ImGui::SetNextItemWidth(each);
        auto own = var.memberSteps.find(member.name);
        // The step is taken from the variable's own setting for this member, else from the member,
        // else 0.01.
        const float step = own != var.memberSteps.end() && own->second > 0 ? own->second
                           : member.step > 0                               ? member.step
                                                                           : 0.01f;
        const std::string id = "##" + member.name;
        unsigned char* at = value.data() + member.offset;
        // A member that would run past the cache is skipped, so no widget reads or writes outside
        // the copy.
        if (member.offset + reg.typeSize(member.type) > value.size())
            continue;
        switch (member.type) {
            case TW_TYPE_FLOAT:
                changed |= ImGui::DragScalar(id.c_str(), ImGuiDataType_Float, at, step, nullptr, nullptr, "%.2f");
                break;
            case TW_TYPE_INT32:
                // Integer members never drag slower than 0.2 per pixel.
                changed |= ImGui::DragScalar(id.c_str(), ImGuiDataType_S32, at, std::max(step, 0.2f));
                break;
            case TW_TYPE_INT64:
                changed |= ImGui::DragScalar(id.c_str(), ImGuiDataType_S64, at, std::max(step, 0.2f));
                break;
            case TW_TYPE_BOOLCPP:
                changed |= ImGui::Checkbox(id.c_str(), reinterpret_cast<bool*>(at));
                break;
            default:
                break;
        }
        // Members have no visible labels; the tooltip names the one under the pointer.
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", member.label.empty() ? member.name.c_str() : member.label.c_str());
    }
    ImGui::SameLine(0, spacing);
    ImGui::TextUnformatted(label);
    ImGui::EndGroup();
    if (changed)
        reg.edit(var, value.data());
}
