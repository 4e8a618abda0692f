/*
 * Keeps the developer bars' data, a list of bars each owning its variables and groups, and answers
 * handle lookups, parameter changes, definition strings and value reads and writes, reporting
 * failures through setError. Callers name a bar by an integer handle, which resolve maps back to a
 * live Bar. Parameters arrive as ParamValue (text plus the numbers parsed from it) and go to the
 * bar, variable, struct member or group they name. Between beginDrawing and endDrawing, removals
 * only set the removed flag, so the objects being drawn stay in place; endDrawing erases them.
 * Types are delegated to the BarTypeTable member.
 */
#include "platform/devbar/BarRegistry.h"

#include "platform/devbar/BarDefinitionText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// Lower-cases byte by byte, so parameter keys and boolean words match in any case ("Visible",
// "TRUE").
std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Accepts only true/false/1/0 in any case; anything else returns false and leaves out untouched.
bool parseBool(const BarRegistry::ParamValue& v, bool& out) {
    const std::string t = lower(v.text);
    if (t == "true" || t == "1") {
        out = true;
        return true;
    }
    if (t == "false" || t == "0") {
        out = false;
        return true;
    }
    return false;
}

// Wraps definition text as a C-string parameter, so its numbers are parsed too: "0.5" gives text
// "0.5" and numbers {0.5}.
BarRegistry::ParamValue textValue(const std::string& text) {
    BarRegistry::ParamValue v;
    BarRegistry::toParamValue(TW_PARAM_CSTRING, 1, text.c_str(), v);
    return v;
}

}  // namespace

BarRegistry::Var::~Var() {
    // The get callback of a CD-string variable writes into cdString, and the copy it leaves there
    // is released with free when the variable goes.
    std::free(cdString);
}

BarRegistry::Var* BarRegistry::Bar::findVar(const std::string& varName) {
    // Separators may have empty names; refusing the empty name keeps lookups from ever landing on
    // one.
    if (varName.empty())
        return nullptr;
    for (auto& v : vars)
        if (!v->removed && v->name == varName)
            return v.get();
    return nullptr;
}

BarRegistry::Group* BarRegistry::Bar::findGroup(const std::string& groupName) {
    for (Group& g : groups)
        if (g.name == groupName)
            return &g;
    return nullptr;
}

BarRegistry& BarRegistry::instance() {
    static BarRegistry registry;
    return registry;
}

// ---- bars ---------------------------------------------------------------------------

TwBar* BarRegistry::newBar(const std::string& name) {
    // A duplicate name is not an error: the existing bar's handle comes back and no second bar is
    // made.
    if (name.empty()) {
        setError("a bar needs a name");
        return nullptr;
    }
    if (Bar* existing = findBar(name))
        return handleOf(*existing);
    auto bar = std::make_unique<Bar>();
    // nextBarId starts at 1 and only grows, so no bar gets id 0, the value resolve treats as no
    // handle.
    bar->id = nextBarId++;
    bar->name = name;
    bar->label = name;
    bars.push_back(std::move(bar));
    return handleOf(*bars.back());
}

TwBar* BarRegistry::handleOf(const Bar& bar) const {
    // Handles are the bar's id, never an address: a deleted bar's handle
    // matches nothing, however memory is reused.
    return reinterpret_cast<TwBar*>(static_cast<uintptr_t>(bar.id));
}

BarRegistry::Bar* BarRegistry::resolve(const TwBar* handle) {
    const uint64_t id = reinterpret_cast<uintptr_t>(handle);
    if (id == 0)
        return nullptr;
    // A bar marked removed during a draw no longer resolves, though it stays in the list until
    // endDrawing.
    for (auto& b : bars)
        if (b->id == id && !b->removed)
            return b.get();
    return nullptr;
}

BarRegistry::Bar* BarRegistry::findBar(const std::string& name) {
    for (auto& b : bars)
        if (!b->removed && b->name == name)
            return b.get();
    return nullptr;
}

bool BarRegistry::deleteBar(TwBar* handle) {
    Bar* bar = resolve(handle);
    if (!bar) {
        setError("no such bar");
        return false;
    }
    // Only marked while drawing, so the bar object stays alive until endDrawing erases it.
    if (drawing) {
        bar->removed = true;
        return true;
    }
    bars.erase(std::find_if(bars.begin(), bars.end(), [&](const auto& b) { return b.get() == bar; }));
    return true;
}

