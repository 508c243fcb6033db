/*
 * Decides which installed face draws each text of the scene. The constructor works out the tables
 * once: the families to offer, one a typeface, and a face for each kind, both ranked by fitness().
 * Afterwards faceOf() and drawn() only look things up, so the instance shared through system()
 * does not change. Qt's font database is read in system() and familiesCoveringChinese() alone; the
 * constructor works from the lists it is handed.
 */
#include "scenefontfamilies.h"

#include "logger.h"
#include "scenemixtuning.h"

#include <QFontDatabase>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace {

struct SceneFamily {
    const char* name;
    SceneFontFamilies::Kind kind;
};

// The order here becomes the order of sceneFamilies(), and so of the first entries of offered().
const SceneFamily kSceneFamilies[] = {
    {"微软雅黑", SceneFontFamilies::Kind::Sans}, {"华文细黑", SceneFontFamilies::Kind::Sans},
    {"黑体", SceneFontFamilies::Kind::Sans},     {"宋体", SceneFontFamilies::Kind::Serif},
    {"楷体", SceneFontFamilies::Kind::Kai},
};

// Where no family of a kind covers Chinese, the next kinds to look at: a
// Ming face is nearer a Kai face than a sans is, and the other way round.
std::vector<SceneFontFamilies::Kind> kindsNearest(SceneFontFamilies::Kind kind)
{
    using Kind = SceneFontFamilies::Kind;
    switch (kind) {
    case Kind::Serif: return {Kind::Serif, Kind::Kai, Kind::Sans};
    case Kind::Kai: return {Kind::Kai, Kind::Serif, Kind::Sans};
    case Kind::Sans: break;
    }
    return {Kind::Sans, Kind::Serif, Kind::Kai};
}

// The words of a family's name that say which region it is made for.
constexpr QLatin1String kSimplifiedRegions("CN|SC|GB|Hans|PRC");
constexpr QLatin1String kOtherRegions("TW|HK|TC|MO|JP|KR|Hant|MBE");

// How well a family draws a Chinese text of the scene: one made for
// simplified Chinese first, then one named for no region, then one for
// another region's forms; a proportional face before a monospaced one.
int fitness(const QString& family)
{
    // Region codes count only as whole words in capitals. "Noto Sans CJK SC" scores 4, "Noto Sans
    // Mono CJK SC" 3, a name without a region 0, "Noto Sans CJK JP" -4. The monospace penalty is
    // smaller than the region steps, so it only decides between families of equal region rank.
    static const QRegularExpression simplified(QStringLiteral("\\b(%1)\\b").arg(kSimplifiedRegions));
    static const QRegularExpression otherRegion(QStringLiteral("\\b(%1)\\b").arg(kOtherRegions));
    static const QRegularExpression mono(QStringLiteral("\\bMono\\b"), QRegularExpression::CaseInsensitiveOption);
    int score = 0;
    if (simplified.match(family).hasMatch())
        score += 4;
    else if (otherRegion.match(family).hasMatch())
        score -= 4;
    if (mono.match(family).hasMatch())
        score -= 1;
    return score;
}

// A family's name without the region it is made for ("AR PL UKai" of "AR PL
// UKai HK", "Noto Sans CJK" of "Noto Sans CJK JP"): one typeface.
QString typefaceOf(const QString& family)
{
    // Anchored to the end and repeated, so trailing region words go and one in the middle of a
    // name stays. The leading space is required, so a name that is nothing but a region code is
    // kept whole.
    static const QRegularExpression region(
        QStringLiteral("(\\s+(%1|%2))+$").arg(kSimplifiedRegions, kOtherRegions));
    return QString(family).remove(region);
}

// A family can be listed under both writing systems, hence the duplicate check. Sorting fixes the
// order of the offered list and settles ties in fitness: the comparisons further down are strict,
// so the earlier name wins.
QStringList familiesCoveringChinese()
{
    QStringList chinese;
    for (const auto system : {QFontDatabase::SimplifiedChinese, QFontDatabase::TraditionalChinese}) {
        for (const QString& family : QFontDatabase::families(system)) {
            if (!chinese.contains(family) && !QFontDatabase::isPrivateFamily(family))
                chinese << family;
        }
    }
    std::sort(chinese.begin(), chinese.end());
    return chinese;
}

} // namespace

