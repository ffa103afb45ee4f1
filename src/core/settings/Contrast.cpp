#include "core/settings/Contrast.h"

#include <algorithm>
#include <cmath>

namespace velmar::Contrast {

namespace {

double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &c)
{
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// The colour moved a fraction of the way towards another.
QColor mixed(const QColor &c, const QColor &towards, double fraction)
{
    return QColor::fromRgbF(float(c.redF() + (towards.redF() - c.redF()) * fraction),
                            float(c.greenF() + (towards.greenF() - c.greenF()) * fraction),
                            float(c.blueF() + (towards.blueF() - c.blueF()) * fraction));
}

} // namespace

double ratio(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor &wanted, const QColor &background)
{
    if (ratio(wanted, background) >= kReadable)
        return wanted;
    // Away from the background's side: darker on a light one, lighter on a dark one. Black and
    // white reach 4.58:1 on any background from one side or the other.
    const QColor end = ratio(Qt::black, background) >= ratio(Qt::white, background) ? QColor(Qt::black) : QColor(Qt::white);
    double low = 0, high = 1;
    for (int step = 0; step < 20; ++step) {
        const double middle = (low + high) / 2;
        (ratio(mixed(wanted, end, middle), background) >= kReadable ? high : low) = middle;
    }
    // Rounded to whole channels it may fall a hair short: further towards the end until it reads.
    QColor made;
    for (double fraction = high;; fraction = std::min(1.0, fraction + 0.01)) {
        made = QColor(mixed(wanted, end, fraction).rgb());
        if (ratio(made, background) >= kReadable || fraction >= 1.0)
            return made;
    }
}

} // namespace velmar::Contrast