void BarRegistry::deleteAllBars() {
    if (drawing) {
        for (auto& b : bars)
            b->removed = true;
        return;
    }
    bars.clear();
}

void BarRegistry::clear() {
    deleteAllBars();
    // Types stay defined if this runs mid-draw; only the bars are marked.
    if (!drawing)
        types.clear();
}

void BarRegistry::endDrawing() {
    drawing = false;
    // Removed bars go first, then removed variables of the bars that remain, so nothing marked
    // during the draw survives it.
    bars.erase(std::remove_if(bars.begin(), bars.end(), [](const auto& b) { return b->removed; }), bars.end());
    for (auto& b : bars)
        b->vars.erase(std::remove_if(b->vars.begin(), b->vars.end(), [](const auto& v) { return v->removed; }),
                      b->vars.end());
}

// ---- types --------------------------------------------------------------------------

TwType BarRegistry::defineEnum(const std::string& name, const TwEnumVal* values, unsigned count) {
    std::string why;
    const TwType type = types.defineEnum(name, values, count, why);
    if (type == TW_TYPE_UNDEF)
        setError(why);
    return type;
}

TwType BarRegistry::defineStruct(const std::string& name, const TwStructMember* members, unsigned count, size_t size) {
    std::string why;
    const TwType type = types.defineStruct(name, members, count, size, why);
    if (type == TW_TYPE_UNDEF)
        setError(why);
    return type;
}

// ---- variables ----------------------------------------------------------------------

BarRegistry::Var* BarRegistry::addVar(TwBar* handle, const char* name, TwType type, const Source& source,
                                      const char* def) {
    // A separator needs no name and no known type; several unnamed separators can share a bar
    // because the duplicate check below only looks at non-empty names.
    const bool separator = source.separator;
    Bar* bar = resolve(handle);
    if (!bar) {
        setError("no such bar");
        return nullptr;
    }
    const std::string varName = name ? name : "";
    if (varName.empty() && !separator) {
        setError("a variable needs a name");
        return nullptr;
    }
    if (!separator && !isKnownType(type)) {
        setError("variable " + varName + " has an unknown type " + std::to_string(static_cast<int>(type)));
        return nullptr;
    }
    // One namespace per bar: a variable cannot take the name of another variable or of a group,
    // since setParam looks names up in that order.
    if (!varName.empty() && (bar->findVar(varName) || bar->findGroup(varName))) {
        setError("bar " + bar->name + " already has an entry named " + varName);
        return nullptr;
    }
    auto var = std::make_unique<Var>();
    var->serial = nextVarSerial++;
    var->name = varName;
    var->type = separator ? TW_TYPE_UNDEF : type;
    var->separator = separator;
    // At least one byte, even for a separator whose type size is 0; refresh grows it later if the
    // type is redefined larger.
    var->cache.assign(std::max<size_t>(typeSize(type), 1), 0);
    var->address = source.address;
    var->readOnly = source.readOnly;
    var->setCallback = source.setCallback;
    var->getCallback = source.getCallback;
    var->clientData = source.clientData;
    Var* added = var.get();
    bar->vars.push_back(std::move(var));
    // Definitions run after the variable is in the list; on failure pop_back takes it out again,
    // which works because it is still the last entry. Parameters already applied from the string
    // go with it.
    if (def && *def && !applyDefinitions(*bar, added, def)) {
        // A broken definition string refuses the variable, as a broken
        // variable would be refused.
        bar->vars.pop_back();
        return nullptr;
    }
    return added;
}

bool BarRegistry::removeVar(TwBar* handle, const std::string& name) {
    Bar* bar = resolve(handle);
    if (!bar) {
        setError("no such bar");
        return false;
    }
    Var* var = bar->findVar(name);
    if (!var) {
        setError("bar " + bar->name + " has no variable named " + name);
        return false;
    }
    if (drawing) {
        var->removed = true;
        return true;
    }
    bar->vars.erase(std::find_if(bar->vars.begin(), bar->vars.end(), [&](const auto& v) { return v.get() == var; }));
    return true;
}

