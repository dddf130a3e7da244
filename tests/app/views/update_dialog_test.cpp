// The update dialog through the real root, offscreen, against the devservice's version and
// packages: what it shows in each phase it passes through, that only its own buttons close it,
// and that every opening is a fresh dialog that checks again. Installing is a dry run: nothing
// is started and the client is not ended.
#include "app/screens/update_dialog_controller.h"
#include "app/services/updates/dry_run_install_system.h"
#include "app/services/updates/updater.h"
#include "app/shell/shell_state.h"
#include "tests/support/view_rig.h"

#include <QColor>
#include <QTemporaryDir>
#include <QTest>

using kes::ShellState;
using kes::UpdateDialogController;
using kes::test::ViewRig;
using Phase = UpdateDialogController::Phase;

namespace {
constexpr int kWait = 20000;

// What the dialog showed when it entered a phase.
struct Look {
    Phase phase = Phase::Checking;
    QString title;
    QString body;
    QString detail; // empty: not shown
    bool spinner = false;
    bool bar = false;
    QString secondary; // empty: no such button
    QString primary;
    bool operator==(const Look&) const = default;
};

QString describe(const Look& l) {
    return QStringLiteral("%1 | %2 | %3 | %4 | spinner %5 bar %6 | [%7] [%8]")
        .arg(int(l.phase))
        .arg(l.title, l.body, l.detail)
        .arg(int(l.spinner))
        .arg(int(l.bar))
        .arg(l.secondary, l.primary);
}
} // namespace

class UpdateDialogTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ViewRig> rig_;
    std::unique_ptr<QTemporaryDir> downloads_;
    std::unique_ptr<kes::update::DryRunInstallSystem> dryRun_;
    QList<Look> looks_;

    bool openFrame() {
        return rig_->storeDemoToken() && rig_->load(QStringLiteral("/home")) &&
               QTest::qWaitFor([&] { return rig_->shell() != nullptr; }, kWait);
    }
    UpdateDialogController* controller() const {
        return qobject_cast<UpdateDialogController*>(rig_->find(QStringLiteral("updateDialogController")));
    }
    bool visible(const char* name) const {
        QQuickItem* i = rig_->item(QString::fromLatin1(name));
        return i && i->isVisible();
    }
    QString shownText(const char* name) const {
        return visible(name) ? rig_->text(QString::fromLatin1(name)) : QString();
    }
    QString buttonLabel(const char* name) const {
        QQuickItem* i = rig_->item(QString::fromLatin1(name));
        return i && i->isVisible() ? i->property("label").toString() : QString();
    }
    Look look(Phase phase) const {
        return Look{phase,
                    shownText("updateDialogTitle"),
                    shownText("updateDialogBody"),
                    shownText("updateDialogDetail"),
                    visible("updateSpinner"),
                    visible("updateProgressBar"),
                    buttonLabel("updateSecondaryButton"),
                    buttonLabel("updatePrimaryButton")};
    }
    // Opens the dialog from the frame and writes down its look each time its phase changes
    // (the view's bindings have followed by then: they were connected first).
    bool openDialog() {
        looks_.clear();
        rig_->shell()->openUpdateDialog();
        if (!QTest::qWaitFor([&] { return controller() != nullptr; }, kWait))
            return false;
        UpdateDialogController* c = controller();
        looks_ << look(c->phase());
        QObject::connect(c, &UpdateDialogController::changed, c, [this, c] {
            if (looks_.isEmpty() || looks_.last().phase != c->phase())
                looks_ << look(c->phase());
        });
        return true;
    }
    bool waitPhase(Phase phase) {
        return QTest::qWaitFor([&] { return controller() && controller()->phase() == phase; }, kWait);
    }
    // The dialog is a popup over the window, not an item of the frame's tree.
    bool dialogShown() const {
        QObject* d = rig_->find(QStringLiteral("updateDialog"));
        return d && d->property("opened").toBool();
    }
    bool dialogGone() {
        return QTest::qWaitFor([&] { return rig_->find(QStringLiteral("updateDialog")) == nullptr; }, kWait);
    }
    void compareLooks(const QList<Look>& expected) {
        QStringList got, want;
        for (const Look& l : looks_)
            got << describe(l);
        for (const Look& l : expected)
            want << describe(l);
        QCOMPARE(got, want);
    }

  private slots:
    void init() {
        downloads_ = std::make_unique<QTemporaryDir>();
        QVERIFY(downloads_->isValid());
        qputenv("TMPDIR", downloads_->path().toUtf8()); // where the package is downloaded to
        dryRun_ = std::make_unique<kes::update::DryRunInstallSystem>([](const QJsonObject&) {});
        kes::Updater::setInstallSystem(dryRun_.get());
        rig_ = std::make_unique<ViewRig>();
        QVERIFY(rig_->ready());
        QVERIFY(openFrame());
    }
    void cleanup() {
        rig_.reset();
        kes::Updater::setInstallSystem(nullptr);
        dryRun_.reset();
        downloads_.reset();
    }

    // Checking, the offer, the download, the installation and its end, phase by phase; a tap
    // outside never closes it.
    void throughEveryPhaseToLaunched() {
        const QJsonObject version{
            {"version", "1.3.0"},
            {"windows",
             QJsonObject{{"file", "Kestrel-Setup-1.3.0.exe"}, {"size", 3 * 1024 * 1024}, {"seed", 7}}}};
        QVERIFY(rig_->dev.patchState({{"version", version}}));
        QVERIFY(rig_->dev.fault("/updates/Kestrel-Setup-1.3.0.exe", {{"rate_bps", 4000000}}));
        QVERIFY(openDialog());
        QVERIFY(waitPhase(Phase::Ready));
        QVERIFY(dialogShown());
        QTest::mouseClick(&rig_->window, Qt::LeftButton, {}, QPoint(8, 8)); // outside the dialog
        rig_->settle(100);
        QVERIFY(dialogShown());
        QCOMPARE(controller()->phase(), Phase::Ready);

        QVERIFY(rig_->click("updatePrimaryButton")); // 立即更新
        QVERIFY(QTest::qWaitFor([&] { return controller()->fraction() > 0.2; }, kWait));
        QVERIFY(rig_->shown("updateProgressBar"));
        QCOMPARE(rig_->item("updateProgressBar")->property("value").toDouble(), controller()->fraction());
        // the view shows the line as of the last progress; its speed part moves with the clock
        // between two progresses, the rest does not
        const auto steady = [](const QString& line) { return line.section(QStringLiteral(" · "), 0, 1); };
        QCOMPARE(steady(rig_->text("updateDialogBody")), steady(controller()->progressText()));
        QVERIFY(rig_->text("updateDialogBody").contains(QStringLiteral(" MB / 3.0 MB")));
        QTest::mouseClick(&rig_->window, Qt::LeftButton, {}, QPoint(8, 8));
        QVERIFY(dialogShown());
        QTest::keyClick(&rig_->window, Qt::Key_Escape); // nor does Escape while it downloads
        rig_->settle(50);
        QVERIFY(dialogShown());

        QVERIFY(waitPhase(Phase::Launched));
        const QString note = QStringLiteral("下载过程中请不要关闭应用，中断后需要重新开始。");
        compareLooks({
            {Phase::Checking, "检查更新", "正在检查更新…", "", true, false, "", ""},
            {Phase::Ready, "发现新版本 v1.3.0", "当前 v1.2.31 → 最新 v1.3.0",
             "安装包 3.0 MB，下载完成后自动安装，无需卸载旧版。", false, false, "稍后", "立即更新"},
            {Phase::Downloading, "正在下载更新", "0% · 0.0 MB / 3.0 MB", note, false, true, "", ""},
            {Phase::Installing, "正在安装", "正在准备安装…", "", true, false, "", ""},
            {Phase::Launched, "即将完成", "安装程序已启动，应用即将自动关闭并完成更新。", "", false, false,
             "", "知道了"},
        });
        QVERIFY(rig_->click("updatePrimaryButton")); // 知道了
        QVERIFY(dialogGone());
    }

    // A failed download in red with "关闭" and "重试"; "重试" checks again; "稍后" closes.
    void failureThenRetry() {
        // every attempt at the offered package is cut off at the same byte
        QVERIFY(rig_->dev.fault("/updates/Kestrel-1.2.32-portable.zip",
                                {{"mode", "cut_at"}, {"cut_at", 700000}}));
        QVERIFY(openDialog());
        QVERIFY(waitPhase(Phase::Ready));
        QVERIFY(rig_->click("updatePrimaryButton"));
        QVERIFY2(waitPhase(Phase::Failed), qPrintable(describe(look(controller()->phase()))));
        rig_->settle(50);
        const Look failed = looks_.last();
        QCOMPARE(describe(failed), describe(Look{Phase::Failed, "更新未完成",
                                                 "下载中断：已收到 0.7/2.0 MB（连接被中断），请重试", "",
                                                 false, false, "关闭", "重试"}));
        QCOMPARE(rig_->item("updateDialogBody")->property("color").value<QColor>(), QColor("#E8463C"));

        QVERIFY(rig_->click("updatePrimaryButton")); // 重试
        QCOMPARE(controller()->phase(), Phase::Checking);
        QVERIFY(waitPhase(Phase::Ready));
        QVERIFY(rig_->click("updateSecondaryButton")); // 稍后
        QVERIFY(dialogGone());
    }

    // Escape closes it where its own buttons could (here "知道了").
    void escapeWhereClosable() {
        QVERIFY(rig_->dev.fault("/api/version", {{"mode", "cut"}}));
        QVERIFY(openDialog());
        QVERIFY(waitPhase(Phase::Latest));
        QVERIFY(controller()->closable());
        QTest::keyClick(&rig_->window, Qt::Key_Escape);
        QVERIFY(dialogGone());
    }

    // No answer from the service reads as the latest version; each opening checks afresh.
    void noNetworkIsLatestAndEveryOpeningChecks() {
        QVERIFY(rig_->dev.fault("/api/version", {{"mode", "cut"}}));
        QVERIFY(openDialog());
        QVERIFY(waitPhase(Phase::Latest));
        QCOMPARE(describe(looks_.last()),
                 describe(Look{Phase::Latest, "已是最新版本", "当前版本 v1.2.31，已是最新版本。", "", false,
                               false, "", "知道了"}));
        QVERIFY(rig_->click("updatePrimaryButton"));
        QVERIFY(dialogGone());

        QVERIFY(rig_->dev.reset());
        const qsizetype asked = rig_->dev.requests("/api/version").size();
        QVERIFY(openDialog());
        QCOMPARE(controller()->phase(), Phase::Checking);
        QVERIFY(waitPhase(Phase::Ready));
        QCOMPARE(rig_->dev.requests("/api/version").size(), asked + 1);
        QVERIFY(rig_->click("updateSecondaryButton"));
        QVERIFY(dialogGone());
    }
};

QTEST_MAIN(UpdateDialogTest)
#include "update_dialog_test.moc"
