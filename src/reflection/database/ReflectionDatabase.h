#pragma once

// What the generated reflection tables include first (they are written by
// cmake/reflection/generate_reflection.py into the build directory; see the
// layout notes in DoxyElement.h). Nothing else should need this header.

#include "core/object/Handle.h"
#include "reflection/database/AutoReflector.h"
#include "reflection/database/DoxyElement.h"
#include "reflection/runtime/ARInvokers.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/Enum.h"
#include "reflection/runtime/IReflectedThing.h"

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>

namespace object_detail {

template <class T, class = void>
struct IsComplete : std::false_type {};
template <class T>
struct IsComplete<T, std::void_t<decltype(sizeof(T))>> : std::true_type {};

// A Handle<X> parameter is checked against X's class when converted, which
// needs X complete. A class that is only declared (its subsystem is not
// built yet) leaves the member without an invoker until it is.
template <class P>
struct HandleTargetComplete : std::true_type {};
template <class X>
struct HandleTargetComplete<Handle<X>> : IsComplete<X> {};

template <class Tuple>
struct ParamsUsable;
template <class... A>
struct ParamsUsable<std::tuple<A...>> {
    static constexpr bool value = (HandleTargetComplete<std::remove_cvref_t<A>>::value && ...);
};

}  // namespace object_detail

namespace kv_reflection {

// The invoker of M for a generated link table, or null when M's types do
// not convert. `DocumentedArgs` is the argument count the record carries
// (parameters, plus the receiver of a non-static member); a disagreement
// means the documentation was misread, and stops the build.
template <auto M, size_t DocumentedArgs>
constexpr ARInvokers::function_invoker_type invoker() {
    using Traits = object_detail::FnTraits<decltype(M)>;
    if constexpr (!Traits::supported) {
        return nullptr;
    } else {
        static_assert(Traits::paramCount == DocumentedArgs,
                      "reflection: the record's argument count differs from the declaration's");
        if constexpr (!object_detail::ParamsUsable<typename Traits::Args>::value)
            return nullptr;
        else
            return ARInvokers::invoker_or_null<M>();
    }
}

}  // namespace kv_reflection
