#pragma once
// The update dialog's state for QML: it checks on opening, then on request downloads and
// installs, and exposes per phase the texts, buttons and the progress line.
#include "app/services/updates/update_operations.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

namespace kes {

class UpdateDialogController : public QObject {
    Q_OBJECT
    Q_PROPERTY(Phase phase READ phase NOTIFY changed FINAL)
    Q_PROPERTY(QString title READ title NOTIFY changed FINAL)
    Q_PROPERTY(QString body READ body NOTIFY changed FINAL)
    Q_PROPERTY(QString detail READ detail NOTIFY changed FINAL)
    Q_PROPERTY(bool bodyIsError READ bodyIsError NOTIFY changed FINAL)
    Q_PROPERTY(bool busy READ busy NOTIFY changed FINAL)
    Q_PROPERTY(bool showsProgress READ showsProgress NOTIFY changed FINAL)
    Q_PROPERTY(double fraction READ fraction NOTIFY changed FINAL)
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed FINAL)
    Q_PROPERTY(QString primaryText READ primaryText NOTIFY changed FINAL)
    Q_PROPERTY(QString secondaryText READ secondaryText NOTIFY changed FINAL)
    Q_PROPERTY(bool closable READ closable NOTIFY changed FINAL)
    Q_PROPERTY(QString appVersion READ appVersion CONSTANT FINAL)

  public:
    enum class Phase { Checking, Latest, Ready, Downloading, Installing, Launched, Failed };
    Q_ENUM(Phase)

    using Clock = std::function<qint64()>; // monotonic milliseconds

    // `operations` default to the real Updater; `clock` to a monotonic clock.
    explicit UpdateDialogController(QObject* parent = nullptr);
    UpdateDialogController(update::Operations operations, QString appVersion, Clock clock,
                           QObject* parent = nullptr);

    Phase phase() const { return phase_; }
    QString title() const;
    QString body() const;   // the main text (the error text when failed)
    QString detail() const; // the second line: package size note when ready, the warning while downloading
    bool bodyIsError() const { return phase_ == Phase::Failed; }
    bool busy() const; // a spinner: checking, installing
    bool showsProgress() const { return phase_ == Phase::Downloading; }
    double fraction() const;
    QString progressText() const;
    QString primaryText() const;   // empty: no such button
    QString secondaryText() const; // empty: no such button
    bool closable() const;
    QString appVersion() const { return appVersion_; }
    const std::optional<UpdateInfo>& info() const { return info_; }
    qint64 received() const { return received_; }
    qint64 total() const { return total_; }
    bool isOpen() const { return open_; }

    static QString mb(qint64 bytes);
    QString speedText() const;
    // The texts built around a value, each whole: "当前版本 v1.2.31，已是最新版本。",
    // "当前 v1.2.31 → 最新 v1.3.0", and the package note with its size (none below 1 byte).
    static QString latestText(const QString& appVersion);
    static QString versionLine(const QString& appVersion, const QString& latest);
    static QString packageNote(qint64 size);

    Q_INVOKABLE void check();
    Q_INVOKABLE void startUpdate();
    // The phase's main button ("立即更新", "重试", "知道了") and its closing one ("稍后", "关闭").
    Q_INVOKABLE void primary();
    Q_INVOKABLE void secondary();
    // The dialog goes away; whatever is still running no longer changes it.
    Q_INVOKABLE void close();

  signals:
    void changed();
    void closeRequested();

  private:
    static QCoro::Task<void> runCheck(QPointer<UpdateDialogController> self, int generation);
    static QCoro::Task<void> runUpdate(QPointer<UpdateDialogController> self, UpdateInfo info,
                                       int generation);
    void setPhase(Phase p);
    bool current(int generation) const { return open_ && generation == generation_; }

    update::Operations ops_;
    QString appVersion_;
    Clock clock_;
    Phase phase_ = Phase::Checking;
    std::optional<UpdateInfo> info_;
    std::optional<QString> error_;
    qint64 received_ = 0;
    qint64 total_ = 0;
    qint64 startedAt_ = 0;
    bool open_ = true;
    int generation_ = 0;
};

} // namespace kes
