#pragma once

namespace velmar {

// Maps the font names the screens and reports use to installed faces.
void installFontSubstitutions();

} // namespace velmar
