#pragma once
// The one failure of the tunnel components: a message shown to the user unchanged.
#include <QByteArray>
#include <QString>
#include <exception>

namespace kes {

class KernelError : public std::exception {
public:
    explicit KernelError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

} // namespace kes
