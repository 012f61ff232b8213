// The window's simulated sensor controls: every scroll bar and check box of the tabbed panel,
// with the change handlers that store the unit's raw inputs. Toolkit-free, so that the Qt window
// and the headless runner move the same controls.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

enum class ControlKind { SCROLL_BAR, CHECK_BOX };

struct ControlDef {
    const char *name;       // the form's control name, "ScrollBar7", "CheckBox1"
    ControlKind kind;
    const char *tab;        // tab sheet caption ("&&" shows one '&')
    const char *group;      // group box caption, "" for controls placed on the sheet itself
    const char *caption;    // the bar's caption label or the check box's text
    int32_t min, max;
    int32_t initial;        // position, or 1 for a check box checked at start
    int32_t step;           // one arrow click
    const char *label;      // value label ("Label20"), "" for check boxes
    void (*change)(int32_t position);   // the bar's change handler, nullptr for check boxes
    std::string (*label_text)(int32_t position);
};

// Every control in the order the tab sheets show them.
std::span<const ControlDef> host_controls();
const ControlDef *host_control_find(const std::string &name);

// Positions and labels as the form starts them; runs no handler (power-on copies what it needs).
void host_controls_reset();

// Moves a control as the user would: the position is clamped to the control's range, stored,
// and the change handler runs (raw input, value label, alarms). False for an unknown name.
bool host_control_set(const std::string &name, int32_t position);

std::optional<int32_t> host_control_position(const std::string &name);
// Text of a value label by label name ("Label20").
std::optional<std::string> host_control_label(const std::string &label);
// A check box by name; false for an unknown name.
bool host_checkbox(const std::string &name);

// Power-on's share: the air-data bars into the raw inputs, the RPM bar, latitude and longitude.
void host_controls_power_on_air_data();
void host_controls_power_on_rpm();
void host_controls_power_on_position();

// The main loop's share: the check boxes into the present-flags and the CO alarm bit.
void host_controls_copy_present_flags();

// True heading 0..359 of a magnetic heading in degrees: the variation is the GPS's own while it
// has a fix and the set-up asks for it, else the manual value. The heading bar and the
// attitude/compass unit's frames both set g_heading through it.
int16_t host_true_heading(int magnetic);
