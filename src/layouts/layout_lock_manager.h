// Keeps tiled windows aligned while one is resized; a snap stops it first.
#pragma once

#include <memory>

namespace quorvale {

// Keeps tiled windows aligned while one of them is resized. A snap stops it
// first, so that it never fights the snap over the window it moves.
class LayoutLockManager {
public:
    virtual ~LayoutLockManager() = default;

    // Ends whatever Layout Lock is doing; does nothing when it is not
    // running. Safe from any thread.
    virtual void stop();

    static LayoutLockManager& shared();
    static void replaceShared(std::shared_ptr<LayoutLockManager> manager);
};

}  // namespace quorvale
