// kesctl: the library's real services and flows without a window, one JSON line per result.
//   kesctl <command> [args...]     one command
//   kesctl session                 commands from stdin, one per line, in one process
//   kesctl <command> --help        that command's help (it does not run)
#include "tools/kesctl/command.h"
#include "tools/kesctl/command_line.h"
#include "tools/kesctl/output.h"

#include "app/build_settings.h"
#include "app/platform/tls_library.h"
#include "app/services/api_error.h"
#include "app/services/log/app_log.h"
#include "app/services/net/exchange_failure.h"
#include "app/services/store_error.h"
#include "host/core/host_log.h"
#include "tools/in_process_host/in_process_host.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

QString usage() {
    QString text = QStringLiteral("usage: kesctl <command> [args...] | kesctl session | kesctl --version\n"
                                  "  kesctl <command> --help   that command's help\ncommands:\n");
    for (const auto& c : kesctl::commands())
        text += QStringLiteral("  %1 %2\n      %3\n")
                    .arg(QLatin1String(c.name), QLatin1String(c.usage), QLatin1String(c.help));
    return text.trimmed();
}

// Plain text for the person who asked, on stdout.
void say(const QString& text) {
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

bool isHelp(const QString& word) {
    return word == QLatin1String("--help") || word == QLatin1String("-h");
}

QCoro::Task<int> runOne(const QStringList& words, kesctl::Context context) {
    const QString name = words.value(0);
    const kesctl::Command* command = kesctl::findCommand(name);
    if (!command) {
        const QString problem =
            kesctl::isOption(name) ? QStringLiteral("unknown option ") : QStringLiteral("unknown command ");
        kesctl::printFailure(name, problem + name + QStringLiteral("; kesctl help lists the commands"));
        co_return kesctl::kUsage;
    }
    context.command = command;
    context.args = words.mid(1);
    if (std::any_of(context.args.begin(), context.args.end(), isHelp)) {
        say(kesctl::helpOf(*command));
        co_return kesctl::kOk;
    }
    if (const std::optional<QString> problem = kesctl::argumentProblem(*command, context.args))
        co_return kesctl::refuse(*command, *problem);
    // What a failure says is about this command's own exchanges.
    kes::net::forgetFailures();
    try {
        co_return co_await command->run(context);
    } catch (const kes::ApiError& e) {
        kesctl::printFailure(name, QString::fromStdString(e.what()));
    } catch (const kes::StoreError& e) {
        kesctl::printFailure(name, QString::fromStdString(e.what()));
    }
    co_return kesctl::kFailed;
}

// Runs each stdin line as a command; the exit code is the last failure's, or 0.
QCoro::Task<int> runSession(kesctl::Context context) {
    context.interactive = false;
    int rc = kesctl::kOk;
    std::string line;
    while (std::getline(std::cin, line)) {
        const QStringList words = QString::fromStdString(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty() || words[0].startsWith(QLatin1Char('#')))
            continue;
        const int one = co_await runOne(words, context);
        if (one != kesctl::kOk)
            rc = one;
    }
    co_return rc;
}

} // namespace

int main(int argc, char** argv) {
    kes::platform::keepTlsLibraryUntilExit();
    QCoreApplication app(argc, argv);
    QStringList words = app.arguments().mid(1);
    if (words.isEmpty()) {
        kesctl::note(usage());
        return kesctl::kUsage;
    }
    if (words[0] == QLatin1String("help") || isHelp(words[0])) {
        say(usage());
        return kesctl::kOk;
    }
    if (words[0] == QLatin1String("--version")) {
        say(QStringLiteral("kesctl ") + kes::settings::appVersion());
        return kesctl::kOk;
    }

    const bool session = words[0] == QLatin1String("session");
    if (session && words.size() > 1) {
        // "session" takes nothing: its commands come from stdin
        const QString sessionHelp =
            QStringLiteral("usage: kesctl session\n  run each line of stdin as a command, in one process");
        if (std::any_of(words.begin() + 1, words.end(), isHelp)) {
            say(sessionHelp);
            return kesctl::kOk;
        }
        kesctl::printFailure(words[0], QStringLiteral("unexpected ") + words[1] + QStringLiteral("; ") +
                                           sessionHelp.section(QLatin1Char('\n'), 0, 0));
        return kesctl::kUsage;
    }

    // The library reaches the host through this messenger, exactly as inside the real program:
    // the host core's handler runs in-process on the messenger's platform thread.
    kes::InProcessHost host(&app);
    kes::logs::start();
    kes::host::startHostLog(kes::host::systemPlatform());
    // The commands that keep the shell running hear of wakes and network changes as the window does.
    if (session || words.value(0) == QLatin1String("watch"))
        host.watchSystem();

    kesctl::Context context;
    context.messenger = &host.messenger();
    return session ? QCoro::waitFor(runSession(context)) : QCoro::waitFor(runOne(words, context));
}
