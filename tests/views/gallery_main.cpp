// Draws every registered view sample in light and dark with two themes to
// PNG files and an index.html beside them (scripts/gallery runs it).
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/test_font.h"
#include "support/test_home.h"
#include "ui/views/focus_in_view.h"
#include "views/fixtures/gallery.h"

namespace {

struct Variant {
    const char* themeID;
    bool dark;
};

// The default theme and one other built-in theme with both variants.
constexpr Variant variants[] = {{"default", false}, {"default", true}, {"catppuccin", false}, {"catppuccin", true}};

std::string fileName(const std::string& sample, const Variant& variant) {
    return sample + "-" + variant.themeID + "-" + (variant.dark ? "dark" : "light") + ".png";
}

}  // namespace

int main(int argc, char** argv) {
    // An option given where the folder goes ("--help") would become a
    // folder of pictures beside the sources.
    if (argc < 2 || argv[1][0] == '-') {
        std::fputs("usage: quorvale_gallery <output folder> [sample name ...]\n", stderr);
        return 2;
    }
    const std::filesystem::path output = std::filesystem::absolute(argv[1]);
    const quorvale::testing::TestHome home("quorvale-gallery-home");
    home.prepareForQt();
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    // A sample that hands a control the focus shows it where the program would.
    const quorvale::FocusInView focusInView;
    quorvale::testing::useTestFont();
    std::filesystem::create_directories(output);

    QString rows;
    int failures = 0;
    for (const auto& sample : quorvale::testing::gallerySamples()) {
        bool wanted = argc == 2;
        for (int i = 2; i < argc; ++i) wanted = wanted || sample.name == argv[i];
        if (!wanted) continue;
        QString cells;
        for (const Variant& variant : variants) {
            quorvale::testing::ViewRig rig;
            rig.setDark(variant.dark);
            rig.selectTheme(variant.themeID);
            const auto widget = sample.make(rig);
            widget->show();
            QApplication::processEvents();
            const std::string name = fileName(sample.name, variant);
            const QImage picture = widget->grab().toImage();
            if (picture.isNull() || !picture.save(QString::fromStdString((output / name).string()))) {
                std::fprintf(stderr, "gallery: could not draw %s\n", name.c_str());
                ++failures;
                continue;
            }
            cells += QStringLiteral("<td><a href=\"%1\"><img src=\"%1\"></a><br>%2 · %3</td>")
                         .arg(QString::fromStdString(name), QString::fromLatin1(variant.themeID),
                              variant.dark ? QStringLiteral("dark") : QStringLiteral("light"));
        }
        rows += QStringLiteral("<h2>%1</h2><table><tr>%2</tr></table>\n").arg(QString::fromStdString(sample.name), cells);
    }

    QFile index(QString::fromStdString((output / "index.html").string()));
    if (!index.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
    QTextStream(&index) << "<!doctype html><meta charset=\"utf-8\"><title>Quorvale gallery</title>\n"
                           "<style>body{font-family:sans-serif;background:#888}td{vertical-align:top;padding:6px}"
                           "img{max-width:440px;border:1px solid #444}</style>\n"
                        << rows;
    std::printf("gallery: %s\n", (output / "index.html").c_str());
    return failures == 0 ? 0 : 1;
}
