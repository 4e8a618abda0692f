#include "physics/bodies/StepPlan.h"

#include <algorithm>
#include <cmath>

namespace {

// A frame that is a step long, but for the rounding of its ticks into
// seconds, is one step.
constexpr double kRounding = 1e-9;

}  // namespace

bool StepPlan::steppable(Seconds frameTime) {
    return frameTime >= 0.0 && std::isfinite(frameTime);
}

StepPlan StepPlan::forFrame(Seconds frameTime, float speed, float push) {
    StepPlan plan;
    if (!steppable(frameTime)) {
        plan.count = 0;
        return plan;
    }
    if (frameTime == 0.0)
        return plan;
    plan.simulated = std::min(frameTime, kLongestFrame);
    // A body's speed never exceeds its speed at the start plus what its push
    // adds over the frame (damping only slows it), so that bounds the way
    // it covers.
    const double travel = (double(speed) + double(push) * plan.simulated) * plan.simulated;
    double count = std::ceil(plan.simulated / kLongestStep - kRounding);
    if (travel > 0.0)
        count = std::max(count, std::ceil(travel / kLongestTravel - kRounding));
    plan.count = count >= kMostSteps ? kMostSteps : std::max(1, static_cast<int>(count));
    plan.step = plan.simulated / plan.count;
    return plan;
}
