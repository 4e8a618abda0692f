/*
 * Thin C-style entry points that check their arguments, hand the work to the process-wide bar
 * registry and the overlay, and report success as 1 or 0 (or a handle or type). Through done, each
 * successful call clears the last error, while a failed call leaves whatever reason was set, for
 * TwGetLastError to read. A null name or text from a caller becomes an empty string before it
 * reaches the registry. The devbar functions at the end reach into the same registry to list bars,
 * describe their entries and read or edit one variable through the same paths drawing and
 * on-screen edits use.
 */
#include "platform/devbar/DevBar.h"

#include "platform/devbar/BarOverlay.h"
#include "platform/devbar/BarRegistry.h"

#include <cstdlib>
#include <cstring>

namespace {

BarRegistry& reg() {
    return BarRegistry::instance();
}

// Clears the stored error only on success, so a failure keeps the reason set by whichever check
// refused the call; returns the int the Tw calls give back.
int done(bool ok) {
    if (ok)
        reg().setError(std::string());
    return ok ? 1 : 0;
}

// Keeps removals made by callbacks from freeing what a read or an edit is
// still using; nested inside a draw it changes nothing.
class CallbackScope {
public:
    CallbackScope() : outer(reg().isDrawing()) {
        if (!outer)
            reg().beginDrawing();
    }
    ~CallbackScope() {
        if (!outer)
            reg().endDrawing();
    }
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;

private:
    bool outer;
};

}  // namespace

// A second call returns 1 at once without touching the overlay again, so init runs once per
// TwInit/TwTerminate pair.
int TwInit() {
    if (reg().initialised)
        return 1;
    reg().initialised = true;
    BarOverlay::instance().init();
    return done(true);
}

int TwTerminate() {
    if (!reg().initialised) {
        reg().setError("the bars were not initialised");
        return 0;
    }
    // The bars and types go first and the overlay's drawing resources after; initialised is
    // cleared last, so a later TwInit sets everything up anew.
    reg().clear();
    BarOverlay::instance().shutdown();
    reg().initialised = false;
    return done(true);
}

int TwWindowSize(int width, int height) {
    if (width < 0 || height < 0) {
        reg().setError("a window size cannot be negative");
        return 0;
    }
    BarOverlay::instance().setDisplaySize(width, height);
    return done(true);
}

// Returns 1 without going through done, so an error left by an earlier call is still readable
// after a draw.
int TwDraw() {
    if (!reg().initialised) {
        reg().setError("the bars were not initialised");
        return 0;
    }
    BarOverlay::instance().draw();
    return 1;
}

int TwReleaseGraphics() {
    BarOverlay::instance().releaseGraphics();
    return 1;
}

// Refuses without recording an error; 0 here also means "the game may handle this event".
int TwEventNative(const void* nativeEvent) {
    if (!reg().initialised || !nativeEvent)
        return 0;
    return BarOverlay::instance().handleEvent(nativeEvent) ? 1 : 0;
}

// Null rather than an empty string when there is no error, so callers can test the pointer.
const char* TwGetLastError() {
    return reg().error().empty() ? nullptr : reg().error().c_str();
}

TwBar* TwNewBar(const char* barName) {
    TwBar* bar = reg().newBar(barName ? barName : "");
    done(bar != nullptr);
    return bar;
}

int TwDeleteBar(TwBar* bar) {
    return done(reg().deleteBar(bar));
}

int TwDeleteAllBars() {
    reg().deleteAllBars();
    return done(true);
}

int TwDefine(const char* def) {
    return done(reg().define(def ? def : ""));
}

TwType TwDefineEnum(const char* name, const TwEnumVal* enumValues, unsigned int nbValues) {
    const TwType type = reg().defineEnum(name ? name : "", enumValues, nbValues);
    done(type != TW_TYPE_UNDEF);
    return type;
}

TwType TwDefineStruct(const char* name, const TwStructMember* structMembers, unsigned int nbMembers, size_t structSize,
                      TwSummaryCallback, void*) {
    // The summary callback and its client data are accepted for the interface but not passed on.
    const TwType type = reg().defineStruct(name ? name : "", structMembers, nbMembers, structSize);
    done(type != TW_TYPE_UNDEF);
    return type;
}

int TwAddVarRW(TwBar* bar, const char* name, TwType type, void* var, const char* def) {
    if (!var) {
        reg().setError("a read-write variable needs an address");
        return 0;
    }
    // The library must own the text a CDSTRING variable shows, which only a get callback filling
    // the slot through TwCopyCDStringToLibrary provides, so a plain address is refused.
    if (type == TW_TYPE_CDSTRING) {
        reg().setError("text variables are read and written through callbacks");
        return 0;
    }
    BarRegistry::Source source;
    source.address = var;
    return done(reg().addVar(bar, name, type, source, def) != nullptr);
}

int TwAddVarRO(TwBar* bar, const char* name, TwType type, const void* var, const char* def) {
    if (!var) {
        reg().setError("a read-only variable needs an address");
        return 0;
    }
    if (type == TW_TYPE_CDSTRING) {
        reg().setError("text variables are read and written through callbacks");
        return 0;
    }
    BarRegistry::Source source;
    // The const is cast away only to fit the shared Source; readOnly marks the variable so edits
    // are not meant to write through this address.
    source.address = const_cast<void*>(var);
    source.readOnly = true;
    return done(reg().addVar(bar, name, type, source, def) != nullptr);
}

int TwAddVarCB(TwBar* bar, const char* name, TwType type, TwSetVarCallback setCallback, TwGetVarCallback getCallback,
               void* clientData, const char* def) {
    if (!getCallback) {
        reg().setError("a callback variable needs a get callback");
        return 0;
    }
    BarRegistry::Source source;
    source.getCallback = getCallback;
    source.setCallback = setCallback;
    source.clientData = clientData;
    // The set callback is optional: without one the variable is shown but cannot be edited.
    source.readOnly = setCallback == nullptr;
    return done(reg().addVar(bar, name, type, source, def) != nullptr);
}

