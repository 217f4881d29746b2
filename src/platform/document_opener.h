// Opening an address or a file with a given application, or with the desktop's default handler, in the background.
#pragma once

#include <string>

namespace quorvale {

// Opens deeplinks' addresses and files. Neither call brings the
// application forward on purpose nor waits for it: the answer says only
// whether the program could be started. Main thread.
class DocumentOpener {
public:
    virtual ~DocumentOpener() = default;
    // Opens `target` (an address, or an absolute file path) with the
    // installed application `bundleIdentifier`. False when no such
    // application is installed or it could not be started.
    virtual bool openWithApplication(const std::string& bundleIdentifier, const std::string& target) = 0;
    // Opens `target` with the handler the desktop chose for its kind.
    virtual bool openWithDefault(const std::string& target) = 0;
};

}  // namespace quorvale
