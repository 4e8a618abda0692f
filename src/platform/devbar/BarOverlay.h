#pragma once

#include "platform/devbar/BarGroupTree.h"
#include "platform/devbar/BarRegistry.h"

#include <vector>

// Draws the developer bars on the frame and takes the window events meant
// for them: the one place that knows the immediate-mode UI library and its
// graphics back end. Single instance, main thread only.
class BarOverlay {
public:
    static BarOverlay& instance();

    void init();
    void shutdown();
    void setDisplaySize(int width, int height);
    // Draws every visible bar of the registry into the render target bound
    // now, refreshing the values of the variables it shows. Without a
    // graphics context the frame is laid out and nothing is drawn.
    void draw();
    // The graphics context is going away: its drawing objects are released
    // now; the next draw sets up on the context current then.
    void releaseGraphics();
    // True when a bar took the event (the platform's native event record).
    bool handleEvent(const void* nativeEvent);

private:
    BarOverlay() = default;
    struct State;
    void drawBar(BarRegistry::Bar& bar, int index, double now);
    void drawNode(BarRegistry::Bar& bar, const std::vector<BarGroupTree::Node>& tree, int node, double now);
    void drawVar(BarRegistry::Bar& bar, BarRegistry::Var& var, double now);
    void drawCustom(BarRegistry::Var& var, const char* label);
    State* state = nullptr;
};
