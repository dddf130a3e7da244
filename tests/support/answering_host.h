#pragma once
// The scripted host bound as the library's channel, answered per method directly, with the
// methods it was called with as texts.
#include "tests/support/scripted_host.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace kes::test {

class AnsweringHost : public ScriptedHost {
  public:
    explicit AnsweringHost(QObject* context) : ScriptedHost(context) { bindLibrary(); }
    void answer(const std::string& method, Answer a) { on(method, ScriptedReply{std::move(a), {}, {}}); }
    QStringList called() const {
        QStringList out;
        for (const std::string& m : methods())
            out << QString::fromStdString(m);
        return out;
    }
};

} // namespace kes::test
