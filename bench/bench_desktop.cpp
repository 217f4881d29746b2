// Opening the desktop a benchmark of the running program works on.
#include "bench_desktop.h"

#include <cstdio>

namespace quorvale::bench {

std::unique_ptr<BenchDesktop> BenchDesktop::open(const std::string& name) {
    auto desktop = std::make_unique<BenchDesktop>();
    std::string error;
    desktop->x11 = X11Desktop::open(desktop->notifications, {}, &error);
    if (desktop->x11) desktop->keys = FrameWatch::open(&error);
    if (!desktop->x11 || !desktop->keys) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
        return nullptr;
    }
    return desktop;
}

}  // namespace quorvale::bench
