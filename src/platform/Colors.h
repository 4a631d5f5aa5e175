#pragma once
#include <QColor>

// Colour numbers carry red in bits 0-7, green in 8-15, blue in 16-23.
inline QColor ColorFromNumber(int c) { return QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff); }
inline int NumberFromColor(const QColor &c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }
