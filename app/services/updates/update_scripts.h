#pragma once
// The PowerShell texts of the installation, built as pure functions so they can be checked
// byte for byte. Every path inside PowerShell text goes through psQuote.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kes::update {

// A program to start and its arguments.
struct Launch {
    QString program;
    QStringList arguments;
    friend bool operator==(const Launch&, const Launch&) = default;
};

// A single-quoted PowerShell literal: every quote doubled. PowerShell also takes the typographic
// single quotes (U+2018..U+201B) as quotes, so those are doubled too; a name such as O’Neil
// could otherwise end the literal.
QString psQuote(const QString& path);

// Start-Process of the installer with the four silent-setup switches, elevated.
QString installerCommand(const QString& installer);
Launch installerLaunch(const QString& installer);

// Expand-Archive of `zip` into `dir`.
QString expandCommand(const QString& zip, const QString& dir);
Launch expandLaunch(const QString& zip, const QString& dir);

// The script that copies the expanded tree over the application directory once the client has
// ended and starts the new one: UTF-8 with a byte-order mark, ten lines ended by "\n".
// `separator` joins the application directory and "kestrel.exe".
QByteArray portableScript(const QString& expansionDir, const QString& appDir, const QString& separator);
Launch scriptLaunch(const QString& scriptPath);

} // namespace kes::update
