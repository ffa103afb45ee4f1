#pragma once

#include <QApplication>
#include <QObject>
#include <QTimer>

#include <utility>

namespace velmar::test {

// Acts on the modal window that the next call runs: a one-shot timer armed just before that
// call, bound to this object so that it can never fire into a later test or table row (declare
// it after the locals its step captures), and it tells whether it ran. Arm one only where the
// window is expected to open.
class ModalStep final : public QObject
{
public:
    template<typename Step>
    ModalStep(int delayMs, Step step)
    {
        QTimer::singleShot(delayMs, this, [this, step = std::move(step)] {
            m_ran = true;
            step(QApplication::activeModalWidget());
        });
    }
    bool ran() const { return m_ran; }

private:
    bool m_ran = false;
};

} // namespace velmar::test
