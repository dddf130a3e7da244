#pragma once
// A request body that can be read once and never rewound. Qt's HTTP layer resends a request by
// itself when a connection drops before any reply byte; it needs to rewind the body for that, so
// with this body it reports the failure instead, and a POST reaches the service at most once.
#include <QByteArray>
#include <QIODevice>

namespace kes::net {

class OneShotBody : public QIODevice {
    Q_OBJECT
  public:
    explicit OneShotBody(QByteArray data, QObject* parent = nullptr);
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    qint64 size() const override { return data_.size(); }
    bool reset() override { return false; } // never rewound

  protected:
    qint64 readData(char* out, qint64 max) override;
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    QByteArray data_;
    qint64 at_ = 0;
};

} // namespace kes::net
