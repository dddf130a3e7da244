// The dark look: which look a choice of appearance gives, and the contrast of the Theme's colour
// pairs as the views draw them, computed from the Theme itself through a real engine.
#include "app/startup/qml_module.h"
#include "app/theme/look.h"

#include <QColor>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>
#include <cmath>
#include <memory>

using kes::Appearance;
using kes::Look;

namespace {

// WCAG's relative luminance and contrast ratio.
double luminance(const QColor& c) {
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

constexpr double kBody = 4.5;  // body text
constexpr double kLarge = 3.0; // large text, icons, focus rings and control edges

// What is drawn on what, as the views draw it.
const struct Pair {
    const char* fore;
    const char* back;
    double least;
    const char* where;
} kPairs[] = {
    {"ink", "surface", kBody, "main text on cards"},
    {"ink", "pageBackground", kBody, "main text on the page"},
    {"ink", "inputFill", kBody, "typed text"},
    {"ink", "tint", kBody, "text on a selected row"},
    {"ink", "loginTop", kBody, "the login screen's text"},
    {"ink", "accountCardFill", kBody, "the side bar's account card"},
    {"bodyGrey", "surface", kBody, "long body text, navigation labels"},
    {"bodyGrey", "pageBackground", kBody, "body text on the page"},
    {"secondaryText", "surface", kBody, "labels and captions"},
    {"secondaryText", "pageBackground", kBody, "captions on the page"},
    {"secondaryText", "inputFill", kBody, "labels in fields"},
    {"secondaryText", "tint", kBody, "captions on a selected row"},
    {"secondaryText", "accountCardFill", kBody, "the account card's caption"},
    {"faintText", "surface", kBody, "footnotes and line subtitles"},
    {"faintText", "inputFill", kBody, "hints in fields"},
    {"faintText", "pageBackground", kBody, "footnotes on the page"},
    {"faintText", "tint", kBody, "a selected line's subtitle"},
    {"primary", "surface", kBody, "pressable text"},
    {"primary", "pageBackground", kBody, "pressable text on the page"},
    {"primary", "tint", kBody, "selected text"},
    {"success", "surface", kBody, "latency and membership text"},
    {"amber", "surface", kBody, "status text while connecting"},
    {"error", "surface", kBody, "error text"},
    {"error", "pageBackground", kBody, "error text on the page"},
    {"textOnPrimary", "toastFill", kBody, "toasts"},
    {"textOnPrimary", "brandStart", kLarge, "primary buttons and the idle connect button"},
    {"textOnPrimary", "brandEnd", kLarge, "primary buttons and the idle connect button"},
    {"textOnPrimary", "connectedStart", kLarge, "the connect button while connected"},
    {"textOnPrimary", "connectedEnd", kLarge, "the connect button while connected"},
    {"textOnPrimary", "error", kLarge, "the sign-out button"},
    {"textOnPrimary", "primary", kLarge, "a selected radio's dot"},
    {"primary", "surface", kLarge, "focus rings on cards"},
    {"primary", "inputFill", kLarge, "a focused field's border"},
    {"primary", "pageBackground", kLarge, "focus rings on the page"},
    {"success", "surface", kLarge, "lit signal bars"},
    {"radioBorder", "surface", kLarge, "an unselected radio's edge"},
    {"focusRing", "surface", kLarge, "the keyboard focus ring on cards"},
    {"focusRing", "pageBackground", kLarge, "the keyboard focus ring on the page"},
};

struct ThemeReader {
    QQmlEngine engine;
    std::unique_ptr<QObject> holder;
    ThemeReader() {
        kes::setUpQmlEngine(engine);
        QQmlComponent c(&engine);
        c.setData("import QtQml\nimport Kestrel\nQtObject { property QtObject theme: Theme }",
                  QUrl(QStringLiteral("file:///theme.qml")));
        holder.reset(c.create());
        if (!holder)
            qWarning("%s", qPrintable(c.errorString()));
    }
    QObject* theme() const { return holder ? holder->property("theme").value<QObject*>() : nullptr; }
    QColor colour(const char* name) const { return theme()->property(name).value<QColor>(); }
};

// The system's setting as a test sets it.
std::optional<bool> gSystemDark;
void (*gSystemChanged)() = nullptr;
std::optional<bool> readSystem() {
    return gSystemDark;
}
void watchSystem(QObject*, void (*changed)()) {
    gSystemChanged = changed;
}

} // namespace

class ThemeLookTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { Look::instance().setAppearance(QStringLiteral("light")); }

