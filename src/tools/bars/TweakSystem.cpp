/*
 * Puts reflected object properties on two AntTweakBar bars, "watch" and "perf", and lets the bars
 * read and write them through static callbacks. Each watched property gets a Tweakable record, and
 * the record's address becomes the client data of the bar variable. A record must therefore stay
 * in place while its variable exists, and the variable leaves its bar before the record is erased.
 * The callbacks reach the live system through a file-level pointer that is set at startup and
 * cleared at shutdown or destruction. Console commands resolve object paths from the current level
 * and feed the same watch functions.
 */
#include "tools/bars/TweakSystem.h"

#include "core/base/Check.h"
#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/level/Coordinator.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector.h"
#include "core/system/GameLoopSystem.h"
#include "core/system/SystemSystem.h"
#include "reflection/runtime/IReflectedThing.h"
#include "render/device/GraphicsSystem2.h"
#include "tools/console/ConsoleSystem.h"

#include <cstddef>

namespace {

// The running system, for the static bar callbacks.
TweakSystem* running = nullptr;

// The handle id narrowed to 32 bits, the form used in variable and group names.
int32_t idOf(const Handle<Object>& h) {
    return static_cast<int32_t>(h.getId());
}

// A bar variable name for each object and property: object 7 and "speed" give "var_7_speed".
// Removal rebuilds the same name to find the variable.
String varNameOf(const Handle<Object>& obj, const String& propName) {
    return formatText("var_%i_%s", idOf(obj), propName);
}

// The object a command's path names, from the current level.
Handle<Object> resolveFromLevel(const String& path) {
    // Stays empty when no game loop exists; getObjectByPath then receives that empty root.
    Handle<Object> level;
    if (GameLoopSystem* loop = getSystemDeref<GameLoopSystem>())
        level = unchecked_handle_cast<Object>(loop->getCurrentlyActiveCoordinator());
    return getObjectByPath(path, level);
}

}  // namespace

TweakSystem::TweakSystem() = default;

TweakSystem::~TweakSystem() {
    // Cleared only when it still names this system, so a newer instance stays hooked up.
    if (running == this)
        running = nullptr;
}

System::DependencyList TweakSystem::systemDependencies() {
    return DependencyList{ReflectorPtr(SystemSystem::staticType), ReflectorPtr(GraphicsSystem2::staticType)};
}

void TweakSystem::systemStartup() {
    // Set before any bar exists, because the bar callbacks dereference it for type checks.
    running = this;
    TwInit();  // normally done by the graphics device already
    registerCommands();
    // Both bars start folded and read their values on every draw.
    const float everyFrame = 0.0f;
    watchBar = TwNewBar("watch");
    TwSetParam(watchBar, nullptr, "iconified", TW_PARAM_CSTRING, 1, "true");
    TwSetParam(watchBar, nullptr, "refresh", TW_PARAM_FLOAT, 1, &everyFrame);
    perfBar = TwNewBar("perf");
    TwSetParam(perfBar, nullptr, "iconified", TW_PARAM_CSTRING, 1, "true");
    TwSetParam(perfBar, nullptr, "refresh", TW_PARAM_FLOAT, 1, &everyFrame);
    // Offsets 0, 4, 8 and 12 with a size of 16 describe four packed floats, the layout the
    // callbacks read and write as out[0..3].
    const TwStructMember members[] = {{"x", TW_TYPE_FLOAT, 0, ""},
                                      {"y", TW_TYPE_FLOAT, 4, ""},
                                      {"z", TW_TYPE_FLOAT, 8, ""},
                                      {"w", TW_TYPE_FLOAT, 12, ""}};
    // vecType is known only after this call, so barTypeOf reports a Vec4 type only after startup.
    vec4Type = TwDefineStruct("Vec4", members, 4, 16, nullptr, nullptr);
}

void TweakSystem::systemShutdown() {
    // Every bar goes, the editor's too, before the records they point at.
    TwDeleteAllBars();
    TwTerminate();
    tweakables.clear();
    // Null bars make a later clearBar do nothing.
    watchBar = nullptr;
    perfBar = nullptr;
    if (running == this)
        running = nullptr;
}

void TweakSystem::registerCommands() {
    ConsoleSystem* console = getSystemDeref<ConsoleSystem>();
    // Without a console there are no commands; the watch functions still work when called
    // directly.
    if (!console)
        return;
    // The strings given to bind match the method names watchValueCmd and watchObjectCmd, so the
    // two must change together.
    console->addCommand(ConsoleCommand("watch"_s, "'object' 'property'"_s,
                                       "Adds properties to AntTweakBar watch bar."_s, bind("watchValueCmd"_s)));
    console->addCommand(ConsoleCommand("watchObj"_s, "'object'"_s, "Adds object to AntTweakBar watch bar."_s,
                                       bind("watchObjectCmd"_s)));
}

