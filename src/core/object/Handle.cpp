/*
 * Builds the text forms of handles: the single shared text that every Handle::toString returns,
 * and the detailed form naming the class record and the object.
 */
#include "core/object/Handle.h"

#include "core/object/Object.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/ReflectorPtr.h"

#include <string>

namespace object_detail {
const String& handleText() {
    // Never destroyed: handles may be printed from exit handlers.
    static const String* text = new String("<Handle>"_s);
    return *text;
}
}  // namespace object_detail

// Builds the text in a std::string and makes one String copy at the end.
String handleToStringHelper(const ReflectorPtr& typeRecord, const Object* obj) {
    std::string out = "Handle<";
    if (typeRecord)
        out += typeRecord->getName().toCString();
    else
        out += "<unknown>";
    out += ">(";
    if (obj)
        out += obj->toString().toCString();
    else
        out += "<invalid>";
    out += ")";
    return String::copyFrom(out);
}
