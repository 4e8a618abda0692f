/*
 * Builds one bar's nested group tree as a flat vector of nodes. It walks the variables in order
 * and hangs each one under its chain of groups. A group's node is made the first time a shown
 * variable needs it, so each group appears once, under the parent found on that first walk.
 */
#include "platform/devbar/BarGroupTree.h"

#include <map>
#include <utility>

std::vector<BarGroupTree::Node> BarGroupTree::build(BarRegistry::Bar& bar) {
    std::vector<Node> nodes(1);
    std::map<std::string, int> nodeOf;
    for (size_t i = 0; i < bar.vars.size(); ++i) {
        const BarRegistry::Var& v = *bar.vars[i];
        if (v.removed || !v.visible)
            continue;
        std::vector<const BarRegistry::Group*> chain;  // innermost first
        std::string at = v.group;
        // The walk stops after one more step than the bar has groups, so a chain of parents that
        // loops still ends. An unknown name also ends the chain there, so the variable or group
        // sits one level higher, at worst on the bar itself.
        while (!at.empty() && chain.size() <= bar.groups.size()) {
            const BarRegistry::Group* g = bar.findGroup(at);
            if (!g)
                break;
            chain.push_back(g);
            at = g->parent;
        }
        int parent = 0;
        // The chain is walked outermost first, so each missing group is made under the node just
        // above it.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            auto found = nodeOf.find((*it)->name);
            if (found == nodeOf.end()) {
                Node n;
                n.name = (*it)->name;
                n.label = (*it)->label.empty() ? (*it)->name : (*it)->label;
                n.opened = (*it)->opened;
                nodes.push_back(std::move(n));
                const int index = static_cast<int>(nodes.size() - 1);
                // A group item leaves var at 0, unused; drawing tells items apart only by child.
                nodes[parent].items.push_back(Node::Item{0, index});
                found = nodeOf.emplace((*it)->name, index).first;
            }
            parent = found->second;
        }
        nodes[parent].items.push_back(Node::Item{i, -1});
    }
    return nodes;
}