// Maps a property's variant type to the bar type of its variable; TW_TYPE_UNDEF means the property
// cannot be shown. getTwValue compares this result with the stored type before it writes anything.
TwType TweakSystem::barTypeOf(Variant::ValueType type) const {
    switch (type) {
        case Variant::VT_INT64:
            // 64 bits on the bar as in the property: a 32-bit field would
            // show a truncated value and write it back on the first edit.
            return TW_TYPE_INT64;
        case Variant::VT_BOOL:
            return TW_TYPE_BOOLCPP;
        case Variant::VT_FLOAT:
            return TW_TYPE_FLOAT;
        case Variant::VT_STRING:
            return TW_TYPE_CDSTRING;
        case Variant::VT_VECTOR:
            return vec4Type;
        case Variant::VT_QUATERNION:
            return TW_TYPE_QUAT4F;
        default:
            return TW_TYPE_UNDEF;
    }
}

// ---- watching -------------------------------------------------------------------------

void TweakSystem::watchValue(const Handle<Object>& obj, const String& propName) {
    watchValueOnBar(obj, propName, nullptr);
}

void TweakSystem::watchValueCmd(const String& obj, const String& propName) {
    watchValueOnBar(resolveFromLevel(obj), propName, nullptr);
}

void TweakSystem::watchObject(const Handle<Object>& hObj) {
    watchObjectOnBar(hObj, nullptr);
}

void TweakSystem::watchObjectCmd(const String& obj) {
    watchObjectOnBar(resolveFromLevel(obj), nullptr);
}

void TweakSystem::watchValueOnBar(const Handle<Object>& obj, const String& propName, TwBar* bar) {
    // A null bar means the watch bar, which is how all the public watch calls reach it.
    if (!bar)
        bar = watchBar;
    Object* o = obj.lookup().get();
    KV_CHECK_LOG(o, Logger_::I_WARNING, , "Unable to watch value: Invalid object handle.");
    KV_LOG(Logger_::I_INFO, formatText("watching property %s of object %s.", propName, o->toString()));
    // The value is read here only to learn its type, and a property without a getter gets no
    // record.
    const ErrorReturn<Variant> value = o->getPropertyValue(propName);
    KV_CHECK_LOG(value.code.succeeded(), Logger_::I_WARNING, ,
                 "Unable to watch value: No getter found for property %s.", propName);
    // Pushed before the type check, so an unsupported property still leaves a record with
    // TW_TYPE_UNDEF and no variable. removeWatch later erases such a record without asking any
    // bar.
    tweakables.push_back(Tweakable{obj, propName, String(), bar, TW_TYPE_UNDEF});
    // The stored element, not a copy: its address is the client data handed to the bar below.
    Tweakable& record = tweakables.back();
    record.valType = barTypeOf(value.value.getType());
    if (record.valType == TW_TYPE_UNDEF)
        return;

    const String varName = varNameOf(obj, propName);
    const String groupName = formatText("obj_%i", idOf(obj));
    // Groups nest by parent id, so the bar mirrors the object tree. Property "speed" of object 7
    // under object 3 becomes var_7_speed in group obj_7, and obj_7 sits in obj_3.
    const String parentGroup = formatText("obj_%i", idOf(o->getParent()));
    const ReflectorPtr type = o->getType();
    // The group reads "name {TypeName}", with empty braces when the object has no reflected type.
    const String groupLabel = formatText("%s {%s}", o->getName(), (type ? type->getName().toCString() : ""));
    if (!TwAddVarCB(bar, varName.toCString(), record.valType, setTwValue, getTwValue, &record, nullptr)) {
        // Refused (the same property already on that bar, or no such bar):
        // the record keeps no variable, so removing it touches nothing.
        KV_LOG(Logger_::I_WARNING,
               formatText("The bar refused the variable %s: %s", varName, (TwGetLastError() ? TwGetLastError() : "")));
        return;
    }
    // Set only after the bar accepted the variable; an empty name is what removeWatch reads as
    // "not on any bar".
    record.varName = varName;
    TwSetParam(bar, varName.toCString(), "label", TW_PARAM_CSTRING, 1, propName.toCString());
    TwSetParam(bar, varName.toCString(), "group", TW_PARAM_CSTRING, 1, groupName.toCString());
    TwSetParam(bar, groupName.toCString(), "label", TW_PARAM_CSTRING, 1, groupLabel.toCString());
    TwSetParam(bar, groupName.toCString(), "group", TW_PARAM_CSTRING, 1, parentGroup.toCString());
    // Floats step by 0.02 per click. A Vec4 variable has no step of its own, so each member,
    // addressed as "var_7_pos.x" and so on, gets the step.
    const float step = 0.02f;
    if (record.valType == TW_TYPE_FLOAT) {
        TwSetParam(bar, varName.toCString(), "step", TW_PARAM_FLOAT, 1, &step);
    } else if (record.valType == vec4Type) {
        for (const char* member : {".x", ".y", ".z", ".w"}) {
            const std::string name = std::string(varName.toCString()) + member;
            TwSetParam(bar, name.c_str(), "step", TW_PARAM_FLOAT, 1, &step);
        }
    }
}

