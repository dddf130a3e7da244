#pragma once
// The QML module "Kestrel" is linked statically into the `app` library and into the view
// tests. Every engine that loads its files goes through this first: it registers the module's
// types (once per process) and lets the engine find the module's files at "qrc:/Kestrel/", so
// "qrc:/Kestrel/Main.qml" loads and files in subfolders can `import Kestrel`.
class QQmlEngine;

namespace kes {

void setUpQmlEngine(QQmlEngine& engine);

} // namespace kes
