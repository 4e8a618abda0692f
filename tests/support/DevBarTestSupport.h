#pragma once

// Looking into a dev bar's description from tests.

#include "platform/devbar/DevBar.h"

#include <gtest/gtest.h>

#include <string>

namespace devbartest {

// The bar's description; a refused handle fails the test and gives an empty one.
inline devbar::BarInfo describe(TwBar* bar) {
    devbar::BarInfo out;
    EXPECT_TRUE(devbar::describeBar(bar, out));
    return out;
}

// The entry of that name on the bar, or null.
inline const devbar::EntryInfo* entry(const devbar::BarInfo& bar, const std::string& name) {
    for (const auto& e : bar.entries)
        if (e.name == name)
            return &e;
    return nullptr;
}

// The group of that name on the bar, or null.
inline const devbar::GroupInfo* group(const devbar::BarInfo& bar, const std::string& name) {
    for (const auto& g : bar.groups)
        if (g.name == name)
            return &g;
    return nullptr;
}

}  // namespace devbartest
