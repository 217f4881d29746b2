// The twenty themes the program ships, built in memory and never written to a
// theme file.

#include "themes/theme_definition.h"

namespace quorvale {

namespace {

// Builds a fixed table of themes on first use and hands out read-only references to it. Each row
// goes through two helpers: one turns eleven positional colour texts into a colour set, the other
// wraps a light and a dark set with the values the built-in themes have in common. An absent value
// works at both levels: inside a set it leaves one colour undefined, and in place of a set it
// leaves out the whole variant. The first row doubles as the default theme, so the order of the
// table matters.
constexpr std::nullopt_t none = std::nullopt;
using Text = std::optional<std::string>;

// The eleven colours the built-in themes set, in field order; none of them
// sets an application-action colour.
ThemeAppearanceColors set(Text backgroundWindow, Text backgroundCard, Text borderCard, Text borderPanel,
                          Text textPrimary, Text textSecondary, Text accent, Text layoutColor, Text workspaceColor,
                          Text hotkeyColor, Text spaceColor) {
    // All eleven parameters have the same type, so two swapped arguments still compile and simply
    // colour the wrong element. When adding a row, check it against the order of these
    // assignments. A new parameter has to be added to each call in the table at the same position.
    ThemeAppearanceColors colors;
    colors.backgroundWindow = std::move(backgroundWindow);
    colors.backgroundCard = std::move(backgroundCard);
    colors.borderCard = std::move(borderCard);
    // This is the one colour the table writes with eight digits, the last two being alpha: 14 in
    // hex is 20 of 255, about 8 % opaque. The light sets use black here, and the dark ones a light
    // tint, so the border shows faintly over whatever lies beneath.
    colors.borderPanel = std::move(borderPanel);
    colors.textPrimary = std::move(textPrimary);
    colors.textSecondary = std::move(textSecondary);
    // The default theme passes none from here on and for the text colours and card border too; it
    // sets only the two backgrounds and the panel border. Code that reads a set must therefore
    // cope with an undefined accent.
    colors.accent = std::move(accent);
    colors.layoutColor = std::move(layoutColor);
    colors.workspaceColor = std::move(workspaceColor);
    colors.hotkeyColor = std::move(hotkeyColor);
    colors.spaceColor = std::move(spaceColor);
    return colors;
}

ThemeDefinition theme(std::string id, std::string name, std::optional<ThemeAppearanceColors> light,
                      std::optional<ThemeAppearanceColors> dark) {
    ThemeDefinition out;
    // The same schema number that CustomThemeImport::makeTheme gives an imported theme; keep the
    // two in step.
    out.schemaVersion = 1;
    out.id = std::move(id);
    out.name = std::move(name);
    // The source, not the id, is what marks a theme as built in here. The ids in the table also
    // lack the "custom." prefix, so isImportedThemeID refuses each of them and an imported id of
    // that form cannot collide with one.
    out.source = ThemeSource::builtIn;
    out.useVibrancy = true;
    // Twelve of the twenty rows pass none for light and have only a dark set; every row has a dark
    // one. A caller that wants the light variant must be ready for it to be absent.
    out.light = std::move(light);
    out.dark = std::move(dark);
    return out;
}

}  // namespace

// The vector is a function-local static: the language builds it once, at the first call, even when
// several threads arrive together. Later calls return the same object, so references to its
// elements stay valid until the program's statics are destroyed.
const std::vector<ThemeDefinition>& ThemeDefinition::builtInThemes() {
    // clang-format off
    static const std::vector<ThemeDefinition> themes{
        theme("default", "Default",
              set("#E0DFE8", "#D8D7E0", none, "#00000014", none, none, none, none, none, none, none),
              set("#22212C", "#292832", none, "#FFFFFF14", none, none, none, none, none, none, none)),
        theme("catppuccin", "Catppuccin",
              set("#EFF1F5", "#E6E9EF", "#CCD0DA", "#00000014", "#4C4F69", "#6C6F85", "#8839EF", "#EA76CB", "#209FB5", "#179299", "#DF8E1D"),
              set("#1E1E2E", "#313244", "#45475A", "#CDD6F414", "#CDD6F4", "#A6ADC8", "#CBA6F7", "#F5C2E7", "#74C7EC", "#94E2D5", "#F9E2AF")),
        theme("catppuccin-frappe", "Catppuccin Frappé",
              none,
              set("#303446", "#414559", "#51576D", "#C6D0F514", "#C6D0F5", "#A5ADCE", "#CA9EE6", "#F4B8E4", "#85C1DC", "#81C8BE", "#E5C890")),
        theme("catppuccin-macchiato", "Catppuccin Macchiato",
              none,
              set("#24273A", "#363A4F", "#494D64", "#CAD3F514", "#CAD3F5", "#A5ADCB", "#C6A0F6", "#F5BDE6", "#7DC4E4", "#8BD5CA", "#EED49F")),
        theme("dracula", "Dracula",
              none,
              set("#282A36", "#343746", "#44475A", "#F8F8F214", "#F8F8F2", "#8593C0", "#BD93F9", "#FF79C6", "#8BE9FD", "#50FA7B", "#F1FA8C")),
        theme("nord", "Nord",
              none,
              set("#2E3440", "#3B4252", "#434C5E", "#ECEFF414", "#ECEFF4", "#9AA5BE", "#88C0D0", "#B48EAD", "#8FBCBB", "#EBCB8B", "#81A1C1")),
        theme("tokyo-night", "Tokyo Night",
              none,
              set("#1A1B26", "#24283B", "#414868", "#C0CAF514", "#C0CAF5", "#A9B1D6", "#7AA2F7", "#BB9AF7", "#7DCFFF", "#73DACA", "#E0AF68")),
        theme("solarized", "Solarized",
              set("#FDF6E3", "#EEE8D5", "#93A1A1", "#00000014", "#586E75", "#657B83", "#268BD2", "#6C71C4", "#2AA198", "#859900", "#D33682"),
              set("#002B36", "#073642", "#586E75", "#93A1A114", "#93A1A1", "#839496", "#268BD2", "#6C71C4", "#2AA198", "#859900", "#D33682")),
        theme("gruvbox", "Gruvbox",
              set("#FBF1C7", "#EBDBB2", "#D5C4A1", "#00000014", "#3C3836", "#7C6F64", "#458588", "#B16286", "#689D6A", "#D79921", "#98971A"),
              set("#282828", "#3C3836", "#504945", "#EBDBB214", "#EBDBB2", "#A89984", "#83A598", "#D3869B", "#8EC07C", "#FABD2F", "#B8BB26")),
        theme("one-dark", "One Dark",
              none,
              set("#282C34", "#2F343E", "#3E4451", "#ABB2BF14", "#ABB2BF", "#9DA5B4", "#61AFEF", "#C678DD", "#56B6C2", "#98C379", "#E5C07B")),
        theme("monokai", "Monokai",
              none,
              set("#272822", "#3E3D32", "#49483E", "#F8F8F214", "#F8F8F2", "#A59F85", "#66D9EF", "#F92672", "#A6E22E", "#AE81FF", "#E6DB74")),
        theme("rose-pine", "Rosé Pine",
              set("#FAF4ED", "#F2E9E1", "#DFDAD9", "#00000014", "#575279", "#797593", "#907AA9", "#B4637A", "#56949F", "#286983", "#EA9D34"),
              set("#191724", "#1F1D2E", "#403D52", "#E0DEF414", "#E0DEF4", "#908CAA", "#C4A7E7", "#EB6F92", "#9CCFD8", "#31748F", "#F6C177")),
        theme("everforest", "Everforest",
              set("#FDF6E3", "#F4F0D9", "#EFEBD4", "#00000014", "#5C6A72", "#829181", "#8DA101", "#DF69BA", "#35A77C", "#3A94C5", "#DFA000"),
              set("#2D353B", "#343F44", "#3D484D", "#D3C6AA14", "#D3C6AA", "#9DA9A0", "#A7C080", "#D699B6", "#83C092", "#7FBBB3", "#DBBC7F")),
        theme("github", "GitHub",
              set("#FFFFFF", "#F6F8FA", "#D0D7DE", "#00000014", "#24292F", "#57606A", "#0969DA", "#8250DF", "#BF3989", "#1A7F37", "#BC4C00"),
              set("#0D1117", "#161B22", "#30363D", "#C9D1D914", "#C9D1D9", "#8B949E", "#58A6FF", "#BC8CFF", "#F778BA", "#39C5CF", "#D29922")),
        theme("night-owl", "Night Owl",
              none,
              set("#011627", "#0B2942", "#1D3B53", "#D6DEEB14", "#D6DEEB", "#89A4BF", "#82AAFF", "#C792EA", "#7FDBCA", "#ADDB67", "#ECC48D")),
        theme("palenight", "Palenight",
              none,
              set("#292D3E", "#333747", "#444267", "#A6ACCD14", "#A6ACCD", "#8A91B8", "#C792EA", "#82AAFF", "#89DDFF", "#C3E88D", "#FFCB6B")),
        theme("synthwave-84", "Synthwave '84",
              none,
              set("#241B2F", "#262335", "#495495", "#FFFFFF14", "#FFFFFF", "#848BBD", "#FF7EDB", "#36F9F6", "#72F1B8", "#FEDE5D", "#FF8B39")),
        theme("kanagawa", "Kanagawa",
              none,
              set("#1F1F28", "#2A2A37", "#363646", "#DCD7BA14", "#DCD7BA", "#A6A69C", "#7E9CD8", "#957FB8", "#7AA89F", "#98BB6C", "#E6C384")),
        theme("ayu", "Ayu",
              set("#FAFAFA", "#F3F4F5", "#E7E8E9", "#00000014", "#5C6166", "#8A9199", "#FF9940", "#A37ACC", "#4CBF99", "#86B300", "#F2AE49"),
              set("#0F1419", "#1A1F29", "#2D3640", "#B3B1AD14", "#BFBDB6", "#8A9199", "#E6B450", "#D2A6FF", "#95E6CB", "#AAD94C", "#FF8F40")),
        theme("horizon", "Horizon",
              none,
              set("#1C1E26", "#232530", "#2E303E", "#CBCED014", "#CBCED0", "#9CA0BE", "#E95678", "#B877DB", "#59E1E3", "#29D398", "#FAC29A")),
    };
    // clang-format on
    return themes;
}

// Relies on two rules of the table: it is never empty, since front() on an empty vector is
// undefined, and "default" stays its first row. Sorting the table or putting a row ahead of it
// would silently change the default theme.
const ThemeDefinition& ThemeDefinition::defaultTheme() { return builtInThemes().front(); }

}  // namespace quorvale
