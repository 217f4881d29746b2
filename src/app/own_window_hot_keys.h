// Hot keys typed while one of the program's own windows holds the keyboard, taken from Qt before its windows see them.
#pragma once

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>

#include <memory>
#include <set>

namespace quorvale {

class X11HotKeys;

// An open menu or a file dialog's completion list holds the keyboard, and
// the server then gives every key to it, the program's own hot keys
// included: typed right after the Return that closes such a list (or
// without gaps, as input tools type, into an open menu), a hot key would be
// lost. This filter reads the key presses on Qt's connection and hands a
// grabbed combination to the hot keys as if their grab had taken it; Qt's
// windows see neither its press nor its release.
//
// Main thread only, once Qt's application runs on the xcb platform (create
// answers nothing on any other). The hot keys must outlive it.
class OwnWindowHotKeys final : public QAbstractNativeEventFilter {
public:
    static std::unique_ptr<OwnWindowHotKeys> create(X11HotKeys& hotKeys);
    ~OwnWindowHotKeys() override;
    OwnWindowHotKeys(const OwnWindowHotKeys&) = delete;
    OwnWindowHotKeys& operator=(const OwnWindowHotKeys&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    explicit OwnWindowHotKeys(X11HotKeys& hotKeys) : hotKeys_(hotKeys) {}

    X11HotKeys& hotKeys_;
    // Keys whose press was taken and whose release is still to come.
    std::set<xcb_keycode_t> down_;
};

}  // namespace quorvale
