#pragma once

namespace velmar::PanelNames {

// The object names of the panels that code below the screens speaks of: a skin's style sheet
// styles them by name (core/settings/SkinFiles), and the screens give them these names.
inline constexpr char kClinicDetails[] = "Frame9";
inline constexpr char kSharedDatabase[] = "FrameDatabase";

} // namespace velmar::PanelNames
