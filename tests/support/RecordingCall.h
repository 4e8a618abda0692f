#pragma once

// The tests' reflected function that records its calls: a handler, a
// trigger's or a widget's function, a script callback. Each call is kept as
// a Record:
//   SavedArguments          the arguments as they came;
//   std::vector<Variant>    each argument;
//   Handle<Object>          the first argument's object (invalid without one);
//   a message {type, args}  a delivered message: its type's text, then the
//                           sender's arguments (nothing kept for a call
//                           without arguments).
// Calls are kept in `sink` while a test points it at a list, otherwise in
// `calls`. `during` runs inside each call; the call answers an empty Variant
// with `result`. It is never deleted by its references: a test keeps it on
// its stack, a shared one lives as long as the program.

#include "support/FakeReflectedThing.h"

#include "core/object/Handle.h"
#include "core/object/Object.h"

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

template <class Record = SavedArguments>
class RecordingCall : public FakeReflectedThing {
public:
    explicit RecordingCall(String name_ = "recording"_s, size_t argCount_ = 0)
        : name(std::move(name_)), argCount(argCount_) {}

    mutable std::vector<Record> calls;
    std::vector<Record>* sink = nullptr;
    std::function<void()> during;
    ErrorCode result = ErrorCode(ErrorCode::SUCCESS);

    ReflectorPtr ptr() { return ReflectorPtr(this); }

    String toString() const override { return name; }
    String getName() const override { return name; }
    String getQualifiedName() const override { return name; }
    size_t getArgCount() const override { return argCount; }
    ErrorReturn<Variant> do_call(SavedArguments& args) const override {
        if (keeps(args))
            (sink ? *sink : calls).push_back(keep(args));
        if (during)
            during();
        return ErrorReturn<Variant>(Variant(), result);
    }

private:
    static bool keeps(SavedArguments& args) {
        if constexpr (isMessage)
            return args.getArgCount() > 0;
        return true;
    }
    static Record keep(SavedArguments& args) {
        if constexpr (std::is_same_v<Record, SavedArguments>) {
            return args;
        } else if constexpr (std::is_same_v<Record, std::vector<Variant>>) {
            std::vector<Variant> call;
            for (size_t i = 0; i < args.getArgCount(); ++i)
                call.push_back(args[i]);
            return call;
        } else if constexpr (std::is_same_v<Record, Handle<Object>>) {
            return args.getArgCount() > 0 ? args[0].get<Handle<Object>>().value : Handle<Object>();
        } else {
            Record m;
            m.type = args[0].get<ReflectorPtr>().value->toString().toCString();
            for (size_t i = 1; i < args.getArgCount(); ++i)
                m.args.push_back(args[i]);
            return m;
        }
    }
    static constexpr bool isMessage = !std::is_same_v<Record, SavedArguments> &&
                                      !std::is_same_v<Record, std::vector<Variant>> &&
                                      !std::is_same_v<Record, Handle<Object>>;

    void acquireRef() const override {}
    void releaseRef() const override {}

    String name;
    size_t argCount;
};
