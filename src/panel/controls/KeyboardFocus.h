#pragma once

#include <QMargins>
#include <QRectF>

#include "core/PanelTheme.h"

class QAbstractButton;
class QKeyEvent;
class QPainter;

namespace orlavo {

// How the panel's controls take the keyboard: reached by Tab and Shift+Tab alone (a click leaves the
// keyboard where it was), ringed while they have it, and acting on Space and Return.
namespace KeyboardFocus {

// The ring: the accent at 0.6, two points wide, as the settings window's controls draw theirs.
constexpr double kRingWidth = 2;
constexpr double kRingOpacity = 0.6;
// Room a chrome-less text button keeps around its text for the ring: wider at the sides, where the
// ring's ends curve in.
constexpr QMargins kTextMargins{8, 4, 8, 4};

// Rings `outline` along the inside of its edge, with corners of `radius`.
void paintRing(QPainter& painter, const QRectF& outline, double radius, Appearance appearance);
// A key pressed with no modifier but the keypad's.
bool isPlain(const QKeyEvent& event);
// Return or Enter, pressed once (not held), with no modifier but the keypad's.
bool isReturn(const QKeyEvent& event);
// A Return on the button clicks it; true when the key was taken.
bool clickOnReturn(QAbstractButton& button, QKeyEvent& event);

} // namespace KeyboardFocus

} // namespace orlavo
