#pragma once
// The login and registration screen's state: the four fields, the mode, the running requests,
// the send-code countdown and the error shown above the main button. `succeeded` asks for the
// signed-in frame; the token was stored by the API call itself. Requests that finish after the
// controller is gone change nothing.
#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

namespace kes {

// The three service calls of the screen, replaceable in tests.
struct LoginCalls {
    std::function<QCoro::Task<QJsonObject>(QString email, QString password)> login;
    std::function<QCoro::Task<QJsonObject>(QString email, QString password, QString code, QString invite)>
        registerAccount;
    std::function<QCoro::Task<QJsonObject>(QString email)> sendCode;
    static LoginCalls api(); // the real Api
};

class LoginController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY fieldsChanged FINAL)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY fieldsChanged FINAL)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY fieldsChanged FINAL)
    Q_PROPERTY(QString invite READ invite WRITE setInvite NOTIFY fieldsChanged FINAL)
    Q_PROPERTY(bool registerMode READ registerMode NOTIFY modeChanged FINAL)
    Q_PROPERTY(QString heading READ heading NOTIFY modeChanged FINAL)
    Q_PROPERTY(QString submitText READ submitText NOTIFY modeChanged FINAL)
    Q_PROPERTY(QString switchText READ switchText NOTIFY modeChanged FINAL)
    Q_PROPERTY(bool submitting READ submitting NOTIFY submittingChanged FINAL)
    Q_PROPERTY(bool sending READ sending NOTIFY sendCodeChanged FINAL)
    Q_PROPERTY(int countdown READ countdown NOTIFY sendCodeChanged FINAL)
    Q_PROPERTY(QString sendCodeText READ sendCodeText NOTIFY sendCodeChanged FINAL)
    Q_PROPERTY(bool sendCodeEnabled READ sendCodeEnabled NOTIFY sendCodeChanged FINAL)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged FINAL)
    Q_PROPERTY(QString footer READ footer CONSTANT FINAL)
  public:
    explicit LoginController(QObject* parent = nullptr);
    LoginController(LoginCalls calls, QObject* parent);

    QString email() const { return email_; }
    QString password() const { return password_; }
    QString code() const { return code_; }
    QString invite() const { return invite_; }
    void setEmail(const QString& v);
    void setPassword(const QString& v);
    void setCode(const QString& v);
    void setInvite(const QString& v);

    bool registerMode() const { return registerMode_; }
    QString heading() const;
    QString submitText() const;
    QString switchText() const;
    bool submitting() const { return submitting_; }
    bool sending() const { return sending_; }
    int countdown() const { return countdown_; }
    QString sendCodeText() const;
    bool sendCodeEnabled() const;
    QString error() const { return error_; } // empty: none
    QString footer() const;

    Q_INVOKABLE void submit();
    Q_INVOKABLE void sendCode();
    Q_INVOKABLE void toggleMode();

  signals:
    void fieldsChanged();
    void modeChanged();
    void submittingChanged();
    void sendCodeChanged();
    void errorChanged();
    void succeeded(); // open the signed-in frame

  private:
    static QCoro::Task<void> runSubmit(LoginController* self);
    static QCoro::Task<void> runSendCode(LoginController* self);
    void setError(const QString& text);
    void setSubmitting(bool on);
    void setSending(bool on);
    void startCountdown();
    void tick();

    LoginCalls calls_;
    QString email_, password_, code_, invite_;
    bool registerMode_ = false;
    bool submitting_ = false;
    bool sending_ = false;
    int countdown_ = 0;
    QString error_;
    QTimer countdownTimer_;
};

} // namespace kes
