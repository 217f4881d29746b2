// The shared layout lock, replaceable by tests.
#include "layouts/layout_lock_manager.h"

#include "platform/shared_instance.h"

namespace quorvale {

namespace {
SharedInstance<LayoutLockManager>& instance() {
    static SharedInstance<LayoutLockManager> shared([] { return std::make_shared<LayoutLockManager>(); });
    return shared;
}
}  // namespace

void LayoutLockManager::stop() {}

LayoutLockManager& LayoutLockManager::shared() { return instance().get(); }

void LayoutLockManager::replaceShared(std::shared_ptr<LayoutLockManager> manager) {
    instance().replace(std::move(manager));
}

}  // namespace quorvale
