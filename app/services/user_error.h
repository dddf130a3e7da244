#pragma once
// A failure whose message is shown to the user unchanged (components, updates).
#include <QByteArray>
#include <QString>
#include <exception>

namespace kes {

class UserError : public std::exception {
  public:
    explicit UserError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

  private:
    QString message_;
    QByteArray utf8_;
};

} // namespace kes
