#include "core/message/BranchPostOffice.h"

#include "core/object/FrameInProgressScope.h"

BranchPostOffice::BranchPostOffice() = default;

BranchPostOffice::~BranchPostOffice() = default;

void BranchPostOffice::registerMessageHandler(ReflectorPtr messageType, ReflectorPtr handler) {
    core_detail::registerHandler(listeners, messageType, handler, "BranchPostOffice");
}

bool BranchPostOffice::submitMessage(const ReflectorPtr& messageType, const SavedArguments& sa) {
    if (!core_detail::checkSendFits(messageType, sa, "BranchPostOffice"))
        return false;
    // This component must outlive the delivery over its own table, even if a
    // handler murders the level and asks for a cremation.
    FrameInProgressScope deliveryInProgress;
    core_detail::deliver(listeners, messageType, sa);
    return true;
}
