#pragma once
// Former name of common/ModalDriver.h, kept until every branch includes the new one; its
// watcher is WatchModals there.
#include "common/ModalDriver.h"

using TModalSeen = TModalWatch;

inline std::shared_ptr<TModalWatch> OnNextModal(std::function<bool(QWidget *, TModalWatch &)> action,
                                                int timeoutMs = 10000)
{
    return WatchModals(std::move(action), timeoutMs);
}
