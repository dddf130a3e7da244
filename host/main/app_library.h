#pragma once
// The application library, loaded at run time from the folder "data" beside the program, and
// its entry point, found by name. The program includes nothing of the library: the entry's
// type is declared here and must match the library's own declaration.
#include <QLibrary>
#include <QString>
#include <string>
#include <vector>

class QQuickWindow;

namespace kes {
class BinaryMessenger;
}

namespace kes::host {

// Builds the QML engine and the root window (not shown). On failure it answers nullptr and
// points `failure` at the reason (UTF-8, owned by the library).
using AppEntry = QQuickWindow* (*)(kes::BinaryMessenger* messenger, int argc, const char* const* argv,
                                   const char** failure);
inline constexpr const char* kAppEntryName = "kes_app_main";

class AppLibrary {
  public:
    // "data/<file name of the library>" beside the running program.
    static QString defaultPath();

    explicit AppLibrary(const QString& path);
    // Loads the library, resolves the entry and calls it. nullptr with `failure()` set when
    // any of the three fails. Never unloads: the library's types live as long as the process.
    QQuickWindow* start(kes::BinaryMessenger& messenger, const std::vector<std::string>& args);
    const QString& failure() const { return failure_; }

  private:
    QLibrary library_;
    QString failure_;
};

} // namespace kes::host