bool BarRegistry::removeAllVars(TwBar* handle) {
    Bar* bar = resolve(handle);
    if (!bar) {
        setError("no such bar");
        return false;
    }
    // Groups are dropped at once even mid-draw; only the variables wait for endDrawing.
    if (drawing)
        for (auto& v : bar->vars)
            v->removed = true;
    else
        bar->vars.clear();
    bar->groups.clear();
    return true;
}

// ---- parameters ---------------------------------------------------------------------

bool BarRegistry::toParamValue(TwParamValueType type, unsigned count, const void* values, ParamValue& out) {
    // Reset first, so a failed conversion leaves an empty value rather than a partial one.
    out = ParamValue{};
    if (!values)
        return false;
    std::ostringstream text;
    switch (type) {
        case TW_PARAM_CSTRING: {
            // count is not used for strings; numbers are read until the first token that is not
            // one, so "10 20 abc 30" gives {10, 20} while the text keeps all of it.
            out.text = static_cast<const char*>(values);
            std::istringstream in(out.text);
            double d;
            while (in >> d)
                out.numbers.push_back(d);
            return true;
        }
        case TW_PARAM_INT32:
            for (unsigned i = 0; i < count; ++i)
                out.numbers.push_back(static_cast<const int32_t*>(values)[i]);
            break;
        case TW_PARAM_FLOAT:
            for (unsigned i = 0; i < count; ++i)
                out.numbers.push_back(static_cast<const float*>(values)[i]);
            break;
        case TW_PARAM_DOUBLE:
            for (unsigned i = 0; i < count; ++i)
                out.numbers.push_back(static_cast<const double*>(values)[i]);
            break;
        default:
            return false;
    }
    // Numeric input gets a text form too: int32 {3, 4} becomes "3 4".
    for (size_t i = 0; i < out.numbers.size(); ++i)
        text << (i ? " " : "") << out.numbers[i];
    out.text = text.str();
    return count > 0;
}

bool BarRegistry::setParam(TwBar* handle, const char* varName, const std::string& key, const ParamValue& value) {
    Bar* bar = resolve(handle);
    if (!bar) {
        setError("no such bar");
        return false;
    }
    const std::string target = varName ? varName : "";
    // Order of lookup: no name means the bar, then an exact variable name, then "variable.member"
    // split at the last dot, then a group. A variable named "a.b" is therefore matched whole
    // before any split.
    if (target.empty())
        return setBarParam(*bar, key, value);
    if (Var* var = bar->findVar(target))
        return setVarParam(*bar, *var, std::string(), key, value);
    // "pos.x" with a variable "pos" sets member "x" of it; if "pos" is not a variable the whole
    // name is taken as a group.
    const size_t dot = target.rfind('.');
    if (dot != std::string::npos) {
        if (Var* var = bar->findVar(target.substr(0, dot)))
            return setVarParam(*bar, *var, target.substr(dot + 1), key, value);
    }
    return setGroupParam(*bar, target, key, value);
}

bool BarRegistry::setBarParam(Bar& bar, const std::string& key, const ParamValue& value) {
    const std::string k = lower(key);
    // Each number is rounded, then clamped into [lo, hi]: color "300 -5 12.6" becomes 255 0 13.
    // The count must match exactly.
    const auto ints = [&](int* dst, size_t n, int lo, int hi) {
        if (value.numbers.size() != n) {
            setError("bar parameter " + key + " takes " + std::to_string(n) + " numbers");
            return false;
        }
        for (size_t i = 0; i < n; ++i)
            dst[i] = std::clamp(static_cast<int>(std::lround(value.numbers[i])), lo, hi);
        return true;
    };
    bool flag = false;
    if (k == "label") {
        bar.label = value.text;
    } else if (k == "visible" || k == "iconified") {
        if (!parseBool(value, flag)) {
            setError("bar parameter " + key + " takes true or false");
            return false;
        }
        (k == "visible" ? bar.visible : bar.iconified) = flag;
        bar.placementDirty = true;
    } else if (k == "refresh") {
        // The negated test also refuses NaN, which fails every comparison.
        if (value.numbers.size() != 1 || !(value.numbers[0] >= 0)) {
            setError("bar parameter refresh takes a number of seconds");
            return false;
        }
        bar.refresh = static_cast<float>(value.numbers[0]);
    } else if (k == "color") {
        if (!ints(bar.color, 3, 0, 255))
            return false;
        bar.hasColor = true;
    } else if (k == "position") {
        if (!ints(bar.position, 2, -100000, 100000))
            return false;
        bar.hasPosition = true;
        bar.placementDirty = true;
    } else if (k == "size") {
        if (!ints(bar.size, 2, 1, 100000))
            return false;
        bar.hasSize = true;
        bar.placementDirty = true;
    } else {
        setError("bars have no parameter " + key);
        return false;
    }
    return true;
}

