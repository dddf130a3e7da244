// Each type the module "Kestrel" declares is used from a small QML file of its own, through an
// engine set up as the library sets it up; the module's own root file loads too.
#include "app/startup/qml_module.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>
#include <memory>

class QmlTypesTest : public QObject {
    Q_OBJECT
  private slots:
    void typeFromQml_data() {
        QTest::addColumn<QString>("file");
        for (const char* name : {"shell_state", "vpn_state", "toast_queue", "kernel_progress",
                                 "update_dialog_controller", "page", "connection", "line_model",
                                 "line_filter", "first_rows", "user_record", "line_summary",
                                 "purchase_controller", "settings_controller", "invite_controller", "notice_model"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void typeFromQml() {
        QFETCH(QString, file);
        QQmlEngine engine;
        kes::setUpQmlEngine(engine);
        QQmlComponent component(&engine, QUrl::fromLocalFile(QStringLiteral(KES_QML_TEST_DIR "/") + file +
                                                             QStringLiteral(".qml")));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QVERIFY(object->property("ok").toBool());
    }

    void mainLoadsFromResources() {
        QQmlEngine engine;
        kes::setUpQmlEngine(engine);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Kestrel/Main.qml")));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto* window = qobject_cast<QQuickWindow*>(object.get());
        QVERIFY(window);
        // The host sets title and geometry; the file sets neither.
        QVERIFY(window->title().isEmpty());
        QVERIFY(window->findChild<QObject*>(QStringLiteral("kestrelApp")));
    }
};

QTEST_MAIN(QmlTypesTest)
#include "qml_types_test.moc"
