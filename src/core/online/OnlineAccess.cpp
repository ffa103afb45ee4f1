#include "core/online/OnlineAccess.h"

#include "core/online/InstallerSignature.h"

#include <QNetworkInformation>

namespace velmar {

bool systemConnectionAvailable()
{
    // The backend is loaded once; reading its state afterwards asks nothing of the network.
    static const bool loaded =
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    const QNetworkInformation *information = QNetworkInformation::instance();
    if (!loaded || !information)
        return true;
    return information->reachability() != QNetworkInformation::Reachability::Disconnected;
}

OnlineAccess OnlineAccess::system()
{
    OnlineAccess access;
    access.installerKey = InstallerSignature::builtInKey();
    return access;
}

} // namespace velmar
