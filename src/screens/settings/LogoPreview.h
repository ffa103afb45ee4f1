#pragma once

#include <QFrame>
#include <QImage>

namespace velmar {

// The logo preview box: its picture painted stretched over the whole inner area.
class LogoPreview : public QFrame
{
    Q_OBJECT
public:
    explicit LogoPreview(QWidget *parent = nullptr);

    void setPicture(const QImage &picture);
    const QImage &picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_picture;
};

} // namespace velmar
