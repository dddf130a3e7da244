#include "app/test_driver/test_driver.h"

#include "app/test_driver/driver_commands.h"
#include "app/test_driver/driver_connection.h"

#include <QQuickWindow>
#include <QSaveFile>
#include <QTcpSocket>

namespace kes {

namespace {
const char* const kPortVariable = "KES_TEST_DRIVER";
const char* const kPortFileVariable = "KES_TEST_DRIVER_PORT_FILE";
} // namespace

TestDriver* TestDriver::startIfAsked(QQuickWindow* window) {
    if (!qEnvironmentVariableIsSet(kPortVariable))
        return nullptr;
    bool number = false;
    const uint port = qEnvironmentVariable(kPortVariable).toUInt(&number);
    if (!number || port > 65535) {
        qWarning("test driver: %s=%s is not a port", kPortVariable,
                 qPrintable(qEnvironmentVariable(kPortVariable)));
        return nullptr;
    }
    auto* driver = new TestDriver(window);
    if (!driver->listen(static_cast<quint16>(port))) {
        qWarning("test driver: cannot listen on 127.0.0.1:%u: %s", port, qPrintable(driver->errorString()));
        delete driver;
        return nullptr;
    }
    const QString portFile = qEnvironmentVariable(kPortFileVariable);
    if (!portFile.isEmpty()) {
        QSaveFile file(portFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::number(driver->port()) + '\n') < 0 ||
            !file.commit())
            qWarning("test driver: cannot write the port to %s: %s", qPrintable(portFile),
                     qPrintable(file.errorString()));
    }
    qInfo("test driver: listening on 127.0.0.1:%u", driver->port());
    return driver;
}

TestDriver::TestDriver(QQuickWindow* window)
    : QObject(window), commands_(std::make_unique<DriverCommands>(window)) {
    connect(&server_, &QTcpServer::newConnection, this, &TestDriver::accept);
}

TestDriver::~TestDriver() = default;

bool TestDriver::listen(quint16 port) {
    return server_.listen(QHostAddress::LocalHost, port);
}

void TestDriver::accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        if (!socket->peerAddress().isLoopback()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        new DriverConnection(socket, *commands_, this);
    }
}

} // namespace kes