int TwAddSeparator(TwBar* bar, const char* name, const char* def) {
    BarRegistry::Source source;
    source.separator = true;
    // A separator has no type and no value source; only the separator flag tells the registry what
    // it is.
    return done(reg().addVar(bar, name, TW_TYPE_UNDEF, source, def) != nullptr);
}

int TwRemoveVar(TwBar* bar, const char* name) {
    return done(reg().removeVar(bar, name ? name : ""));
}

int TwRemoveAllVars(TwBar* bar) {
    return done(reg().removeAllVars(bar));
}

int TwSetParam(TwBar* bar, const char* varName, const char* paramName, TwParamValueType paramValueType,
               unsigned int inValueCount, const void* inValues) {
    BarRegistry::ParamValue value;
    // toParamValue turns the raw type, count and pointer into a ParamValue; any refusal there or a
    // null key name is reported with the same single reason.
    if (!paramName || !BarRegistry::toParamValue(paramValueType, inValueCount, inValues, value)) {
        reg().setError("a parameter needs a name and a value");
        return 0;
    }
    return done(reg().setParam(bar, varName, paramName, value));
}

void TwCopyCDStringToLibrary(char** destinationPtr, const char* sourceString) {
    if (!destinationPtr)
        return;
    // Frees the previous library copy first (free of null does nothing), so calling this
    // repeatedly from a get callback does not pile up strings.
    std::free(*destinationPtr);
    *destinationPtr = strdup(sourceString ? sourceString : "");
}

// ---- inspection ---------------------------------------------------------------------

namespace devbar {

// Looks the bar up by name and gives back the opaque handle callers use, never the registry's own
// record.
TwBar* findBar(const std::string& name) {
    BarRegistry::Bar* bar = reg().findBar(name);
    return bar ? reg().handleOf(*bar) : nullptr;
}

std::vector<std::string> barNames() {
    std::vector<std::string> names;
    // Removed bars can still sit in the list; they are skipped so only live bars are named, in
    // list order.
    for (const auto& b : reg().allBars())
        if (!b->removed)
            names.push_back(b->name);
    return names;
}

bool describeBar(const TwBar* handle, BarInfo& out) {
    BarRegistry::Bar* bar = reg().resolve(handle);
    if (!bar)
        return false;
    // Resets out first so fields and vectors from an earlier describe never carry over.
    out = BarInfo{};
    out.name = bar->name;
    out.label = bar->label;
    out.visible = bar->visible;
    out.iconified = bar->iconified;
    out.refresh = bar->refresh;
    std::memcpy(out.color, bar->color, sizeof out.color);
    out.hasColor = bar->hasColor;
    std::memcpy(out.position, bar->position, sizeof out.position);
    out.hasPosition = bar->hasPosition;
    std::memcpy(out.size, bar->size, sizeof out.size);
    out.hasSize = bar->hasSize;
    for (const auto& v : bar->vars) {
        // Variables marked removed but not yet freed are left out, as they are for the bar list.
        if (v->removed)
            continue;
        EntryInfo e;
        e.name = v->name;
        e.type = v->type;
        e.separator = v->separator;
        e.callback = v->getCallback != nullptr;
        e.readOnly = v->readOnly;
        // As shown on screen: a variable or group without a label of its own is listed under its
        // name.
        e.label = v->label.empty() ? v->name : v->label;
        e.group = v->group;
        e.step = v->step;
        e.memberSteps.assign(v->memberSteps.begin(), v->memberSteps.end());
        out.entries.push_back(std::move(e));
    }
    for (const BarRegistry::Group& g : bar->groups)
        out.groups.push_back(GroupInfo{g.name, g.label.empty() ? g.name : g.label, g.parent, g.opened});
    return true;
}

TwType findType(const std::string& name) {
    return reg().findType(name);
}

std::vector<std::pair<int, std::string>> enumValues(TwType type) {
    const BarRegistry::TypeDef* def = reg().typeDef(type);
    // A struct type or an unknown number gives an empty list, the same as an enum defined with no
    // values.
    return def && !def->isStruct ? def->values : std::vector<std::pair<int, std::string>>();
}

size_t typeSize(TwType type) {
    return reg().typeSize(type);
}

bool readVar(TwBar* handle, const std::string& name, void* value, std::string* text) {
    BarRegistry::Bar* bar = reg().resolve(handle);
    BarRegistry::Var* var = bar ? bar->findVar(name) : nullptr;
    if (!var || var->separator)
        return false;
    // The scope is opened before refresh, because a get callback may remove variables and the var
    // reference must stay valid until the copy below.
    CallbackScope scope;
    reg().refresh(*var, 0);
    if (var->type == TW_TYPE_CDSTRING) {
        if (text)
            *text = var->cdString ? var->cdString : "";
    } else if (value) {
        // The copy length comes from the variable's type, so the caller's buffer must hold
        // typeSize(var->type) bytes.
        std::memcpy(value, var->cache.data(), reg().typeSize(var->type));
    }
    return true;
}

bool editVar(TwBar* handle, const std::string& name, const void* value) {
    BarRegistry::Bar* bar = reg().resolve(handle);
    BarRegistry::Var* var = bar ? bar->findVar(name) : nullptr;
    if (!var)
        return false;
    // Same reason as in readVar: a set callback that removes variables must not free var while
    // edit is still using it.
    CallbackScope scope;
    return reg().edit(*var, value);
}

bool isInitialised() {
    return reg().initialised;
}

}  // namespace devbar
