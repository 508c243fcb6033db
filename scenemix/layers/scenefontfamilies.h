#pragma once
// The font families of the scene's texts, and the faces they are drawn in.
// The scene model names five families: 微软雅黑, 华文细黑 and 黑体 (sans),
// 宋体 (a serif, Ming face) and 楷体 (a Kai face). A Linux desktop has none of
// them, and fontconfig draws all five in the same face. Any family is drawn
// in itself where the system has it, else in a named family that the system
// has, that covers Chinese and is of the same kind (else of the nearest),
// else in the system's default face: a scene written where other fonts were
// installed (another machine, a font package since removed) keeps its texts.
// A font keeps the name chosen, which the scene file stores, and carries its
// face second among its families, where Qt looks when the first is missing.
// The text window offers the five first, then the families the system has
// that cover Chinese, one a typeface.

#include <QFont>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

class SceneFontFamilies {
public:
    enum class Kind { Sans, Serif, Kai };

    // The system's, read from Qt's font database on first use (fonts
    // installed later are not seen). GUI thread, with an application.
    static const SceneFontFamilies& system();
    // The scene model's five families, in their order.
    static const QStringList& sceneFamilies();
    // The kind a family is of: the five's own, else what its name says
    // (Kai, a Ming, Song or serif face, else sans).
    static Kind kindOf(const QString& family);

    // `installed`: every family the system has; `chinese`: those of them
    // that cover Chinese, in the order to offer them; `defaultFace`: what
    // the system draws a text in when none of them fits.
    SceneFontFamilies(const QStringList& installed, const QStringList& chinese, const QString& defaultFace);

    // The five, then each family covering Chinese that is not among them,
    // once a typeface: of "AR PL UKai CN", "HK" and "TW" the one made for
    // simplified Chinese.
    const QStringList& offered() const { return m_offered; }
    // The family `family` is drawn in: itself where installed; else the
    // installed family covering Chinese that fits its kind best; else the
    // default face.
    QString faceOf(const QString& family) const;
    // A new text's family, one of the five, so that the scene file names
    // the same family on every machine: 微软雅黑 where installed, else
    // 华文细黑, each drawn in its face.
    QString defaultFamily() const;
    // `font` with its face behind the family chosen, its other settings kept.
    QFont drawn(const QFont& font) const;

private:
    // The best family covering Chinese for a kind, or empty.
    QString bestOfKind(Kind kind) const;
    bool isInstalled(const QString& family) const;

    QStringList m_installed;
    QSet<QString> m_installedFolded;  // case-folded, as fontconfig matches names
    QStringList m_chinese;
    QStringList m_offered;
    QMap<Kind, QString> m_faceOfKind;  // the nearest installed face covering Chinese
    QString m_defaultFace;
};
