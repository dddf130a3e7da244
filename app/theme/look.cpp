#include "app/theme/look.h"

#include "app/platform/system_look.h"

namespace kes {

Look::Look() : source_{&platform::systemPrefersDark, &platform::watchSystemLook} {}

Look& Look::instance() {
    static Look* look = new Look; // lives with the process: every engine's Theme reads it
    return *look;
}

void Look::setAppearance(const QString& name) {
    const Appearance chosen = appearanceNamed(name);
    if (chosen == appearance_)
        return;
    appearance_ = chosen;
    const bool wasDark = dark_;
    update();
    if (dark_ == wasDark)
        emit lookChanged(); // the choice changed, the look did not
}

void Look::useSystemSource(SystemSource source) {
    source_ = source;
    watching_ = false;
    update();
}

void Look::systemChanged() {
    instance().update();
}

void Look::update() {
    // The system is asked only once the choice follows it (the light default asks nothing).
    if (appearance_ == Appearance::System) {
        if (!watching_ && source_.watch) {
            watching_ = true;
            source_.watch(this, &Look::systemChanged);
        }
        systemDark_ = source_.read ? source_.read() : std::nullopt;
    }
    const bool dark = darkLook(appearance_, systemDark_);
    const bool changed = dark != dark_;
    dark_ = dark;
    if (changed)
        emit lookChanged();
}

} // namespace kes
