/*
 * Constructs property descriptions and formats them, e.g. name "speed" gives "<property speed>".
 */
#include "reflection/runtime/PropertyDesc.h"

#include <string>

PropertyDesc::PropertyDesc(const String& name, const ReflectorPtr& getter, const ReflectorPtr& setter)
    : name(name), setter(setter), getter(getter) {}

String PropertyDesc::toString() const {
    std::string text = "<property ";
    text.append(name.begin(), name.end());
    text += '>';
    return String::copyFrom(text);
}
