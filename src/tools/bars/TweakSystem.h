#pragma once

#include "core/base/String.h"
#include "core/object/Handle.h"
#include "core/object/Object.h"
#include "core/system/System.h"
#include "platform/devbar/DevBar.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/Variant.h"

#include <list>

// The watch bars: reflected properties of live objects shown on the
// developer bars and edited there. A watched property becomes one bar
// variable whose value is read and written through the object's reflected
// getter and setter, so the bar always shows the current value and an edit
// is an ordinary property write, marked for saving. Whole objects can be
// watched, with all their properties and, recursively, their children; each
// object gets a group of its own, nested in its parent's.
//
// Makes the bars "watch" (the default target) and "perf", the struct type
// "Vec4", and the global console commands "watch" and "watchObj". The level
// editor puts its own values and the selected object on bars of its own
// through watchValueOnBar / watchObjectOnBar.
class TweakSystem : public System {
    ENABLE_REFLECTOR_AND_DC(TweakSystem)
public:
    // One watched property. Its address is the bar variable's client data,
    // so records live in a list whose elements never move, and a record
    // stays as long as a variable refers to it.
    struct Tweakable {
        Handle<Object> obj;
        String propName;
        String varName;                  // empty when no variable was added
        TwBar* bar = nullptr;            // the bar asked for
        TwType valType = TW_TYPE_UNDEF;  // none when the value has no bar type
    };

    void systemStartup() override;
    // Deletes every bar (the editor's too), then ends the bars' library.
    void systemShutdown() override;
    // SystemSystem, GraphicsSystem2 (the bars are ready before they are made).
    DependencyList systemDependencies() override;

    // Watches one property on the watch bar.
    void watchValue(const Handle<Object>& obj, const String& propName);
    // The "watch" command: obj is a path from the current level.
    void watchValueCmd(const String& obj, const String& propName);
    // Removes the watch of obj's property and its variable from the bar it
    // is on; nothing when context does not resolve. perf is kept for
    // scripts that name the bar: a watch is always removed from its own.
    void removeWatch(const Handle<Object>& context, const Handle<Object>& obj, const String& propName,
                     bool perf = false);
    // The same with obj's parent as the context.
    void removeWatch(const Handle<Object>& obj, const String& propName);
    // Watches every property of the object and of all its descendants.
    void watchObject(const Handle<Object>& hObj);
    // The "watchObj" command: obj is a path from the current level.
    void watchObjectCmd(const String& obj);

    // Sets bar parameters from a definition string, for scripts placing and
    // unfolding the bars ("watch position='10 40' iconified=false");
    // false, with the reason logged, when the bars refuse it.
    bool defineBars(const String& definition);

    // The same on a bar of the caller's (null: the watch bar).
    void watchValueOnBar(const Handle<Object>& obj, const String& propName, TwBar* bar);
    void watchObjectOnBar(const Handle<Object>& hObj, TwBar* bar);
    // Removes every variable of the bar and forgets the watches it showed.
    void clearBar(TwBar* bar);

    // The bar callbacks; clientData is the Tweakable.
    static void getTwValue(void* value, void* clientData);
    static void setTwValue(const void* value, void* clientData);

    // The bar type of a value of that alternative; TW_TYPE_UNDEF for none.
    TwType barTypeOf(Variant::ValueType type) const;

    TwBar* getWatchBar() const { return watchBar; }
    TwBar* getPerfBar() const { return perfBar; }
    TwType getVec4Type() const { return vec4Type; }
    const std::list<Tweakable>& getTweakables() const { return tweakables; }

private:
    TweakSystem();
    void registerCommands();
    ~TweakSystem() override;

    TwBar* watchBar = nullptr;
    TwBar* perfBar = nullptr;
    std::list<Tweakable> tweakables;
    TwType vec4Type = TW_TYPE_UNDEF;
};
