#pragma once

#include "game/menus/ButtonComponent.h"
#include "reflection/runtime/EnableReflector.h"

// A horizontal slider (key "button", so menus treat it as one of their
// buttons): the entity's "graphics2" quad is the track, its "transform" the
// value range (0.5 at position x, changing by 1 over a pointer travel of
// scale x), and the child "ActiveSlider" (a "graphics2" quad and a
// "transform") the fill, whose width follows the value every frame.
//
// A press over the track takes the value at once and starts dragging; every
// "MousePos" while dragging takes it again, wherever the pointer is; any
// release ends the drag. Each time the value is taken, "Slider Percentage: %f"
// is logged and the function is called with the slider's handle.
class SliderComponent : public ButtonComponent {
    ENABLE_REFLECTOR_AND_DC(SliderComponent)
public:
    // Places and sizes the fill: at the slider's own window place, its width
    // the track's times the value, its height the track's, its depth where
    // the scripts put it. Nothing when the fill or a transform is missing.
    void doFrame() override;
    void handleMouseMessage(const ReflectorPtr& messageType, unsigned button, float x, float y) override;
    void handleMousePosition(const ReflectorPtr& messageType, bool down, float x, float y) override;
    // Shows or hides the track and the fill; switches the slider on or off.
    void setVisible(bool vis) override;

    // percentage = (xPos - position.x) / scale.x + 0.5, clamped to 0..1, then
    // the function is called (also without a transform, which leaves the
    // value as it was; so does a track of no width at its own position).
    void calculatePercentage(float xPos);
    float getPercentage() const { return percentage; }
    // Stores percent clamped to 0..1; calls no function.
    void setPercentage(float percent);

protected:
    SliderComponent();
    ~SliderComponent() override;

private:
    float percentage;
};
