#pragma once
// Qt 6.4 reports every Qt Quick item to assistive technology as enabled, whatever its `enabled`
// says (its item interface never sets the disabled state), so a button that cannot be pressed
// (the send-code button while it counts down, a loading button) reads as pressable. This puts a
// thin interface over Qt's own one for each button: everything as Qt says, and disabled while
// the item is.
namespace kes {

// Once per process, before the first window.
void installButtonAccessibility();

} // namespace kes
