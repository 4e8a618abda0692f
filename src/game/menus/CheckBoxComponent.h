#pragma once

#include "core/base/String.h"
#include "game/menus/ButtonComponent.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/PythonObject.h"

#include <vector>

// A check box: a button that flips `checked` on every press over it (not on
// the release; it never becomes CLICKED), shows picture 0 of its image list
// while unchecked and picture 1 while checked, and calls its function after
// each flip.
class CheckBoxComponent : public ButtonComponent {
    ENABLE_REFLECTOR_AND_DC(CheckBoxComponent)
public:
    // The button's load step, then shows the picture of the current value.
    void onLoadComplete() override;
    // Press handling: "MouseDownMessage" while HOVERED flips the value and
    // calls the function; everything else is ignored.
    void handleMouseMessage(const ReflectorPtr& messageType, unsigned button, float x, float y) override;

    // Stores the value and gives the quad its picture; a list without that
    // picture leaves the quad as it is.
    void setChecked(bool check);
    bool getChecked() const { return checked; }
    // Append texture names; the names already listed stay in front.
    void addImage(const String& image) { imageList.push_back(image); }
    void setImageList(const PythonObject& images);
    const std::vector<String>& getImageList() const { return imageList; }

protected:
    CheckBoxComponent();
    ~CheckBoxComponent() override;

private:
    bool checked;
    std::vector<String> imageList;
};
