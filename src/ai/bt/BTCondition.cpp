/*
 * Implements the condition leaf: run asks the plain function, or else the script callable, and
 * lets a success go on to the first child; clone copies the same source and the children.
 */
#include "ai/bt/BTCondition.h"

#include "core/base/Assertions.h"
#include "core/base/Check.h"
#include "core/level/Entity.h"
#include "reflection/runtime/IReflectedThing.h"

BTCondition::BTCondition() : conditionFunc(nullptr) {}

BTCondition::~BTCondition() = default;

StatusCode BTCondition::run() {
    int64_t s = SC_Failure;
    if (conditionFunc) {
        // When both a function and a callable are set, the function is always the one asked.
        s = conditionFunc(unchecked_handle_cast<Entity>(getParent()));
    } else if (reflectorPtr) {
        ErrorReturn<Variant> result = reflectorPtr->call(getParent());
        KV_CHECK_ERROR(result.code.succeeded(), SC_Failure, "ReflectorPtr call failed!");
        ErrorReturn<ReflectorPtr> status = result.value.get<ReflectorPtr>();
        KV_CHECK_ERROR(status.code.succeeded() && status.value, SC_Failure, "Unexpected ReflectorPtr return value!");
        s = static_cast<int64_t>(status.value->getEnumValue());
    } else {
        // Nothing to ask: the condition does not hold.
        return SC_Failure;
    }
    if (s == SC_Failure)
        return SC_Failure;
    // A success with children answers whatever runChild returns for the first child, so a child
    // that is still running makes the condition itself answer that child's status.
    if (s == SC_Success && !children.empty()) {
        BTTask* child = firstChild();
        // Entries can be present while the first child no longer resolves; that case answers
        // SC_InvalidHandle.
        if (!child)
            return SC_InvalidHandle;
        return runChild(*child);
    }
    switch (s) {
        case SC_Success:
        case SC_NeedMoreTime:
        case SC_Undefined:
        case SC_InvalidHandle:
            return static_cast<StatusCode>(s);
        default:
            // A value outside the five known codes becomes SC_Undefined.
            return SC_Undefined;
    }
}

void BTCondition::setConditionFunc(BTConditionFn fn) {
    conditionFunc = fn;
}

void BTCondition::setReflectorPtr(ReflectorPtr rPtr) {
    reflectorPtr = rPtr;
}

ErrorReturn<Handle<BTTask>> BTCondition::clone() {
    Handle<BTCondition> h;
    BTCondition* copy = makeNode(h);
    if (copy) {
        // Only one source is copied, with the function taking precedence as it does in run.
        if (conditionFunc)
            copy->setConditionFunc(conditionFunc);
        else if (reflectorPtr)
            copy->setReflectorPtr(reflectorPtr);
    }
    // Because of the short-circuit, cloneChildrenInto is never called with a null copy, and a
    // failed child clone makes the result report failure.
    return cloneResult(copy, copy && cloneChildrenInto(*copy));
}