    void appearanceGivesTheLook() {
        const struct {
            const char* choice;
            std::optional<bool> system;
            bool dark;
        } cases[] = {
            {"light", true, false},   {"dark", false, true},           {"system", true, true},
            {"system", false, false}, {"system", std::nullopt, false}, // no setting: light
            {"", true, false},        {"Dark", true, false},           // not a stored text: the default
        };
        for (const auto& c : cases)
            QVERIFY2(kes::darkLook(kes::appearanceNamed(QString::fromLatin1(c.choice)), c.system) == c.dark,
                     c.choice);
        QCOMPARE(kes::appearanceName(kes::appearanceNamed(QStringLiteral("bogus"))), QStringLiteral("light"));
    }

    // The Theme follows the look; for "system" it follows the system's setting as it changes,
    // and the system is not asked while the choice does not follow it.
    void themeFollowsTheLook() {
        ThemeReader r;
        QVERIFY(r.theme());
        Look& look = Look::instance();
        int asked = 0;
        static int* askedCount = nullptr;
        askedCount = &asked;
        look.useSystemSource({[]() -> std::optional<bool> {
                                  ++*askedCount;
                                  return readSystem();
                              },
                              &watchSystem});
        QCOMPARE(asked, 0);
        QCOMPARE(r.theme()->property("dark").toBool(), false);
        const QColor lightPage = r.colour("pageBackground");
        QCOMPARE(lightPage, QColor("#F2F6FD"));

        look.setAppearance(QStringLiteral("dark"));
        QCOMPARE(r.theme()->property("dark").toBool(), true);
        QVERIFY(r.colour("pageBackground") != lightPage);
        QCOMPARE(asked, 0);

        gSystemDark = false;
        look.setAppearance(QStringLiteral("system"));
        QVERIFY(asked > 0);
        QCOMPARE(r.theme()->property("dark").toBool(), false);
        QVERIFY(gSystemChanged);
        gSystemDark = true;
        gSystemChanged();
        QCOMPARE(r.theme()->property("dark").toBool(), true);
        gSystemDark = std::nullopt;
        gSystemChanged();
        QCOMPARE(r.theme()->property("dark").toBool(), false);
        look.setAppearance(QStringLiteral("light"));
    }

    // Every colour has its twin, and the dark pairs are readable; the brand and status colours
    // keep their hue.
    void darkPairsAreReadable() {
        ThemeReader r;
        QVERIFY(r.theme());
        QHash<QString, QColor> light;
        const QMetaObject* meta = r.theme()->metaObject();
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
            if (meta->property(i).metaType() == QMetaType::fromType<QColor>())
                light.insert(QString::fromLatin1(meta->property(i).name()),
                             meta->property(i).read(r.theme()).value<QColor>());
        QVERIFY(light.size() > 20);
        Look::instance().setAppearance(QStringLiteral("dark"));
        QStringList failures;
        for (const Pair& p : kPairs) {
            const double ratio = contrast(r.colour(p.fore), r.colour(p.back));
            qInfo(
                "%-14s on %-15s %5.2f (light %5.2f; at least %.1f: %s)", p.fore, p.back, ratio,
                contrast(light.value(QString::fromLatin1(p.fore)), light.value(QString::fromLatin1(p.back))),
                p.least, p.where);
            if (ratio < p.least)
                failures << QStringLiteral("%1 on %2: %3").arg(p.fore, p.back).arg(ratio, 0, 'f', 2);
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
        for (const char* name : {"primary", "brandStart", "brandEnd", "success", "connectedStart",
                                 "connectedEnd", "amber", "error"}) {
            const int a = light.value(QString::fromLatin1(name)).hslHue();
            const int b = r.colour(name).hslHue();
            QVERIFY2(std::abs(a - b) <= 2,
                     qPrintable(QStringLiteral("%1: hue %2 -> %3").arg(name).arg(a).arg(b)));
        }
        Look::instance().setAppearance(QStringLiteral("light"));
    }
};

QTEST_MAIN(ThemeLookTest)
#include "theme_look_test.moc"
