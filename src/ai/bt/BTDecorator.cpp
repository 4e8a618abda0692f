#include "ai/bt/BTDecorator.h"

BTDecorator::BTDecorator() = default;

BTDecorator::~BTDecorator() = default;

Handle<BTTask> BTDecorator::addChild(Handle<BTTask> child) {
    if (children.empty())
        children.push_back(child);
    return child;
}

void BTDecorator::terminate() {
    if (BTTask* child = firstChild())
        terminateChild(*child);
}

BTTask* BTDecorator::resolveChild(StatusCode& early) const {
    if (children.empty()) {
        early = SC_Undefined;
        return nullptr;
    }
    BTTask* child = resolve(children.front());
    if (!child)
        early = SC_InvalidHandle;
    return child;
}
