/*
 * Builds the toolkit palette for a light or dark appearance from a private set of colours, some
 * taken from Theme and some fixed per appearance. It also decides which appearance a window and
 * the panel draw in. colors() picks the values, and palette() writes them into all three colour
 * groups, with the disabled group's text and highlight dimmed.
 */
#include "panel/controls/Palettes.h"

#include "panel/controls/Theme.h"

namespace orlavo::Palettes {

namespace {

// One appearance's colours, before they are spread over the palette's roles.
struct Colors {
    QColor window;
    QColor base;
    QColor alternateBase;
    QColor button;
    QColor text;
    QColor tertiary;
    QColor highlight;
    QColor link;
    QColor light;
    QColor mid;
    QColor dark;
    QColor shadow;
};

Colors colors(Appearance appearance) {
    // Every appearance other than dark takes the light values.
    const bool dark = appearance == Appearance::dark;
    Colors colors;
    colors.window = Theme::windowBackground().resolve(appearance);
    colors.base = dark ? Theme::srgb(0.118, 0.118, 0.118) : Theme::srgb(1, 1, 1);
    colors.alternateBase = dark ? Theme::srgb(0.157, 0.157, 0.157) : Theme::srgb(0.96, 0.96, 0.96);
    colors.button = dark ? Theme::srgb(0.25, 0.25, 0.26) : Theme::srgb(0.99, 0.99, 0.99);
    colors.text = Theme::primary().resolve(appearance);
    // Tertiary is a translucent white or black, so it dims over whatever lies beneath; it serves
    // for placeholder text and disabled text.
    colors.tertiary = dark ? Theme::srgb(1, 1, 1, 0.25) : Theme::srgb(0, 0, 0, 0.26);
    colors.highlight = Theme::blueDeep().resolve(appearance);
    colors.link = Theme::blueDeep().resolve(appearance);
    colors.light = dark ? Theme::srgb(0.35, 0.35, 0.36) : Theme::srgb(1, 1, 1);
    colors.mid = dark ? Theme::srgb(0.16, 0.16, 0.17) : Theme::srgb(0.75, 0.75, 0.76);
    colors.dark = dark ? Theme::srgb(0.1, 0.1, 0.1) : Theme::srgb(0.6, 0.6, 0.61);
    colors.shadow = Theme::srgb(0, 0, 0, dark ? 0.6 : 0.3);
    return colors;
}

} // namespace

QPalette palette(Appearance appearance) {
    const Colors c = colors(appearance);
    // The two-colour constructor derives the roles from button and window; the loop then
    // overwrites each role it names in every group.
    QPalette palette(c.button, c.window);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        // Only the disabled group differs: its text roles take tertiary and its highlight takes
        // mid.
        const QColor& text = disabled ? c.tertiary : c.text;
        palette.setColor(group, QPalette::Window, c.window);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, c.base);
        palette.setColor(group, QPalette::AlternateBase, c.alternateBase);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::PlaceholderText, c.tertiary);
        palette.setColor(group, QPalette::Button, c.button);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::BrightText, Qt::white);
        palette.setColor(group, QPalette::ToolTipBase, c.base);
        // Tooltip text takes the full text colour in every group, the disabled group too.
        palette.setColor(group, QPalette::ToolTipText, c.text);
        palette.setColor(group, QPalette::Highlight, disabled ? c.mid : c.highlight);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::Link, c.link);
        palette.setColor(group, QPalette::LinkVisited, c.link);
        palette.setColor(group, QPalette::Light, c.light);
        // Midlight reuses the button colour instead of a value of its own.
        palette.setColor(group, QPalette::Midlight, c.button);
        palette.setColor(group, QPalette::Mid, c.mid);
        palette.setColor(group, QPalette::Dark, c.dark);
        palette.setColor(group, QPalette::Shadow, c.shadow);
    }
    return palette;
}

Appearance windowAppearance(std::optional<Appearance> scheme, Appearance system) {
    // An empty scheme means no choice was made, so the system appearance is used.
    return scheme.value_or(system);
}

Appearance panelAppearance(PanelTheme theme, std::optional<Appearance> scheme, Appearance system) {
    // Every theme but daylight gives dark, whatever the scheme and the system say.
    return theme == PanelTheme::daylight ? windowAppearance(scheme, system) : Appearance::dark;
}

} // namespace orlavo::Palettes