void TweakSystem::watchObjectOnBar(const Handle<Object>& hObj, TwBar* bar) {
    // A null handle ends the call with a warning.
    Object* o = hObj.lookup().get();
    KV_CHECK_LOG(o, Logger_::I_WARNING, , "Unable to watch object: invalid handle.");
    // Every reflected property is passed on; watchValueOnBar skips the ones without a getter or a
    // bar type.
    if (const ReflectorPtr type = o->getType())
        for (const PropertyDesc& property : type->getPropertyList())
            watchValueOnBar(hObj, property.getName(), bar);
    // A copy: watching runs getters, which may change the tree.
    const Object::ChildList children = o->getChildren();
    // Recurses depth-first onto the same bar, so a whole subtree lands under nested groups.
    for (const auto& child : children)
        watchObjectOnBar(child, bar);
}

bool TweakSystem::defineBars(const String& definition) {
    // Hands the definition string to the bar library unchanged; a refusal returns false with the
    // library's last error logged.
    if (TwDefine(definition.toCString()))
        return true;
    KV_LOG(Logger_::I_WARNING, formatText("The bar definition \"%s\" was refused: %s", definition,
                                          (TwGetLastError() ? TwGetLastError() : "")));
    return false;
}

// ---- removing -------------------------------------------------------------------------

void TweakSystem::removeWatch(const Handle<Object>& context, const Handle<Object>& obj, const String& propName,
                              bool perf) {
    // A dead context ends the call silently, before the object is even checked.
    if (!context.lookup())
        return;
    Object* o = obj.lookup().get();
    KV_CHECK_LOG(o, Logger_::I_WARNING, , "Unable to remove watch: Invalid object handle.");
    // Read only to learn the property's current type, which decides below whether a variable can
    // exist.
    const ErrorReturn<Variant> value = o->getPropertyValue(propName);
    KV_CHECK_LOG(value.code.succeeded(), Logger_::I_WARNING, ,
                 "Unable to watch value: No getter found for property %s. %s.", propName, value.code.toString());
    // The watch on the bar the caller names comes first; otherwise the
    // first of any bar. Its variable leaves the bar it is really on before
    // the record (its client data) is released.
    TwBar* named = perf ? perfBar : watchBar;
    // Records match by object id and property name, whatever bar they are on.
    auto match = [&](const Tweakable& t) { return t.obj.getId() == obj.getId() && t.propName == propName; };
    auto found = tweakables.end();
    // The named bar wins. With records on perf and then watch, and the watch bar named, perf is
    // taken first and then replaced, because the watch record is on the named bar and the perf one
    // is not.
    for (auto it = tweakables.begin(); it != tweakables.end(); ++it)
        if (match(*it) && (found == tweakables.end() || (it->bar == named && found->bar != named)))
            found = it;
    // Judged by the property's current type: such a record has no variable, so only the record
    // goes.
    if (barTypeOf(value.value.getType()) == TW_TYPE_UNDEF) {
        if (found != tweakables.end())
            tweakables.erase(found);
        return;
    }
    if (found == tweakables.end()) {
        // Never watched: the bar is asked all the same, and refuses.
        TwRemoveVar(named, varNameOf(obj, propName).toCString());
        return;
    }
    // An empty varName marks a variable the bar refused, so no bar is touched for it.
    if (!found->varName.empty())
        TwRemoveVar(found->bar, found->varName.toCString());
    tweakables.erase(found);
}

// The object's parent serves as the context, so an object without a live parent removes nothing;
// the watch bar is preferred.
void TweakSystem::removeWatch(const Handle<Object>& obj, const String& propName) {
    Object* o = obj.lookup().get();
    KV_CHECK_LOG(o, Logger_::I_WARNING, , "Unable to remove watch: Invalid object handle.");
    removeWatch(o->getParent(), obj, propName, false);
}

