// The shells a terminal may run as a user's login shell, each started interactively without its start-up files.
#pragma once

#include <string>
#include <vector>

namespace quorvale::testing {

struct LoginShell {
    const char* name;
    std::vector<std::string> argv;
};

// bash, dash, zsh, fish and tcsh, none reading the machine's profiles: a
// shell as a user's starts, minus their settings.
inline const std::vector<LoginShell>& loginShells() {
    static const std::vector<LoginShell> shells{
        {"bash", {"/bin/bash", "--norc", "--noprofile", "-i"}},
        {"dash", {"/bin/dash", "-i"}},
        {"zsh", {"/bin/zsh", "-f", "-i"}},
        {"fish", {"/usr/bin/fish", "--no-config", "-i"}},
        {"tcsh", {"/bin/tcsh", "-f", "-i"}},
    };
    return shells;
}

}  // namespace quorvale::testing
