#pragma once
// An InstallSystem that starts nothing and ends nothing: it reports each step as a JSON object.
// Files are still written (the expansion directory, the script), so a dry run can be inspected.
// On Linux the expansion is done by "unzip" in place of powershell's Expand-Archive.
#include "app/services/updates/install_system.h"

#include <QJsonObject>
#include <functional>

namespace kes::update {

class DryRunInstallSystem final : public InstallSystem {
  public:
    using Report = std::function<void(const QJsonObject&)>;
    explicit DryRunInstallSystem(Report report, QString applicationDir = {});

    QString applicationDir() override;
    QString tempDir() override;
    QString separator() override;
    void startDetached(const Launch& launch) override;
    QCoro::Task<int> expandArchive(QString zip, QString dir) override;
    platform::SignatureCheck checkSignature(const QString& file) override;
    void endApplication(int code) override;

  private:
    Report report_;
    QString applicationDir_;
};

} // namespace kes::update