const SceneFontFamilies& SceneFontFamilies::system()
{
    // The lambda runs once, on the first call, and its result is kept for the life of the process.
    static const SceneFontFamilies families = [] {
        SceneFontFamilies read(QFontDatabase::families(), familiesCoveringChinese(),
                               QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
        for (const QString& family : sceneFamilies())
            logInfo("SceneFontFamilies %s is drawn in %s", qUtf8Printable(family), qUtf8Printable(read.faceOf(family)));
        logInfo("SceneFontFamilies a new text is in %s; %d families cover Chinese",
                qUtf8Printable(read.defaultFamily()), static_cast<int>(read.m_chinese.size()));
        return read;
    }();
    return families;
}

const QStringList& SceneFontFamilies::sceneFamilies()
{
    static const QStringList names = [] {
        QStringList list;
        for (const SceneFamily& family : kSceneFamilies)
            list << QString::fromUtf8(family.name);
        return list;
    }();
    return names;
}

// The name tests are substring searches on the lower-cased name, Kai first. "AR PL UMing CN"
// contains "ming" and is Serif; a name that matches nothing is Sans.
SceneFontFamilies::Kind SceneFontFamilies::kindOf(const QString& family)
{
    for (const SceneFamily& known : kSceneFamilies) {
        if (family == QString::fromUtf8(known.name))
            return known.kind;
    }
    const QString name = family.toLower();
    if (name.contains(QLatin1String("kai")) || name.contains(QString::fromUtf8("楷")))
        return Kind::Kai;
    static const QStringList serif = {QStringLiteral("ming"), QStringLiteral("song"), QStringLiteral("sung"),
                                      QString::fromUtf8("宋"), QString::fromUtf8("明")};
    // Needed for names such as "Microsoft Sans Serif", which contain "serif" but are sans faces.
    const bool sans = name.contains(QLatin1String("sans"));
    if (!sans && (name.contains(QLatin1String("serif")) ||
                  std::any_of(serif.begin(), serif.end(), [&](const QString& word) { return name.contains(word); })))
        return Kind::Serif;
    return Kind::Sans;
}

SceneFontFamilies::SceneFontFamilies(const QStringList& installed, const QStringList& chinese,
                                     const QString& defaultFace)
    : m_installed(installed), m_chinese(chinese), m_offered(sceneFamilies()), m_defaultFace(defaultFace)
{
    for (const QString& family : m_installed)
        m_installedFolded.insert(family.toCaseFolded());
    // One entry a typeface: the one for simplified Chinese where it has one.
    QMap<QString, QString> typefaces;
    // With "Noto Sans CJK HK", "JP" and "SC" in that order, HK is taken first at -4, JP only ties
    // and SC replaces it at 4.
    for (const QString& family : m_chinese) {
        QString& offered = typefaces[typefaceOf(family)];
        if (offered.isEmpty() || fitness(family) > fitness(offered))
            offered = family;
    }
    // The limit applies to the offered list only; families beyond it stay in m_chinese and can
    // still be chosen as a face.
    const int most = static_cast<int>(m_offered.size()) + scenemix::tuning::kMaxOfferedChineseFamilies;
    for (const QString& family : m_chinese) {
        if (m_offered.size() < most && typefaces.value(typefaceOf(family)) == family && !m_offered.contains(family))
            m_offered << family;
    }
    // Each list from kindsNearest() holds all three kinds, so one family covering Chinese is
    // enough to give every kind a face. With none, the map stays empty and faceOf() goes on to the
    // default face.
    for (const Kind kind : {Kind::Sans, Kind::Serif, Kind::Kai}) {
        for (const Kind nearest : kindsNearest(kind)) {
            const QString face = bestOfKind(nearest);
            if (!face.isEmpty()) {
                m_faceOfKind.insert(kind, face);
                break;
            }
        }
    }
}

bool SceneFontFamilies::isInstalled(const QString& family) const
{
    return m_installedFolded.contains(family.toCaseFolded());
}

QString SceneFontFamilies::bestOfKind(Kind kind) const
{
    QString best;
    int bestFitness = 0;
    for (const QString& family : m_chinese) {
        if (kindOf(family) != kind)
            continue;
        const int score = fitness(family);
        // The empty test lets the first candidate in even when its score is negative; against the
        // starting 0 alone, a family for another region would never be chosen.
        if (best.isEmpty() || score > bestFitness) {
            best = family;
            bestFitness = score;
        }
    }
    return best;
}

// An installed family is returned in the caller's spelling, whether or not it covers Chinese. With
// only "Noto Sans CJK SC" installed, 楷体 finds no Kai or Serif family and gets that one.
QString SceneFontFamilies::faceOf(const QString& family) const
{
    if (isInstalled(family))
        return family;
    const QString face = m_faceOfKind.value(kindOf(family));
    if (!face.isEmpty())
        return face;
    return m_defaultFace.isEmpty() ? family : m_defaultFace;
}

QString SceneFontFamilies::defaultFamily() const
{
    const QString first = QString::fromUtf8(scenemix::tuning::kNewTextFamily);
    return m_installed.contains(first) ? first : QString::fromUtf8(scenemix::tuning::kNewTextFallbackFamily);
}

QFont SceneFontFamilies::drawn(const QFont& font) const
{
    QFont drawn = font;
    const QString chosen = font.family();
    const QString face = faceOf(chosen);
    // The chosen name must stay first, as family() reports it. The list is replaced, not extended,
    // so passing in a font already drawn gives the same list again.
    drawn.setFamilies(face == chosen ? QStringList{chosen} : QStringList{chosen, face});
    return drawn;
}
