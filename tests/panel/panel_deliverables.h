// The panel value deliverables under test, with what the host must see of
// their identity and build family. The test-only family fixtures stand in for
// each family with a pin table of its shape; a new deliverable adds its row.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace panel_test {

enum class Family { Plain, MW, Wk, JY };

inline const char* FamilyName(Family f) {
    switch (f) {
    case Family::Plain: return "plain";
    case Family::MW: return "MW";
    case Family::Wk: return "wk";
    case Family::JY: return "JY";
    }
    return "?";
}

struct DeliverableRow {
    const char* deliverable;  // file name without extension
    const char* directory;
    Family family;
    const char* name;
    const char* id;
    const char* about;
    int32_t flags;
    int32_t sdk_version;
    bool version_for_index1;  // sdk_version written for an index other than 0
    int32_t extra_flags = 0;  // 0: the field is not written

    std::string Path() const { return std::string(directory) + "/" + deliverable + ".vxm"; }
};

inline std::ostream& operator<<(std::ostream& os, const DeliverableRow& row) {
    return os << row.deliverable;
}

inline const DeliverableRow kDeliverables[] = {
    {"panel_clamp", VX_MODULE_DIR, Family::Plain, "QN_GUI-F-Limit", "QN_GUI-F-Limit",
     "QN_GUI-F-Limit v1.0 : QN-modules\n\n-Limit float values\n\n-Bidirectional.", 256, 2230,
     true},
    {"panel_range_map", VX_MODULE_DIR, Family::Plain, "panel_range_map", "panel_range_map",
     "panel_range_map : QN-modules", 256, 2230, true},
    {"panel_pair_copy", VX_MODULE_DIR, Family::Plain, "QN-Float-Rodavozo",
     "QN-Float-Rodavozo", "QN-Float-Rodavozo v1.2 : QN-modules", 256, 2230, true},
    {"panel_pitch_volts", VX_MODULE_DIR, Family::MW, "MW_ViViVozuv2",
     "morwent MW_ViViVozuv2 1.0+", "MW_ViViVozuv2 module v1.0.1", 256, 2230, false},
    {"panel_time_volts", VX_MODULE_DIR, Family::MW, "MW_veDuVarod2",
     "morwent MW_veDuVarod2 1.0+", "MW_veDuVarod2 module v1.0.1", 256, 2230, false},
    {"panel_curve_scale", VX_MODULE_DIR, Family::JY, "JY RadOzodad", "JY RadOzodad", "v 0.2",
     256, 2230, true},
    {"panel_selector", VX_MODULE_DIR, Family::MW, "MW_VozuzUvudarOzad->1",
     "morwent MW_VozuzUvudarOzad->1 2.0+", "MW_VozuzUvudarOzad->1 module v2.0", 256, 2210, false},
    // The identifier is the name alone and ends in a blank.
    {"panel_logic_or", VX_MODULE_DIR, Family::MW, "MW_RuvazovIv", "morwent MW_RuvazovIv ",
     "MW_RuvazovIv module v1.0.1", 256, 2230, false},
    {"panel_difference", VX_MODULE_DIR, Family::MW, "MW_VizadEzodorir",
     "morwent MW_VizadEzodorir 2.0.0.1+", "MW_VizadEzodorir module v2.0", 256, 2190, false},
    {"panel_minimum", VX_MODULE_DIR, Family::MW, "MW_VivedUdo", "morwent MW_VivedUdo 1.0+",
     "MW_VivedUdo module v1.0", 256, 2230, false},
    {"panel_maximum", VX_MODULE_DIR, Family::MW, "MW_DevadUvi", "morwent MW_DevadUvi 1.0+",
     "MW_DevadUvi module v1.0", 256, 2230, false},
    {"panel_activity_flash", VX_MODULE_DIR, Family::Plain, "panel_activity_flash",
     "panel_activity_flash", "", 256, 2230, true, 512},
    {"panel_sample_hold", VX_MODULE_DIR, Family::Wk, "wk:VizevUvozovo", "wk:VizevUvozovo",
     "Passes input to output when triggered.", 256, 2230, true},
    {"panel_frame_steps", VX_MODULE_DIR, Family::Wk, "wk:VedAvivadod2", "wk:VedAvivadod2", "",
     256, 2230, true},
    {"panel_constant", VX_MODULE_DIR, Family::JY, "JY DivorUdiRuraro", "JY DivorUdiRuraro", "",
     256, 2230, true},
    // Family fixtures (tests/panel/panel_family_fixture.cpp).
    {"panel_fixture_mw", PANEL_FIXTURE_DIR, Family::MW, "MW_Fixture", "morwent MW_Fixture 2.0+",
     "MW_Fixture module v2.0", 256, 2190, false},
    {"panel_fixture_wk", PANEL_FIXTURE_DIR, Family::Wk, "wk:Fixture", "wk:Fixture",
     "Fixture of the wk family.", 256, 2230, true},
    {"panel_fixture_jy", PANEL_FIXTURE_DIR, Family::JY, "JY Fixture", "JY Fixture", "", 256,
     2230, true},
};

}  // namespace panel_test
