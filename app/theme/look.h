#pragma once
// The look the views draw in, for the whole process: the Theme reads `dark`. The stored choice
// (the preferences' "appearance") is handed in through setAppearance; for "system" the system's
// setting is read (AppsUseLightTheme on Windows, the desktop portal's color-scheme on Linux) and
// followed while it changes. Light until told otherwise.
#include "app/theme/look_rules.h"

#include <QObject>
#include <optional>

namespace kes {

class Look final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString appearance READ appearance WRITE setAppearance NOTIFY lookChanged FINAL)
    Q_PROPERTY(bool dark READ dark NOTIFY lookChanged FINAL)
  public:
    static Look& instance();

    QString appearance() const { return appearanceName(appearance_); }
    // "light", "dark" or "system"; anything else reads as light.
    void setAppearance(const QString& name);
    bool dark() const { return dark_; }

    // The system's setting as last read (nullopt: none, or not read because nothing asked).
    std::optional<bool> systemDark() const { return systemDark_; }
    // Where the system's setting comes from; a test gives its own. `watch` is called once with
    // a function to call whenever the setting may have changed.
    struct SystemSource {
        std::optional<bool> (*read)() = nullptr;
        void (*watch)(QObject* context, void (*changed)()) = nullptr;
    };
    void useSystemSource(SystemSource source);

  signals:
    void lookChanged();

  private:
    Look();
    void update();
    static void systemChanged();

    Appearance appearance_ = Appearance::Light;
    std::optional<bool> systemDark_;
    bool dark_ = false;
    bool watching_ = false;
    SystemSource source_;
};

} // namespace kes
