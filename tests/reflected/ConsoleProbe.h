#pragma once

// An engine object whose members serve as console commands in the console
// tests: what each call received, converted by the member's invoker.

#include "core/base/ErrorCode.h"
#include "core/base/String.h"
#include "core/object/Object.h"
#include "reflection/runtime/EnableReflector.h"

#include <cstdint>
#include <string>
#include <vector>

class ConsoleProbe : public Object {
    ENABLE_REFLECTOR_AND_DC(ConsoleProbe)
public:
    ConsoleProbe() = default;

    void takeAll(int32_t n, float f, bool b, String s) {
        calls.push_back("takeAll " + std::to_string(n) + " " + std::to_string(f) + " " + (b ? "true" : "false") + " [" +
                        std::string(s.view()) + "]");
    }
    void takeNothing() { calls.push_back("takeNothing"); }
    void takeText(const String& s) { calls.push_back("takeText [" + std::string(s.view()) + "]"); }
    ErrorCode refuse() {
        calls.push_back("refuse");
        return ErrorCode::NOT_CALLABLE;
    }

    std::vector<std::string> calls;
};