bool BarRegistry::setVarParam(Bar& bar, Var& var, const std::string& member, const std::string& key,
                              const ParamValue& value) {
    const std::string k = lower(key);
    if (!member.empty()) {
        // Member steps are checked against the struct's member list at the time they are set and
        // stored by member name.
        const TypeDef* def = typeDef(var.type);
        const bool known =
            def && def->isStruct &&
            std::any_of(def->members.begin(), def->members.end(), [&](const Member& m) { return m.name == member; });
        if (!known) {
            setError("variable " + var.name + " has no member " + member);
            return false;
        }
        // The same negated comparison refuses NaN and negative steps.
        if (k != "step" || value.numbers.size() != 1 || !(value.numbers[0] >= 0)) {
            setError("a struct member takes only a step");
            return false;
        }
        var.memberSteps[member] = static_cast<float>(value.numbers[0]);
        return true;
    }
    bool flag = false;
    if (k == "label") {
        var.label = value.text;
    } else if (k == "group") {
        // An empty group name takes the variable out of any group.
        if (value.text.empty()) {
            var.group.clear();
            return true;
        }
        if (bar.findVar(value.text)) {
            setError(value.text + " is a variable, not a group");
            return false;
        }
        // Naming a group creates it if needed, so variables can be grouped before the group has
        // any parameters.
        groupNamed(bar, value.text);
        var.group = value.text;
    } else if (k == "step") {
        if (value.numbers.size() != 1 || !(value.numbers[0] >= 0)) {
            setError("step takes one number, 0 or more");
            return false;
        }
        var.step = static_cast<float>(value.numbers[0]);
    } else if (k == "readonly" || k == "visible") {
        if (!parseBool(value, flag)) {
            setError("variable parameter " + key + " takes true or false");
            return false;
        }
        if (k == "visible") {
            var.visible = flag;
        } else if (!flag && var.getCallback && !var.setCallback) {
            setError("variable " + var.name + " has no set callback");
            return false;
        } else {
            var.readOnly = flag;
        }
    } else {
        setError("variables have no parameter " + key);
        return false;
    }
    return true;
}

BarRegistry::Group& BarRegistry::groupNamed(Bar& bar, const std::string& name) {
    // Returns a reference into bar.groups; a later push_back may reallocate and invalidate earlier
    // references.
    if (Group* g = bar.findGroup(name))
        return *g;
    Group g;
    g.name = name;
    bar.groups.push_back(g);
    return bar.groups.back();
}

bool BarRegistry::setGroupParam(Bar& bar, const std::string& group, const std::string& key, const ParamValue& value) {
    const std::string k = lower(key);
    if (k != "label" && k != "group" && k != "opened") {
        setError("groups have no parameter " + key + " (and " + group + " is no variable)");
        return false;
    }
    bool flag = false;
    if (k == "opened" && !parseBool(value, flag)) {
        setError("group parameter opened takes true or false");
        return false;
    }
    if (k == "group" && !value.text.empty()) {
        if (bar.findVar(value.text)) {
            setError(value.text + " is a variable, not a group");
            return false;
        }
        // Walk up from the new parent: meeting this group again would nest
        // it inside itself.
        std::string at = value.text;
        // depth is bounded by the group count, so a chain that already loops cannot spin forever.
        // Example: B has parent A; putting A inside B walks B, then A, meets A and refuses.
        for (size_t depth = 0; !at.empty(); ++depth) {
            if (at == group || depth > bar.groups.size()) {
                setError("group " + group + " cannot sit inside " + value.text + ": that would make a cycle");
                return false;
            }
            const Group* up = bar.findGroup(at);
            at = up ? up->parent : std::string();
        }
    }
    Group& g = groupNamed(bar, group);
    if (k == "label") {
        g.label = value.text;
    } else if (k == "opened") {
        g.opened = flag;
    } else {
        if (!value.text.empty())
            groupNamed(bar, value.text);
        // groupNamed may have moved the list: find this group again.
        bar.findGroup(group)->parent = value.text;
    }
    return true;
}

