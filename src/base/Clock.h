#pragma once

#include <QDateTime>

namespace velmar {

// Where the program reads the time, so dates, times and the file names that hold them can be
// fixed in tests.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

class FixedClock final : public Clock
{
public:
    explicit FixedClock(const QDateTime &at) : m_at(at) {}
    QDateTime now() const override { return m_at; }

private:
    QDateTime m_at;
};

} // namespace velmar
