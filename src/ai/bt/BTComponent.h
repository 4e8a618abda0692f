#pragma once

#include "ai/bt/BTSubtreeLookup.h"
#include "ai/bt/BTTask.h"
#include "core/base/String.h"
#include "core/level/SimpleComponent.h"
#include "reflection/runtime/PythonObject.h"

#include <unordered_map>

// An entity's behaviours (component key "behaviors"): its own copies of
// named trees of the tree library, of which the active one runs once per
// frame. The level script names the behaviours and the default one; the
// default becomes active when loading completes, and setBehavior (from
// ActGoToBehavior or a script) switches, taking effect at the next frame.
//
// The copies are bound to the entity (every node a child object of it), so
// they die with it. Every failure (an unknown name, no library, a tree that
// no longer resolves) leaves the component as it was, silently.
class BTComponent : public SimpleComponent {
    ENABLE_REFLECTOR_AND_DC(BTComponent)
public:
    typedef std::unordered_map<String, Handle<BTTask>> BTMap;
    typedef BTMap::iterator BTMapIt;

    // Runs the active tree once; its status is not looked at.
    void doFrame() override;
    // Makes `behaviorName` active when the entity has it: the tree that was
    // active is terminated first (when it still resolves), so it starts over
    // when it is made active again.
    void setBehavior(String behaviorName);
    // Adds a copy of the library's tree of that name, unless the name is
    // present already or the library has no such tree.
    void addBehavior(String behaviorName);
    // Activates the default behaviour.
    void onLoadComplete() override;
    // addBehavior for each name of a Python sequence; an item that is not a
    // str raises to the script (the items before it are added).
    void setBehaviors(PythonObject behaviorList);
    void setDefaultBehavior(String behavior);

    String getActiveBehavior() const { return activeBehavior; }
    String getDefaultBehavior() const { return defaultBehavior; }
    // The root of the entity's copy of that behaviour, or invalid.
    Handle<BTTask> getBehaviorTree(const String& name) const;
    const BTMap& getBehaviorMap() const { return behaviors; }

protected:
    BTComponent();
    ~BTComponent() override;

private:
    BTMap behaviors;
    String activeBehavior;
    String defaultBehavior;
};
