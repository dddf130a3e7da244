#pragma once
// What the installation needs from the machine: where things are, starting programs, checking a
// signature and ending the client. The real one starts powershell and ends the process; the
// dry run only says what it would do, and tests record the calls.
#include "app/platform/authenticode.h"
#include "app/services/updates/update_scripts.h"

#include <QCoroTask>
#include <QString>

namespace kes::update {

class InstallSystem {
  public:
    virtual ~InstallSystem() = default;

    // Directory of the running host executable, in native form.
    virtual QString applicationDir() = 0;
    // The user's temporary directory, in native form.
    virtual QString tempDir() = 0;
    // Native separator between a directory and a name.
    virtual QString separator() = 0;

    // Starts `launch` without waiting for it; throws std::runtime_error with the platform's text
    // when it cannot be started.
    virtual void startDetached(const Launch& launch) = 0;
    // Expands `zip` into `dir` and yields the exit code of the expansion (not 0: failed);
    // throws std::runtime_error when the expander cannot be started.
    virtual QCoro::Task<int> expandArchive(QString zip, QString dir) = 0;
    virtual platform::SignatureCheck checkSignature(const QString& file) = 0;
    // Ends the client with `code`.
    virtual void endApplication(int code) = 0;
};

// The machine itself (QProcess, the application's exit).
InstallSystem& realInstallSystem();

} // namespace kes::update
