/*
 * A boxed frame that paints its held image stretched over the inner area, repainting whenever
 * setPicture gives it a new one.
 */
#include "screens/settings/LogoPreview.h"

#include <QPainter>

namespace velmar {

LogoPreview::LogoPreview(QWidget *parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::Box);
}

void LogoPreview::setPicture(const QImage &picture)
{
    m_picture = picture;
    update();
}

void LogoPreview::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    // A null image leaves only the frame's box.
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(contentsRect(), m_picture);
}

} // namespace velmar
