#pragma once
#include <QColor>
#include <QIcon>
#include <QObject>

#include <algorithm>
#include <memory>
#include <vector>

// Colour numbers carry red in bits 0-7, green in 8-15, blue in 16-23.
inline QColor ColorFromNumber(int c) { return QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff); }
inline int NumberFromColor(const QColor &c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

// A small square of the colour, for a code in a list or menu.
QIcon ColorSwatch(const QColor &color);
inline QIcon ColorSwatch(int colorNumber) { return ColorSwatch(ColorFromNumber(colorNumber)); }

// Relative luminance and the contrast ratio of two colours (1 to 21), as the
// web's accessibility guidelines define them.
double Luminance(const QColor &c);
double Contrast(const QColor &a, const QColor &b);
// c in its own hue, lighter on a dark base and darker on a light one, as little
// as gives the contrast ratio with base (c itself when it has that already).
QColor ReadableOn(const QColor &c, const QColor &base, double ratio);
inline QColor ReadableGrey(const QColor &base, double ratio) { return ReadableOn(QColor(0x80, 0x80, 0x80), base, ratio); }

// The size of the shrunk tag marks, in points.
constexpr int kTagMarkPoints = 9;
