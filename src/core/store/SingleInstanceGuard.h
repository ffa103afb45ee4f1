#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

namespace velmar {

// Refuses a second running copy of the program on the same program folder. The lock lives in
// the user's runtime folder, so the program folder holds no stray lock file, and a lock left by
// a copy that died is taken over.
class SingleInstanceGuard
{
public:
    explicit SingleInstanceGuard(const QString &programFolder);
    ~SingleInstanceGuard();

    // True when this process holds the lock (now or already).
    bool acquire();

private:
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace velmar
