#include "core/reports/PictureText.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

namespace velmar {

namespace {

// Hands every drawing on to the picture's painter as it comes, the state first; a text reaches
// it as a path, by QPaintEngine's own drawTextItem, which fills the outlines of the text item's
// glyphs (shaped, in visual order) through drawPath.
class OutlineEngine final : public QPaintEngine
{
public:
    explicit OutlineEngine(QPainter &target)
        : QPaintEngine(PaintEngineFeatures(AllFeatures & ~ObjectBoundingModeGradients)) // as the preview's engine
        , m_target(target)
        , m_base(target.transform())
    {
    }

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }

    void updateState(const QPaintEngineState &state) override
    {
        // The order of QPicture's own engine: a clip is taken under the transform it was set in.
        const DirtyFlags dirty = state.state();
        if (dirty & DirtyPen)
            m_target.setPen(state.pen());
        if (dirty & DirtyBrush)
            m_target.setBrush(state.brush());
        if (dirty & DirtyBrushOrigin)
            m_target.setBrushOrigin(state.brushOrigin());
        if (dirty & DirtyBackground)
            m_target.setBackground(state.backgroundBrush());
        if (dirty & DirtyBackgroundMode)
            m_target.setBackgroundMode(state.backgroundMode());
        if (dirty & DirtyTransform)
            m_target.setTransform(state.transform() * m_base);
        if (dirty & DirtyClipEnabled)
            m_target.setClipping(state.isClipEnabled());
        if (dirty & DirtyClipRegion)
            m_target.setClipRegion(state.clipRegion(), state.clipOperation());
        if (dirty & DirtyClipPath)
            m_target.setClipPath(state.clipPath(), state.clipOperation());
        if (dirty & DirtyHints) {
            m_target.setRenderHints(m_target.renderHints(), false);
            m_target.setRenderHints(state.renderHints());
        }
        if ((dirty & DirtyCompositionMode) && m_target.compositionMode() != state.compositionMode())
            m_target.setCompositionMode(state.compositionMode());
        if (dirty & DirtyOpacity)
            m_target.setOpacity(state.opacity());
        // No font: no text reaches the picture as text.
    }

    void drawPath(const QPainterPath &path) override { m_target.drawPath(path); }
    void drawLines(const QLineF *lines, int count) override { m_target.drawLines(lines, count); }
    void drawRects(const QRectF *rects, int count) override { m_target.drawRects(rects, count); }
    void drawEllipse(const QRectF &rect) override { m_target.drawEllipse(rect); }
    void drawPoints(const QPointF *points, int count) override { m_target.drawPoints(points, count); }
    // Each polygon mode goes to its own QPainter call; convex and polyline modes have dedicated
    // calls rather than a fill rule.
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        switch (mode) {
        case OddEvenMode:
            m_target.drawPolygon(points, count, Qt::OddEvenFill);
            break;
        case WindingMode:
            m_target.drawPolygon(points, count, Qt::WindingFill);
            break;
        case ConvexMode:
            m_target.drawConvexPolygon(points, count);
            break;
        case PolylineMode:
            m_target.drawPolyline(points, count);
            break;
        }
    }
    void drawPixmap(const QRectF &r, const QPixmap &pixmap, const QRectF &source) override
    {
        m_target.drawPixmap(r, pixmap, source);
    }
    void drawTiledPixmap(const QRectF &r, const QPixmap &pixmap, const QPointF &offset) override
    {
        m_target.drawTiledPixmap(r, pixmap, offset);
    }
    void drawImage(const QRectF &r, const QImage &image, const QRectF &source, Qt::ImageConversionFlags flags) override
    {
        m_target.drawImage(r, image, source, flags);
    }

private:
    QPainter &m_target;
    const QTransform m_base; // the picture painter's transform when the stand-in began
};

// The picture's device as its painter measures it (size, resolution), so that fonts and
// layouts come out as they would on it.
class OutlineDevice final : public QPaintDevice
{
public:
    // The picture painter must be active, since its device() is dereferenced here;
    // paintKeepingTextShaped only gets this far on an active picture painter.
    explicit OutlineDevice(QPainter &target)
        : m_device(*target.device())
        , m_engine(target)
    {
    }
    // QPaintDevice::paintEngine is const, which is why m_engine is mutable.
    QPaintEngine *paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_device.width();
        case PdmHeight:
            return m_device.height();
        case PdmWidthMM:
            return m_device.widthMM();
        case PdmHeightMM:
            return m_device.heightMM();
        case PdmNumColors:
            return m_device.colorCount();
        case PdmDepth:
            return m_device.depth();
        case PdmDpiX:
            return m_device.logicalDpiX();
        case PdmDpiY:
            return m_device.logicalDpiY();
        case PdmPhysicalDpiX:
            return m_device.physicalDpiX();
        case PdmPhysicalDpiY:
            return m_device.physicalDpiY();
        case PdmDevicePixelRatio:
            // The ratio is rounded to an integer here, so 1.5 reports as 2. The scaled query keeps
            // the fraction by multiplying by devicePixelRatioFScale before rounding.
            return qRound(m_device.devicePixelRatio());
        case PdmDevicePixelRatioScaled:
            return qRound(m_device.devicePixelRatio() * devicePixelRatioFScale());
        }
        // Metrics not listed above take QPaintDevice's defaults.
        return QPaintDevice::metric(metric);
    }

private:
    const QPaintDevice &m_device;
    mutable OutlineEngine m_engine;
};

} // namespace

void paintKeepingTextShaped(QPainter &painter, const std::function<void(QPainter &)> &paint)
{
    // A painter with no engine, or one that is not recording a picture, gets the caller's drawing
    // unchanged.
    if (!painter.paintEngine() || painter.paintEngine()->type() != QPaintEngine::Picture) {
        paint(painter);
        return;
    }
    painter.save();
    {
        OutlineDevice device(painter);
        QPainter outlined(&device);
        outlined.setRenderHints(painter.renderHints());
        outlined.setLayoutDirection(painter.layoutDirection());
        outlined.setFont(painter.font());
        outlined.setPen(painter.pen());
        outlined.setBrush(painter.brush());
        // Both painters start alike (the clip and the composition are the picture painter's).
        QPaintEngine *engine = outlined.paintEngine();
        engine->setDirty(QPaintEngine::DirtyFlags(QPaintEngine::AllDirty & ~QPaintEngine::DirtyClipRegion
                                                  & ~QPaintEngine::DirtyClipPath & ~QPaintEngine::DirtyClipEnabled
                                                  & ~QPaintEngine::DirtyCompositionMode));
        engine->syncState();
        paint(outlined);
    }
    painter.restore();
}

} // namespace velmar
