// Writes the program's icon into an icon theme folder while the program builds: the SVG and the usual PNG sizes, drawn as the tray draws it.
#include <QImage>
#include <QString>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "shell/views/status_item_images.h"

namespace {

namespace fs = std::filesystem;

// The sizes menus, docks and switchers ask a theme for.
constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
constexpr const char* kIconName = "quorvale";

bool writeText(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: quorvale_icon_theme <hicolor folder>\n", stderr);
        return 2;
    }
    const fs::path theme = argv[1];
    std::error_code error;
    const fs::path scalable = theme / "scalable" / "apps";
    fs::create_directories(scalable, error);
    if (error || !writeText(scalable / (std::string(kIconName) + ".svg"), quorvale::programIconSvg())) {
        std::fprintf(stderr, "quorvale_icon_theme: cannot write %s\n", scalable.c_str());
        return 1;
    }
    for (const int size : kSizes) {
        const std::string side = std::to_string(size);
        const fs::path folder = theme / (side + "x" + side) / "apps";
        fs::create_directories(folder, error);
        const fs::path file = folder / (std::string(kIconName) + ".png");
        if (error || !quorvale::programIconImage(size).save(QString::fromStdString(file.string()), "PNG")) {
            std::fprintf(stderr, "quorvale_icon_theme: cannot write %s\n", file.c_str());
            return 1;
        }
    }
    return 0;
}
