// Every call the library makes on the channel is one of the contract's, and the library makes
// exactly the calls the contract says it makes: each operation of Vpn and Kernel, and the
// diagnostics, is run against a host that records what arrives.
#include "app/services/kernel.h"
#include "app/services/log/diagnostics.h"
#include "app/services/vpn.h"
#include "channel/vpn_contract.h"
#include "tests/support/scripted_host.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QTest>
#include <set>

class LibraryCallsTest : public QObject {
    Q_OBJECT

  private slots:
    void everyCallIsInTheContract() {
        QTemporaryDir local;
        qputenv("LOCALAPPDATA", local.path().toUtf8());
        kes::Kernel::forgetDirectory();
        kes::test::ScriptedHost host(this);
        host.bindLibrary();

        QCoro::waitFor(kes::Vpn::connect(QStringLiteral("[Interface]")));
        QCoro::waitFor(kes::Vpn::connectProxy(QStringLiteral("{}")));
        QCoro::waitFor(kes::Vpn::setProxy());
        QCoro::waitFor(kes::Vpn::setLogonStart(true));
        QCoro::waitFor(kes::Vpn::disconnect());
        QCoro::waitFor(kes::Vpn::status());
        QCoro::waitFor(kes::Vpn::queryStatus());
        QCoro::waitFor(kes::Vpn::stats());
        QCoro::waitFor(kes::Kernel::dir());
        QCoro::waitFor(kes::Kernel::ready());
        QCoro::waitFor(kes::Kernel::singboxReady());
        QCoro::waitFor(kes::diag::writeDiagnostics(local.filePath(QStringLiteral("diagnostics.zip"))));

        std::set<kes::vpn::Method> called;
        for (const std::string& name : host.methods()) {
            const std::optional<kes::vpn::Method> method = kes::vpn::methodNamed(name);
            QVERIFY2(method, name.c_str());
            called.insert(*method);
        }
        const std::set<kes::vpn::Method> expected(kes::vpn::kLibraryMethods.begin(),
                                                  kes::vpn::kLibraryMethods.end());
        QVERIFY(called == expected);
        kes::Kernel::forgetDirectory();
    }
};

QTEST_GUILESS_MAIN(LibraryCallsTest)
#include "library_calls_test.moc"
