// The media stack tried apart from the program: a process of its own plays a demonstration until its first frame, so that a media backend that crashes or aborts on this machine takes this process down, never the program.
#include <QGuiApplication>
#include <QTimer>

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <string>

#include "shell/views/demonstration_player.h"

// The demonstration module's entry point, built into this program too.
extern "C" quorvale::DemonstrationPlayer* quorvale_start_demonstration(const char* file,
                                                                       quorvale::DemonstrationPlayer::Listener listener);

namespace {

// How long a first frame may take before the check gives up by itself, for
// a program that went without ending it.
constexpr int ownLimitMilliseconds = 120000;

}  // namespace

// Exit status: 0 a frame came; 1 the player turned the file down; 3 no
// frame within the limit; 2 wrongly called. A crash or abort of the media
// stack ends it by its signal.
int main(int argc, char** argv) {
    if (argc != 2) return 2;
    // Ends with the program that started it, whatever the media stack is doing.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const std::string file = argv[1];
    QGuiApplication application(argc, argv);
    // Left without tearing anything down: the verdict is given, and a media
    // stack that fails on its way out must not turn a good one into a bad one.
    const std::unique_ptr<quorvale::DemonstrationPlayer> player(quorvale_start_demonstration(
        file.c_str(), {.frameArrived = [] { ::_exit(0); }, .failed = [] { ::_exit(1); }}));
    QTimer::singleShot(ownLimitMilliseconds, [] { ::_exit(3); });
    return application.exec();
}