void TweakSystem::clearBar(TwBar* bar) {
    // Clearing a null bar does nothing, including after shutdown.
    if (!bar)
        return;
    // Variables leave first and records second, so no variable ever outlives its client data.
    TwRemoveAllVars(bar);
    tweakables.remove_if([&](const Tweakable& t) { return t.bar == bar; });
}

// ---- bar callbacks --------------------------------------------------------------------

void TweakSystem::getTwValue(void* value, void* clientData) {
    // Called by the bar on each draw to fill `value` in the layout of t.valType. A dead object, a
    // stopped system, a failed getter or a changed type leaves `value` untouched.
    const Tweakable& t = *static_cast<const Tweakable*>(clientData);
    Object* o = t.obj.lookup().get();
    if (!o || !running)
        return;
    const ErrorReturn<Variant> read = o->getPropertyValue(t.propName);
    if (!read.code.succeeded())
        return;
    const Variant& v = read.value;
    if (running->barTypeOf(v.getType()) != t.valType)
        return;
    switch (t.valType) {
        case TW_TYPE_INT64:
            *static_cast<int64_t*>(value) = v.get<int64_t>().value;
            break;
        case TW_TYPE_INT32:
            *static_cast<int32_t*>(value) = static_cast<int32_t>(v.get<int64_t>().value);
            break;
        case TW_TYPE_BOOLCPP:
            *static_cast<bool*>(value) = v.get<bool>().value;
            break;
        case TW_TYPE_FLOAT:
            *static_cast<float*>(value) = static_cast<float>(v.get<double>().value);
            break;
        case TW_TYPE_QUAT4F: {
            const Quaternion q = v.get<Quaternion>().value;
            float* out = static_cast<float*>(value);
            // The bar's quaternion puts the vector part first and the scalar last; setTwValue
            // reads the same order back.
            out[0] = q.i;
            out[1] = q.j;
            out[2] = q.k;
            out[3] = q.r;
            break;
        }
        case TW_TYPE_CDSTRING:
            // The text is copied into storage the library owns, so the variant's buffer need not
            // outlive this call.
            TwCopyCDStringToLibrary(static_cast<char**>(value), v.get<String>().value.toCString());
            break;
        default:
            // vecType is a runtime value, so it cannot be a case label and is compared here
            // instead.
            if (t.valType == running->vec4Type) {
                const Vec4 p = v.get<Vec4>().value;
                float* out = static_cast<float*>(value);
                out[0] = p.x;
                out[1] = p.y;
                out[2] = p.z;
                out[3] = p.w;
            }
            break;
    }
}

void TweakSystem::setTwValue(const void* value, void* clientData) {
    // Called when the user edits a variable. It builds a variant in the form getTwValue reads,
    // then writes it through the object's setter.
    const Tweakable& t = *static_cast<const Tweakable*>(clientData);
    Variant v;
    switch (t.valType) {
        case TW_TYPE_BOOLCPP:
            v = *static_cast<const bool*>(value);
            break;
        case TW_TYPE_INT32:
            v = static_cast<int64_t>(*static_cast<const int32_t*>(value));
            break;
        case TW_TYPE_INT64:
            v = *static_cast<const int64_t*>(value);
            break;
        case TW_TYPE_FLOAT:
            // Widened to double, the form float properties are read back in.
            v = static_cast<double>(*static_cast<const float*>(value));
            break;
        case TW_TYPE_CDSTRING: {
            const char* text = *static_cast<const char* const*>(value);
            // A null string from the bar becomes an empty string.
            v = String::copyFrom(text ? text : "");
            break;
        }
        case TW_TYPE_QUAT4F: {
            const float* in = static_cast<const float*>(value);
            Quaternion q;
            // The reverse of getTwValue's order: the bar's fourth float is the scalar part.
            q.r = in[3];
            q.i = in[0];
            q.j = in[1];
            q.k = in[2];
            v = q;
            break;
        }
        default:
            // vecType lives on the running system, so that system must exist before the type can
            // be compared.
            if (running && t.valType == running->vec4Type) {
                const float* in = static_cast<const float*>(value);
                v = Vec4(in[0], in[1], in[2], in[3]);
            }
            break;
    }
    Object* o = t.obj.lookup().get();
    // An object destroyed while its variable was still on a bar is simply skipped.
    if (!o)
        return;
    const ErrorCode written = o->setPropertyValue(t.propName, v, true);
    // A refused write is logged with the object's name, the property and the setter's error.
    if (!written.succeeded())
        KV_LOG(Logger_::I_WARNING,
               formatText("setPropertyValue on %s:%s failed. %s", o->getName(), t.propName, written.toString()));
}