bool BarRegistry::applyDefinitions(Bar& bar, Var* var, const std::string& text) {
    BarDefinitionText::Pairs defs;
    std::string why;
    if (!BarDefinitionText::split(text, defs, why)) {
        setError(why);
        return false;
    }
    // Pairs apply in order and stop at the first failure; pairs applied before it stay in effect.
    for (auto& [key, value] : defs) {
        const bool ok = var ? setVarParam(bar, *var, std::string(), key, textValue(value))
                            : setBarParam(bar, key, textValue(value));
        if (!ok)
            return false;
    }
    return true;
}

bool BarRegistry::define(const std::string& def) {
    size_t i = 0;
    while (i < def.size() && std::isspace(static_cast<unsigned char>(def[i])))
        ++i;
    std::string target;
    // A quoted target may contain spaces: "'Main bar/speed' step=0.1" targets variable speed of
    // bar "Main bar"; unquoted, the target ends at the first whitespace.
    if (i < def.size() && (def[i] == '\'' || def[i] == '"' || def[i] == '`')) {
        const char quote = def[i++];
        const size_t end = def.find(quote, i);
        if (end == std::string::npos) {
            setError("the bar name has no closing quote");
            return false;
        }
        target = def.substr(i, end - i);
        i = end + 1;
    } else {
        while (i < def.size() && !std::isspace(static_cast<unsigned char>(def[i])))
            target += def[i++];
    }
    if (target.empty()) {
        setError("a definition names no bar");
        return false;
    }
    std::string barName = target;
    std::string varName;
    // Split at the first slash: "Main/speed" is bar Main, variable speed; with no slash the
    // definitions go to the bar itself.
    const size_t slash = target.find('/');
    if (slash != std::string::npos) {
        barName = target.substr(0, slash);
        varName = target.substr(slash + 1);
    }
    Bar* bar = findBar(barName);
    if (!bar) {
        setError("no bar named " + barName);
        return false;
    }
    Var* var = nullptr;
    if (!varName.empty()) {
        var = bar->findVar(varName);
        if (!var) {
            setError("bar " + barName + " has no variable named " + varName);
            return false;
        }
    }
    // Everything after the target, closing quote included in the skip, is the definition text.
    return applyDefinitions(*bar, var, def.substr(i));
}

// ---- values -------------------------------------------------------------------------

void BarRegistry::refresh(Var& var, double now) {
    if (var.separator)
        return;
    const size_t size = typeSize(var.type);
    // Size 0 means the type is unknown; lastRead is then left unchanged.
    if (size == 0)
        return;
    if (var.cache.size() < size)
        var.cache.resize(size, 0);
    var.lastRead = now;
    // CD-strings are read only through the get callback, which receives the address of cdString;
    // an address-backed CD-string is not copied.
    if (var.type == TW_TYPE_CDSTRING) {
        if (var.getCallback)
            var.getCallback(&var.cdString, var.clientData);
        return;
    }
    if (var.getCallback)
        var.getCallback(var.cache.data(), var.clientData);
    else if (var.address)
        std::memcpy(var.cache.data(), var.address, size);
}

bool BarRegistry::edit(Var& var, const void* value) {
    if (var.separator || var.readOnly || !value) {
        setError("variable " + var.name + " cannot be written");
        return false;
    }
    const size_t size = typeSize(var.type);
    // A set callback wins over the address; with neither, or for a CD-string by address, false
    // comes back without setting an error.
    if (var.setCallback)
        var.setCallback(value, var.clientData);
    else if (var.address && var.type != TW_TYPE_CDSTRING)
        std::memcpy(var.address, value, size);
    else
        return false;
    // The next draw shows the value as the owner now has it.
    var.lastRead = -1e30;
    return true;
}
