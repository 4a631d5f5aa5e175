/*
 * Draws colour swatches and shifts a colour's lightness stepwise until its contrast with a
 * background, computed from both luminances, reaches a given ratio.
 */
#include "platform/Colors.h"

#include <QPixmap>

#include <cmath>

QIcon ColorSwatch(const QColor &color)
{
    QPixmap p(12, 12);
    p.fill(color);
    return QIcon(p);
}

double Luminance(const QColor &c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double Contrast(const QColor &a, const QColor &b)
{
    const double x = Luminance(a), y = Luminance(b);
    // Larger over smaller makes argument order irrelevant; white against black gives 1.05 / 0.05 =
    // 21.
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

QColor ReadableOn(const QColor &c, const QColor &base, double ratio)
{
    float h, s, l, a;
    c.getHslF(&h, &s, &l, &a);
    const float step = base.lightnessF() < 0.5 ? 0.01f : -0.01f;
    QColor out = c;
    // Reaching lightness 0 or 1 ends the search, even with the ratio still unmet.
    while (Contrast(out, base) < ratio && l > 0.0f && l < 1.0f) {
        l = std::clamp(l + step, 0.0f, 1.0f);
        out = QColor::fromHslF(h, s, l);
    }
    return out;
}
