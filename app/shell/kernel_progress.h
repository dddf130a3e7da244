#pragma once
// What the component dialog shows while a tunnel component downloads. The dialog is open
// exactly while `open` is true; QML binds to the rest.
#include <QObject>
#include <QString>

namespace kes {

class KernelProgress : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged FINAL)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged FINAL)
    Q_PROPERTY(bool indeterminate READ indeterminate NOTIFY progressChanged FINAL)
    Q_PROPERTY(QString text READ text NOTIFY textChanged FINAL)
    Q_PROPERTY(QString title READ title CONSTANT FINAL)
    Q_PROPERTY(QString note READ note CONSTANT FINAL)
  public:
    explicit KernelProgress(QObject* parent = nullptr) : QObject(parent) {}

    bool isOpen() const { return open_; }
    double progress() const { return progress_; }
    bool indeterminate() const { return progress_ == 0.0; }
    QString text() const;
    QString title() const;
    QString note() const;

    // Opens the dialog at 0.0 (indeterminate).
    void begin();
    // Values outside 0.0-1.0 are clamped.
    void setProgress(double value);
    void end();

  signals:
    void openChanged();
    void progressChanged();
    void textChanged();

  private:
    bool open_ = false;
    double progress_ = 0.0;
};

} // namespace kes
