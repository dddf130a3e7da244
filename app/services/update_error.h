#pragma once
// A failed update step; the message is shown to the user unchanged.
#include <QByteArray>
#include <QString>
#include <exception>

namespace kes {

class UpdateError : public std::exception {
public:
    explicit UpdateError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

} // namespace kes
