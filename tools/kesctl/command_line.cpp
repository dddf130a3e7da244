#include "tools/kesctl/command_line.h"

#include <QMap>
#include <algorithm>

namespace kesctl {

namespace {

// One alternative of a usage text: the words it needs, how many more it may take, and its
// options (true: followed by a value).
struct Shape {
    QStringList needed;
    int optional = 0;
    QMap<QString, bool> options;
};

// The usage's pieces at the top level: "<a b>", "[x y]" and bare words, each whole.
QStringList pieces(const QString& usage) {
    QStringList out;
    QString piece;
    int depth = 0;
    for (const QChar ch : usage) {
        if (ch == QLatin1Char(' ') && depth == 0) {
            if (!piece.isEmpty())
                out << piece;
            piece.clear();
            continue;
        }
        if (ch == QLatin1Char('[') || ch == QLatin1Char('<'))
            ++depth;
        else if (ch == QLatin1Char(']') || ch == QLatin1Char('>'))
            --depth;
        piece += ch;
    }
    if (!piece.isEmpty())
        out << piece;
    return out;
}

Shape shapeOf(const QString& alternative) {
    Shape shape;
    for (const QString& p : pieces(alternative)) {
        if (p.startsWith(QLatin1String("[-"))) {
            const QStringList inside = pieces(p.mid(1, p.size() - 2));
            shape.options.insert(inside.value(0), inside.size() > 1);
        } else if (p.startsWith(QLatin1Char('['))) {
            ++shape.optional;
        } else {
            shape.needed << p;
        }
    }
    return shape;
}

QList<Shape> shapesOf(const Command& command) {
    QList<Shape> shapes;
    for (const QString& alt : QString::fromLatin1(command.usage).split(QStringLiteral(" | ")))
        shapes << shapeOf(alt);
    return shapes;
}

// A word the usage spells out ("send-code"), as opposed to a placeholder ("<email>") or a choice
// ("check|download").
bool isFixedWord(const QString& piece) {
    return !piece.startsWith(QLatin1Char('<')) && !piece.contains(QLatin1Char('|'));
}

} // namespace

bool isOption(const QString& word) {
    return word.size() > 1 && word[0] == QLatin1Char('-') &&
           (word[1] == QLatin1Char('-') || word[1].isLetter());
}

std::optional<QString> argumentProblem(const Command& command, const QStringList& args) {
    const QList<Shape> shapes = shapesOf(command);
    QMap<QString, bool> options;
    for (const Shape& s : shapes)
        options.insert(s.options);
    QStringList words;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (!isOption(a)) {
            words << a;
            continue;
        }
        if (!options.contains(a))
            return QStringLiteral("unknown option ") + a;
        if (options.value(a) && ++i >= args.size())
            return a + QStringLiteral(" needs a value");
    }
    const qsizetype n = words.size();
    for (const Shape& s : shapes)
        if (n >= s.needed.size() && n <= s.needed.size() + s.optional)
            return std::nullopt;
    // What is missing, named when the words given point to one thing: among the alternatives
    // they fit, those whose spelt-out words they match the most.
    QStringList next;
    int best = -1;
    bool tooFew = false;
    for (const Shape& s : shapes) {
        if (n >= s.needed.size())
            continue;
        tooFew = true;
        int spelt = 0;
        bool fits = true;
        for (qsizetype i = 0; fits && i < n; ++i) {
            fits = !isFixedWord(s.needed[i]) || s.needed[i] == words[i];
            spelt += fits && isFixedWord(s.needed[i]) ? 1 : 0;
        }
        if (!fits || spelt < best)
            continue;
        if (spelt > best)
            next.clear();
        best = spelt;
        if (!next.contains(s.needed[n]))
            next << s.needed[n];
    }
    if (next.size() == 1)
        return QStringLiteral("missing ") + next.first();
    if (tooFew)
        return QStringLiteral("missing arguments");
    qsizetype most = 0;
    for (const Shape& s : shapes)
        most = std::max(most, s.needed.size() + s.optional);
    return QStringLiteral("unexpected ") + words[most];
}

} // namespace kesctl
