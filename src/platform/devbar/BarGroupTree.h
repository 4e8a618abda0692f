#pragma once

#include "platform/devbar/BarRegistry.h"

#include <string>
#include <vector>

// A bar's variables sorted into its nested groups, as one frame draws them:
// node 0 is the bar itself; each node lists its variables and sub-groups in
// the order they first appear on the bar. Removed and hidden variables are
// left out, and so is a group with nothing to show.
class BarGroupTree {
public:
    struct Node {
        std::string name;
        std::string label;
        bool opened = true;
        struct Item {
            size_t var = 0;  // index into the bar's variables
            int child = -1;  // or a sub-group's node
        };
        std::vector<Item> items;
    };

    static std::vector<Node> build(BarRegistry::Bar& bar);
};
